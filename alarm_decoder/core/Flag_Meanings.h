#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// What a help text line says a flag means. A line that starts, after blanks or tabs, with a
// flag's name (E001 to E064, either case), at least one separator (blank, tab, ':', '-', '=')
// and more text gives that flag the rest of the line, separators and trailing blanks removed.
// A '-' right before a digit is kept: "E003: -12 V low" means "-12 V low".
struct Meaning_Line {
    int Flag = 0;
    std::string_view Meaning;
};
std::optional<Meaning_Line> Parse_Meaning_Line(std::string_view Line);

// The meanings of the 64 flags, each from the first help text line that gives it one.
class Flag_Meanings {
public:
    static constexpr int Flag_Count = 64;
    // A tooltip or a clipboard line, not a page: a longer meaning is cut between characters
    // and ends with an ellipsis.
    static constexpr std::size_t Kept_Meaning_Bytes = 1024;

    // Reads the help text lines as the help window lists them (the caption line is none of
    // them). A file that cannot be read as help, whatever the reason, gives no meanings: the
    // help window reports that when it is asked for.
    void Read_Help_File(const std::string& File_Name) noexcept;

    // Help_Index counts the help text lines from 1, as the help store does; Line is UTF-8.
    void Take_Line(int Help_Index, std::string_view Line);
    void Clear();

    // "" and 0 for a flag without a meaning, or outside 1 to 64.
    const std::string& Meaning(int Flag) const;
    int Help_Index(int Flag) const;

private:
    struct Entry {
        std::string Meaning;
        int Help_Index = 0;
    };
    std::array<Entry, Flag_Count + 1> Entries_{};
};
