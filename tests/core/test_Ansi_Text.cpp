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

namespace {

TEST(Utf8_Check, InPiecesAgreesWithTheWholeTextAtEveryCut) {
    const std::string Texts[] = {
        "plain ASCII that runs past eight bytes",
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x82\xac \xf0\x9f\x98\x80 and more plain text after it",
        "0123456789abcdef\xc3",
        "0123456789abcdef\xc0\xaf",
        "\xed\xa0\x80 surrogate",
        "\xf4\x90\x80\x80 past U+10FFFF",
        "\xff",
        "",
    };
    for (const std::string& Text : Texts)
        for (std::size_t Cut = 0; Cut <= Text.size(); ++Cut) {
            Utf8_Check Check;
            Check.Feed(std::string_view(Text).substr(0, Cut));
            Check.Feed(std::string_view(Text).substr(Cut));
            EXPECT_EQ(Check.Valid(), Is_Valid_Utf8(Text)) << Text << " cut at " << Cut;
        }
    EXPECT_TRUE(Is_Valid_Utf8("Gr\xc3\xbc\xc3\x9f"));
    EXPECT_FALSE(Is_Valid_Utf8("0123456789abcdef\xc3"));
}

TEST(Utf8_Check, FailedStaysFailedButAnOpenSequenceCanStillEnd) {
    Utf8_Check Check;
    Check.Feed("ab\xe2\x82");
    EXPECT_FALSE(Check.Valid());
    EXPECT_FALSE(Check.Failed());
    Check.Feed("\xac");
    EXPECT_TRUE(Check.Valid());
    Check.Feed("\x80");
    EXPECT_TRUE(Check.Failed());
    Check.Feed("plain");
    EXPECT_FALSE(Check.Valid());
}

TEST(Whole_Characters, EndsBetweenTwoCharacters) {
    const struct {
        std::string Text;
        std::size_t Length;
    } Cases[] = {
        {"abc", 3},
        {"ab\xc3\xbc", 4},
        {"ab\xc3", 2},
        {"ab\xe2\x82", 2},
        {"ab\xe2\x82\xac", 5},
        {"a\xf0\x9f\x98", 1},
        {"a\xf0\x9f\x98\x80", 5},
        {"", 0},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Whole_Characters(C.Text), C.Length) << C.Text;
}

} // namespace
