#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Raised for a digit string whose value does not fit a signed 64-bit integer.
class Conversion_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True and the decimal value when Text holds only the digits 0 to 9; false and -1000 otherwise.
// Throws Conversion_Error, leaving Value untouched, when the digits exceed the int64 range.
bool Digits_To_Int64(const std::string& Text, std::int64_t& Value);

// The N lowest bits of Value (0 <= N <= 64), bit N-1 first.
std::string Int64_To_Bin_Str(int N, std::int64_t Value);

// What an error box says for Message: a full stop is appended when the last character sorts
// after ".". Message is UTF-8.
std::string Error_Box_Text(const std::string& Message);
