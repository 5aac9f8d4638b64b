#pragma once

#include "Ansi_Text.h"
#include "Regular_File.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when a help file that opened cannot be read, or when the path names something that
// is not a regular file.
class Help_Read_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a help text file line by line, byte for byte. A line ends at LF or CR LF; a lone CR is
// dropped; Ctrl-Z ends its line and the rest of that line is skipped; a Ctrl-Z where a line
// would begin ends the text for At_End.
//
// Time and memory stay bounded whatever the file holds: a line is kept only as far as any
// window could show it, the rest of it is scanned for its end and dropped, and the file is
// read no further than the size it had when it was opened, nor past Read_Limit: a file that
// large is no help text, and reading it all would take seconds from a cold disk.
class Help_Text_File {
public:
    // About thirty times what the list shows of a line at 96 dots an inch.
    static constexpr std::size_t Kept_Line_Bytes = 64 * 1024;
    static constexpr std::uint64_t Read_Limit = std::uint64_t{64} << 20;

    // False when the file cannot be opened; raises Help_Read_Error when the path names a
    // folder, a pipe, a device or another file that is not a regular file.
    bool Open(const std::string& File_Name);
    void Close() { File_.Close(); }

    // The next line without its line break, cut after Kept_Line_Bytes (between two
    // characters when the line is UTF-8); "" at the end of the file.
    std::string Read_Line();
    // The next line as it shows: UTF-8 where the whole line is, Windows-1252 otherwise.
    std::string Read_Shown_Line();
    // Whether the whole line last read, its dropped part included, is valid UTF-8.
    bool Line_Is_Utf8() const { return Line_Is_Utf8_; }
    bool At_End();

private:
    static constexpr int End_Of_File = -1;

    int Peek();
    static const char* First_Special(const char* Begin, const char* End);
    void Skip_Past_Line_End();

    Regular_File File_;
    std::string Name_;
    std::vector<char> Buffer_;
    std::size_t Pos_ = 0;
    std::size_t Filled_ = 0;
    std::uint64_t Unread_ = 0;
    bool Line_Is_Utf8_ = true;
};
