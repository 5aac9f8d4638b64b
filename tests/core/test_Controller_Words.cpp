#include "Flag_Changes.h"
#include "Register_Words.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Plan_Reads, OneRequestWhereTheWordsTouchOrOverlap) {
    const struct {
        int Alarm, Alarm_E;
        std::vector<Register_Span> Spans;
    } Cases[] = {
        {100, 102, {{100, 4}}},           // adjacent, alarm first
        {102, 100, {{100, 4}}},           // adjacent, extended first
        {100, 101, {{100, 3}}},           // overlapping
        {7, 7, {{7, 2}}},                 // the same word twice
        {100, 103, {{100, 2}, {103, 2}}}, // a register between them
        {0, 65534, {{0, 2}, {65534, 2}}}, // far apart, the very last word
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Plan_Reads(C.Alarm, C.Alarm_E), C.Spans) << C.Alarm << ", " << C.Alarm_E;
}

TEST(Word_From, TakesEachWordFromItsRegistersInEitherOrder) {
    // Registers 100 to 103 hold 0x0001 0x0002 0x0003 0x0004.
    const std::vector<Register_Span> One{{100, 4}};
    const std::vector<std::uint16_t> Values{1, 2, 3, 4};
    EXPECT_EQ(Word_From(One, Values, 100, Word_Order::High_First), 0x00010002u);
    EXPECT_EQ(Word_From(One, Values, 102, Word_Order::High_First), 0x00030004u);
    EXPECT_EQ(Word_From(One, Values, 100, Word_Order::Low_First), 0x00020001u);
    EXPECT_EQ(Word_From(One, Values, 101, Word_Order::Low_First), 0x00030002u);

    const std::vector<Register_Span> Two{{500, 2}, {10, 2}};
    const std::vector<std::uint16_t> Both{0xFFFF, 0x8000, 0x1234, 0xABCD};
    EXPECT_EQ(Word_From(Two, Both, 500, Word_Order::High_First), 0xFFFF8000u);
    EXPECT_EQ(Word_From(Two, Both, 10, Word_Order::High_First), 0x1234ABCDu);
    EXPECT_THROW(Word_From(Two, Both, 11, Word_Order::High_First), std::out_of_range);
    EXPECT_THROW(Word_From(One, {1, 2}, 102, Word_Order::High_First), std::out_of_range);
}

TEST(Flag_Changes, EveryActiveFlagRaisedFirstThenOnlyWhatChanged) {
    const Alarm_Words First{0b101, 0x80000001};
    EXPECT_EQ(Flag_Changes(std::nullopt, First),
              (std::vector<Flag_Change>{{1, true}, {3, true}, {33, true}, {64, true}}));
    EXPECT_TRUE(Flag_Changes(First, First).empty());
    EXPECT_EQ(Flag_Changes(First, Alarm_Words{0b110, 0x80000001}),
              (std::vector<Flag_Change>{{1, false}, {2, true}}));
    EXPECT_EQ(Flag_Changes(First, Alarm_Words{0b101, 0}),
              (std::vector<Flag_Change>{{33, false}, {64, false}}));
    EXPECT_TRUE(Flag_Changes(std::nullopt, Alarm_Words{}).empty());
}
