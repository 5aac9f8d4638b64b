#include "Watch_Tally.h"

#include <gtest/gtest.h>

namespace {
const std::string T1 = "2026-12-16T10:00:01.250+01:00";
const std::string T2 = "2026-12-16T10:00:02.500+01:00";
const std::string T3 = "2026-12-16T23:59:59.999-05:30";
} // namespace

TEST(Watch_Tally, CountsRaisesAndKeepsTheLastChange) {
    Watch_Tally Tally;
    Tally.Words_Read({0, 0});
    Tally.Flag_Changed(3, true, T1);
    Tally.Flag_Changed(3, false, T2);
    Tally.Flag_Changed(3, true, T3);
    Tally.Flag_Changed(64, true, T1);
    Tally.Flag_Changed(64, false, T2);

    EXPECT_EQ(Tally.Record(3)->Raised, 2);
    EXPECT_TRUE(Tally.Record(3)->Last_Raised);
    EXPECT_EQ(Tally.Record(3)->Last_Time, T3);
    EXPECT_EQ(Tally.Summary(3), "Raised 2 times in this watch, last raised 2026-12-16 23:59:59.");
    EXPECT_EQ(Tally.Summary(64), "Raised once in this watch, last cleared 2026-12-16 10:00:02.");
    EXPECT_FALSE(Tally.Record(4));
    EXPECT_EQ(Tally.Summary(4), "");

    Tally.Clear();
    EXPECT_FALSE(Tally.Record(3));
}

TEST(Watch_Tally, FlagsActiveAtTheFirstReadAreTheStartNotAChange) {
    // The first read raises E001 and E033; the watch may report the words before or after.
    for (const bool Words_First : {true, false}) {
        Watch_Tally Tally;
        if (Words_First)
            Tally.Words_Read({1, 1});
        Tally.Flag_Changed(1, true, T1);
        Tally.Flag_Changed(33, true, T1);
        if (!Words_First)
            Tally.Words_Read({1, 1});
        EXPECT_FALSE(Tally.Record(1)) << Words_First;
        EXPECT_FALSE(Tally.Record(33)) << Words_First;

        // Later reads: E001 goes and comes back, E002 comes; the words do not restart anything.
        Tally.Flag_Changed(1, false, T2);
        Tally.Flag_Changed(2, true, T2);
        Tally.Words_Read({2, 1});
        Tally.Flag_Changed(1, true, T3);
        EXPECT_EQ(Tally.Summary(1), "Raised once in this watch, last raised 2026-12-16 23:59:59.");
        EXPECT_EQ(Tally.Summary(2), "Raised once in this watch, last raised 2026-12-16 10:00:02.");
        EXPECT_FALSE(Tally.Record(33));
    }
}

TEST(Watch_Tally, AFlagOnlyClearedWasNotRaised) {
    Watch_Tally Tally;
    Tally.Words_Read({0, 0x80000000u});
    Tally.Flag_Changed(64, true, T1);
    Tally.Flag_Changed(64, false, T2);
    EXPECT_EQ(Tally.Record(64)->Raised, 0);
    EXPECT_EQ(Tally.Summary(64), "Not raised in this watch, last cleared 2026-12-16 10:00:02.");
}

TEST(Watch_Tally, DescriptionIsTheMeaningThenTheChanges) {
    Watch_Tally Tally;
    Tally.Words_Read({0, 0});
    Tally.Flag_Changed(5, true, T1);
    EXPECT_EQ(Tally.Description(5, "Lid open"),
              "Lid open\nRaised once in this watch, last raised 2026-12-16 10:00:01.");
    EXPECT_EQ(Tally.Description(5, ""),
              "Raised once in this watch, last raised 2026-12-16 10:00:01.");
    EXPECT_EQ(Tally.Description(6, "Fan"), "Fan");
}

TEST(Watch_Tally, FlagsOutsideTheWordsAreIgnored) {
    Watch_Tally Tally;
    Tally.Words_Read({0, 0});
    for (const int Flag : {0, 65, -1})
        Tally.Flag_Changed(Flag, true, T1);
    for (int Flag = 1; Flag <= Watch_Tally::Flags; ++Flag)
        EXPECT_FALSE(Tally.Record(Flag)) << Flag;
    EXPECT_FALSE(Tally.Record(0));
    EXPECT_FALSE(Tally.Record(65));
}

TEST(Shown_Time, DropsTheFractionAndOffsetOfAWatchTimeOnly) {
    EXPECT_EQ(Shown_Time(T1), "2026-12-16 10:00:01");
    EXPECT_EQ(Shown_Time("2026-12-16T10:00:01"), "2026-12-16 10:00:01");
    for (const std::string Other :
         {"", "yesterday", "2026-12-16 10:00:01.5", "2026-12-1xT10:00:01"})
        EXPECT_EQ(Shown_Time(Other), Other);
}
