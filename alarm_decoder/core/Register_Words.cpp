#include "Register_Words.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

std::uint32_t Join_Word(std::uint16_t First, std::uint16_t Second, Word_Order Order) {
    const std::uint32_t High = Order == Word_Order::High_First ? First : Second;
    const std::uint32_t Low = Order == Word_Order::High_First ? Second : First;
    return High << 16 | Low;
}

std::vector<Register_Span> Plan_Reads(int Alarm_Register, int Alarm_E_Register) {
    constexpr int Word_Registers = 2;
    if (std::abs(Alarm_Register - Alarm_E_Register) <= Word_Registers) {
        const int Start = std::min(Alarm_Register, Alarm_E_Register);
        const int End = std::max(Alarm_Register, Alarm_E_Register) + Word_Registers;
        return {{Start, End - Start}};
    }
    return {{Alarm_Register, Word_Registers}, {Alarm_E_Register, Word_Registers}};
}

std::uint32_t Word_From(const std::vector<Register_Span>& Spans,
                        const std::vector<std::uint16_t>& Values, int Word_Register,
                        Word_Order Order) {
    std::size_t Offset = 0;
    for (const Register_Span& Span : Spans) {
        const int At = Word_Register - Span.Start;
        if (At >= 0 && At + 2 <= Span.Count &&
            Offset + static_cast<std::size_t>(Span.Count) <= Values.size()) {
            const std::size_t First = Offset + static_cast<std::size_t>(At);
            return Join_Word(Values[First], Values[First + 1], Order);
        }
        Offset += static_cast<std::size_t>(Span.Count);
    }
    throw std::out_of_range("the registers read do not hold the word");
}
