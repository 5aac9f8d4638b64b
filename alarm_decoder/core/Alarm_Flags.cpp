/*
 * Converts between flag numbers, their four-character names and their bits in the two alarm words,
 * turning away numbers and names out of range.
 */
#include "Alarm_Flags.h"

std::string Flag_Name(int Flag) {
    if (Flag < 1 || Flag > Flag_Count)
        return {};
    // 47 gives 'E', '0', '4', '7'. There is no terminating zero, so the length is passed below.
    const char Name[] = {'E', static_cast<char>('0' + Flag / 100),
                         static_cast<char>('0' + Flag / 10 % 10),
                         static_cast<char>('0' + Flag % 10)};
    return std::string(Name, sizeof Name);
}

std::optional<int> Flag_From_Name(std::string_view Name) {
    if (Name.size() != 4 || Name[0] != 'E')
        return std::nullopt;
    int Flag = 0;
    for (const char Digit : Name.substr(1)) {
        if (Digit < '0' || Digit > '9')
            return std::nullopt;
        Flag = Flag * 10 + (Digit - '0');
    }
    // E000 and E065 have the right form but name no flag.
    if (Flag < 1 || Flag > Flag_Count)
        return std::nullopt;
    return Flag;
}

std::uint64_t Flag_Bits(const Alarm_Words& Words) {
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return static_cast<std::uint64_t>(Words.Alarm_E) << Flags_Per_Word | Words.Alarm;
}

bool Word_Flag_Active(std::int64_t Word, int Row) {
    return Row >= 0 && Row < Flags_Per_Word && (static_cast<std::uint64_t>(Word) >> Row & 1) != 0;
}

std::vector<int> Active_Flags(std::uint64_t Bits) {
    std::vector<int> Active;
    for (int Flag = 1; Flag <= Flag_Count; ++Flag)
        if (Bits >> (Flag - 1) & 1)
            Active.push_back(Flag);
    return Active;
}
