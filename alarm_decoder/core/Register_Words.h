#pragma once

#include <cstdint>
#include <vector>

// How a controller holds a 32-bit alarm word in two 16-bit registers.
enum class Word_Order { High_First, Low_First };

std::uint32_t Join_Word(std::uint16_t First, std::uint16_t Second, Word_Order Order);

// A run of registers fetched with one read request.
struct Register_Span {
    int Start = 0;
    int Count = 0;
    friend bool operator==(const Register_Span&, const Register_Span&) = default;
};

// The requests that fetch both words, each two registers from its start: one request where
// the words touch or overlap, so both come from the same moment, else one per word.
std::vector<Register_Span> Plan_Reads(int Alarm_Register, int Alarm_E_Register);

// The word starting at Word_Register, taken from the registers that Plan_Reads asked for, in
// the order it gave them.
std::uint32_t Word_From(const std::vector<Register_Span>& Spans,
                        const std::vector<std::uint16_t>& Values, int Word_Register,
                        Word_Order Order);
