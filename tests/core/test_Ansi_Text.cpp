#include "Ansi_Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Ansi_To_Utf8, KeepsValidUtf8AndReadsAnythingElseAsWindows1252) {
    const struct {
        std::string In, Out;
    } Cases[] = {
        {"plain <b>text</b>\t", "plain <b>text</b>\t"},
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"Gr\xfc\xdf"
         "e",
         "Gr\xc3\xbc\xc3\x9f"
         "e"},
        {"\x80 \x85 \x9f", "\xe2\x82\xac \xe2\x80\xa6 \xc5\xb8"},
        {"\x81\x8d", "\xc2\x81\xc2\x8d"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},                 // overlong UTF-8 is not UTF-8
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"}, // nor is a surrogate
        {"\xe2\x82", "\xc3\xa2\xe2\x80\x9a"},             // cut sequence
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(Ansi_To_Utf8(C.In), C.Out) << C.In;
        EXPECT_TRUE(Is_Valid_Utf8(Ansi_To_Utf8(C.In)));
    }
}

} // namespace
