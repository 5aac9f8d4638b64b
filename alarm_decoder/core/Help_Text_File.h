#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when a help file that opened cannot be read.
class Help_Read_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a help text file line by line, byte for byte. A line ends at LF or CR LF; a lone CR is
// dropped; Ctrl-Z ends its line and the rest of that line is skipped; a Ctrl-Z where a line
// would begin ends the text for At_End.
class Help_Text_File {
public:
    // False when the file cannot be opened; nothing is raised.
    bool Open(const std::string& File_Name);
    void Close() { File_.reset(); }

    // The next line without its line break; "" at the end of the file.
    std::string Read_Line();
    bool At_End();

private:
    struct Closer {
        void operator()(std::FILE* F) const { std::fclose(F); }
    };
    static constexpr int End_Of_File = -1;

    int Peek();
    static const char* First_Special(const char* Begin, const char* End);
    void Skip_Past_Line_End();

    std::unique_ptr<std::FILE, Closer> File_;
    std::string Name_;
    std::vector<char> Buffer_;
    std::size_t Pos_ = 0;
    std::size_t Filled_ = 0;
};
