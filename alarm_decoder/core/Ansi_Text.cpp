#include "Ansi_Text.h"

#include <array>
#include <cstdint>
#include <cstring>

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

void Utf8_Check::Feed(std::string_view Piece) {
    const char* P = Piece.data();
    const char* const End = P + Piece.size();
    while (P != End && !Failed_) {
        if (Pending_ == 0) {
            // Plain ASCII, eight bytes at a time: help files and logs are mostly that.
            while (End - P >= 8) {
                std::uint64_t Word;
                std::memcpy(&Word, P, 8);
                if ((Word & 0x8080808080808080u) != 0)
                    break;
                P += 8;
            }
            if (P == End)
                return;
        }
        const auto B = static_cast<unsigned char>(*P++);
        if (Pending_ > 0) {
            if ((B & 0xC0) != 0x80) {
                Failed_ = true;
                return;
            }
            Code_ = (Code_ << 6) | (B & 0x3F);
            if (--Pending_ == 0 &&
                (Code_ < Min_ || Code_ > 0x10FFFF || (Code_ >= 0xD800 && Code_ <= 0xDFFF)))
                Failed_ = true;
        } else if (B < 0x80) {
            continue;
        } else if ((B & 0xE0) == 0xC0) {
            Pending_ = 1, Code_ = B & 0x1F, Min_ = 0x80;
        } else if ((B & 0xF0) == 0xE0) {
            Pending_ = 2, Code_ = B & 0x0F, Min_ = 0x800;
        } else if ((B & 0xF8) == 0xF0) {
            Pending_ = 3, Code_ = B & 0x07, Min_ = 0x10000;
        } else {
            Failed_ = true;
        }
    }
}

bool Is_Valid_Utf8(std::string_view Bytes) {
    Utf8_Check Check;
    Check.Feed(Bytes);
    return Check.Valid();
}

std::size_t Whole_Characters(std::string_view Text) {
    // Back over at most three continuation bytes to the last lead byte.
    std::size_t Lead = Text.size();
    while (Lead > 0 && Text.size() - Lead < 4 &&
           (static_cast<unsigned char>(Text[Lead - 1]) & 0xC0) == 0x80)
        --Lead;
    if (Lead == 0)
        return Text.size();
    const auto B = static_cast<unsigned char>(Text[Lead - 1]);
    const std::size_t Length = B < 0x80 ? 1 : B >= 0xF0 ? 4 : B >= 0xE0 ? 3 : 2;
    return Text.size() - (Lead - 1) >= Length ? Text.size() : Lead - 1;
}

std::string Cp1252_To_Utf8(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size() * 2);
    for (const char Ch : Bytes) {
        const auto B = static_cast<unsigned char>(Ch);
        Append_Utf8(Out, B >= 0x80 && B < 0xA0 ? Cp1252_High[B - 0x80] : B);
    }
    return Out;
}

std::string Ansi_To_Utf8(std::string_view Bytes) {
    return Is_Valid_Utf8(Bytes) ? std::string(Bytes) : Cp1252_To_Utf8(Bytes);
}
