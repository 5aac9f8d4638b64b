#include "Flag_Meanings.h"

#include "Ansi_Text.h"
#include "Help_Text_File.h"
#include "qv_Help_Box.h"

namespace {
bool Is_Blank(char C) { return C == ' ' || C == '\t'; }
bool Is_Separator(char C) { return Is_Blank(C) || C == ':' || C == '-' || C == '='; }
bool Is_Digit(char C) { return C >= '0' && C <= '9'; }
} // namespace

std::optional<Meaning_Line> Parse_Meaning_Line(std::string_view Line) {
    std::size_t P = 0;
    while (P < Line.size() && Is_Blank(Line[P]))
        ++P;
    if (Line.size() - P < 5 || (Line[P] != 'E' && Line[P] != 'e'))
        return std::nullopt;
    int Flag = 0;
    for (std::size_t D = P + 1; D <= P + 3; ++D) {
        if (!Is_Digit(Line[D]))
            return std::nullopt;
        Flag = Flag * 10 + (Line[D] - '0');
    }
    P += 4;
    // "E0100" and "E001x" name no flag.
    if (Flag < 1 || Flag > Flag_Meanings::Flag_Count || !Is_Separator(Line[P]))
        return std::nullopt;
    ++P;
    while (P < Line.size() && Is_Separator(Line[P]) &&
           !(Line[P] == '-' && P + 1 < Line.size() && Is_Digit(Line[P + 1])))
        ++P;
    std::size_t End = Line.size();
    while (End > P && Is_Blank(Line[End - 1]))
        --End;
    if (End == P)
        return std::nullopt;
    return Meaning_Line{Flag, Line.substr(P, End - P)};
}

void Flag_Meanings::Read_Help_File(const std::string& File_Name) noexcept {
    Clear();
    try {
        Help_Text_File File;
        if (!File.Open(File_Name))
            return;
        // The lines the help window would list: the caption first, then at least one line,
        // up to the store's last.
        (void)File.Read_Line();
        int Index = 0;
        do
            Take_Line(++Index, File.Read_Shown_Line());
        while (!File.At_End() && Index != Help_Store::Max_Lines);
    } catch (...) {
        // A folder, a pipe, a device or a read error: the decode request goes on without.
        Clear();
    }
}

void Flag_Meanings::Take_Line(int Help_Index, std::string_view Line) {
    const std::optional<Meaning_Line> Found = Parse_Meaning_Line(Line);
    if (!Found)
        return;
    Entry& Flag = Entries_[static_cast<std::size_t>(Found->Flag)];
    if (Flag.Help_Index != 0) // the first line wins
        return;
    Flag.Help_Index = Help_Index;
    if (Found->Meaning.size() <= Kept_Meaning_Bytes) {
        Flag.Meaning = Found->Meaning;
    } else {
        const std::string_view Kept = Found->Meaning.substr(0, Kept_Meaning_Bytes);
        Flag.Meaning = std::string(Kept.substr(0, Whole_Characters(Kept))) + "\u2026";
    }
}

void Flag_Meanings::Clear() { Entries_.fill(Entry{}); }

const std::string& Flag_Meanings::Meaning(int Flag) const {
    static const std::string None;
    return Flag >= 1 && Flag <= Flag_Count ? Entries_[static_cast<std::size_t>(Flag)].Meaning
                                           : None;
}

int Flag_Meanings::Help_Index(int Flag) const {
    return Flag >= 1 && Flag <= Flag_Count ? Entries_[static_cast<std::size_t>(Flag)].Help_Index
                                           : 0;
}
