#include "qv_Utils.h"

#include <algorithm>
#include <bitset>
#include <charconv>

namespace {
constexpr std::int64_t Not_A_Number = -1000;

bool Is_Digit(char C) { return C >= '0' && C <= '9'; }
} // namespace

bool Digits_To_Int64(const std::string& Text, std::int64_t& Value) {
    if (!std::all_of(Text.rbegin(), Text.rend(), Is_Digit)) {
        Value = Not_A_Number;
        return false;
    }
    std::int64_t Parsed = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Parsed);
    if (Error != std::errc{} || End != Text.data() + Text.size())
        throw Conversion_Error("'" + Text + "' is not a valid integer value");
    Value = Parsed;
    return true;
}

std::string Int64_To_Bin_Str(int N, std::int64_t Value) {
    if (N < 0 || N > 64)
        throw std::invalid_argument("bit count out of range");
    const std::string All = std::bitset<64>(static_cast<std::uint64_t>(Value)).to_string();
    return All.substr(64 - static_cast<std::size_t>(N));
}

std::string Error_Box_Text(const std::string& Message) {
    // Compared as unsigned: every byte of a character beyond ASCII sorts after '.'.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        return Message + '.';
    return Message;
}
