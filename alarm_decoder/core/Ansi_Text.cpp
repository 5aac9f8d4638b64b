#include "Ansi_Text.h"

#include <array>
#include <cstdint>

namespace {
// Windows-1252 for 0x80 to 0x9F; the five bytes it leaves undefined map to the C1 controls,
// as Windows itself converts them.
constexpr std::array<char16_t, 32> Cp1252_High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void Append_Utf8(std::string& Out, std::uint32_t Code) {
    if (Code < 0x80) {
        Out.push_back(static_cast<char>(Code));
    } else if (Code < 0x800) {
        Out.push_back(static_cast<char>(0xC0 | (Code >> 6)));
        Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else {
        Out.push_back(static_cast<char>(0xE0 | (Code >> 12)));
        Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
        Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    }
}
} // namespace

bool Is_Valid_Utf8(std::string_view Bytes) {
    std::size_t I = 0;
    while (I < Bytes.size()) {
        const auto B = static_cast<unsigned char>(Bytes[I]);
        std::size_t Length = 0;
        std::uint32_t Code = 0;
        std::uint32_t Min = 0;
        if (B < 0x80) {
            ++I;
            continue;
        } else if ((B & 0xE0) == 0xC0) {
            Length = 2, Code = B & 0x1F, Min = 0x80;
        } else if ((B & 0xF0) == 0xE0) {
            Length = 3, Code = B & 0x0F, Min = 0x800;
        } else if ((B & 0xF8) == 0xF0) {
            Length = 4, Code = B & 0x07, Min = 0x10000;
        } else {
            return false;
        }
        if (I + Length > Bytes.size())
            return false;
        for (std::size_t K = 1; K < Length; ++K) {
            const auto C = static_cast<unsigned char>(Bytes[I + K]);
            if ((C & 0xC0) != 0x80)
                return false;
            Code = (Code << 6) | (C & 0x3F);
        }
        if (Code < Min || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
            return false;
        I += Length;
    }
    return true;
}

std::string Ansi_To_Utf8(std::string_view Bytes) {
    if (Is_Valid_Utf8(Bytes))
        return std::string(Bytes);
    std::string Out;
    Out.reserve(Bytes.size() * 2);
    for (const char Ch : Bytes) {
        const auto B = static_cast<unsigned char>(Ch);
        Append_Utf8(Out, B >= 0x80 && B < 0xA0 ? Cp1252_High[B - 0x80] : B);
    }
    return Out;
}
