#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Both alarm words as read at one moment.
struct Alarm_Words {
    std::uint32_t Alarm = 0;
    std::uint32_t Alarm_E = 0;
    friend bool operator==(const Alarm_Words&, const Alarm_Words&) = default;
};

// The 64 flags: E001 to E032 are bits 0 to 31 of the alarm word, E033 to E064 those of the
// extended alarm word. Their names and which of them a word holds are decided here alone.
constexpr int Flag_Count = 64;
constexpr int Flags_Per_Word = 32;

// The flag of a word (0 the alarm word, 1 the extended) at Row, bit 0 first.
constexpr int Flag_Number(int Word_Index, int Row) { return Flags_Per_Word * Word_Index + Row + 1; }

// "E001" to "E064"; "" for any other number.
std::string Flag_Name(int Flag);
// 1 to 64 for "E001" to "E064" exactly as Flag_Name writes them; nothing for anything else.
std::optional<int> Flag_From_Name(std::string_view Name);

// Flag N at bit N - 1.
std::uint64_t Flag_Bits(const Alarm_Words& Words);
// Whether the flag at Row is set in a word as typed: its low 32 bits count, as its bit text
// shows them.
bool Word_Flag_Active(std::int64_t Word, int Row);
// The flags set in Bits, E001 first.
std::vector<int> Active_Flags(std::uint64_t Bits);
