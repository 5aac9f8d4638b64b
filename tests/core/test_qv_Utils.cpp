#include "qv_Utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Conversion_Case {
    std::string Text;
    bool Ok;
    std::int64_t Value;
};

TEST(Digits_To_Int64, DecidesByEveryCharacterAndByValueNotLength) {
    const Conversion_Case Cases[] = {
        {"0", true, 0},
        {"007", true, 7},
        {"4294967296", true, 4294967296},
        {"9223372036854775807", true, INT64_MAX},
        {"00000000000000000001", true, 1},
        {"09223372036854775807", true, INT64_MAX},
        {std::string(400, '0') + "42", true, 42},
        {"12a", false, -1000},
        {"-1", false, -1000},
        {"+1", false, -1000},
        {" 1", false, -1000},
        {"1 ", false, -1000},
        {"1.5", false, -1000},
        {"0x1F", false, -1000},
        {"\xd9\xa3", false, -1000},     // Arabic-Indic three
        {"\xef\xbc\x91", false, -1000}, // full-width one
        {std::string("1\0002", 3), false, -1000},
        {"99999999999999999999x", false, -1000}, // not a digit string, so no range error
    };
    for (const auto& Case : Cases) {
        std::int64_t Value = 123;
        EXPECT_EQ(Digits_To_Int64(Case.Text, Value), Case.Ok) << Case.Text;
        EXPECT_EQ(Value, Case.Value) << Case.Text;
    }
}

TEST(Digits_To_Int64, TooLargeRaisesWithTheTypedTextAndKeepsTheValue) {
    for (const std::string& Text :
         std::vector<std::string>{"9223372036854775808", "99999999999999999999",
                                  "0018446744073709551616", std::string(32767, '9')}) {
        std::int64_t Value = 55;
        try {
            Digits_To_Int64(Text, Value);
            ADD_FAILURE() << "no error for " << Text.substr(0, 30);
        } catch (const Conversion_Error& Error) {
            EXPECT_EQ(std::string(Error.what()), "'" + Text + "' is not a valid integer value");
        }
        EXPECT_EQ(Value, 55);
    }
}

TEST(Int64_To_Bin_Str, GivesTheLowBitsHighestFirst) {
    const std::string Zeros(32, '0');
    EXPECT_EQ(Int64_To_Bin_Str(32, 5), "00000000000000000000000000000101");
    EXPECT_EQ(Int64_To_Bin_Str(32, 2147483648), "1" + std::string(31, '0'));
    EXPECT_EQ(Int64_To_Bin_Str(32, 4294967296), Zeros);
    EXPECT_EQ(Int64_To_Bin_Str(32, 4294967295), std::string(32, '1'));
    EXPECT_EQ(Int64_To_Bin_Str(32, -1000), "11111111111111111111110000011000");
    EXPECT_EQ(Int64_To_Bin_Str(64, INT64_MIN), "1" + std::string(63, '0'));
    EXPECT_EQ(Int64_To_Bin_Str(4, 10), "1010");
    EXPECT_EQ(Int64_To_Bin_Str(0, 10), "");
}

} // namespace
