// Checks the digit conversion and the bit text against references written independently,
// with 128-bit arithmetic.
#include "qv_Utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Expected {
    bool Ok;
    std::int64_t Value;
    bool Too_Large;
};

Expected Reference(const std::string& Text) {
    for (const char C : Text)
        if (C < '0' || C > '9')
            return {false, -1000, false};
    if (Text.empty())
        return {false, 0, true}; // the conversion refuses an empty digit string
    unsigned __int128 Sum = 0;
    for (const char C : Text) {
        Sum = Sum * 10 + static_cast<unsigned>(C - '0');
        if (Sum > static_cast<unsigned __int128>(INT64_MAX))
            return {false, 0, true};
    }
    return {true, static_cast<std::int64_t>(Sum), false};
}

std::string Reference_Bits(int N, std::int64_t Value) {
    std::string Bits;
    const auto Word = static_cast<unsigned __int128>(static_cast<std::uint64_t>(Value));
    for (int B = N - 1; B >= 0; --B)
        Bits += (Word >> B) & 1 ? '1' : '0';
    return Bits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const Expected Want = Reference(Text);
    const std::int64_t Before = 0x5A5A5A5A;
    std::int64_t Value = Before;
    try {
        const bool Ok = Digits_To_Int64(Text, Value);
        if (Want.Too_Large || Ok != Want.Ok || Value != Want.Value)
            std::abort();
    } catch (const Conversion_Error& Error) {
        if (!Want.Too_Large || Value != Before ||
            std::string(Error.what()) != "'" + Text + "' is not a valid integer value")
            std::abort();
    }

    std::int64_t Word = 0;
    for (std::size_t I = 0; I < Size && I < 8; ++I)
        Word = static_cast<std::int64_t>(static_cast<std::uint64_t>(Word) << 8 | Data[I]);
    const int N = Size > 8 ? Data[8] % 65 : 32;
    if (Int64_To_Bin_Str(N, Word) != Reference_Bits(N, Word))
        std::abort();
    return 0;
}
