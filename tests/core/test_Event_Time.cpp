#include "Event_Time.h"

#include <gtest/gtest.h>

TEST(Event_Time, TheStoredOffsetShapesTheText) {
    struct Case {
        std::int64_t Utc_Ms;
        int Offset_S;
        const char* Text;
    };
    const Case Cases[] = {
        {0, 0, "1970-01-01T00:00:00.000+00:00"},
        // The offset moves the day; half hours west and east.
        {1797379661197, 3600, "2026-12-16T01:07:41.197+01:00"},
        {1797379661197, -12600, "2026-12-15T20:37:41.197-03:30"},
        {1797379661197, 20700, "2026-12-16T05:52:41.197+05:45"},
        // A leap day, the last millisecond of a year, and before 1970.
        {1709164800000, 0, "2024-02-29T00:00:00.000+00:00"},
        {1798761599999, 0, "2026-12-31T23:59:59.999+00:00"},
        {-1, 0, "1969-12-31T23:59:59.999+00:00"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Event_Time_Text(C.Utc_Ms, C.Offset_S), C.Text) << C.Utc_Ms << " " << C.Offset_S;
}

TEST(Event_Time_From_Text, ReadsBackWhatWasWrittenAndNothingElse) {
    for (const auto& [Utc_Ms, Offset_S] : {std::pair<std::int64_t, int>{0, 0},
                                           {1797379661197, 3600},
                                           {1797379661197, -12600},
                                           {1797379661197, 20700},
                                           {1709164800000, 0},
                                           {1798761599999, -43200},
                                           {-1, 0}}) {
        const auto Moment = Event_Time_From_Text(Event_Time_Text(Utc_Ms, Offset_S));
        EXPECT_EQ(Moment, (Event_Moment{Utc_Ms, Offset_S})) << Utc_Ms << " " << Offset_S;
    }
    for (const char* Other : {"", "T1", "2026-12-16T01:07:41.197", "2026-12-16T01:07:41+01:00",
                              "2026-12-16 01:07:41.197+01:00", "2026-12-16T01:07:41.197Z",
                              "2026-02-30T01:07:41.197+01:00", "2026-13-01T01:07:41.197+01:00",
                              "2026-12-16T24:00:00.000+01:00", "2026-12-16T01:60:00.000+01:00",
                              "2026-12-16T01:07:60.000+01:00", "2026-12-16T01:07:41.197+24:00",
                              "2026-12-16T01:07:41.197+01:60", "2026-12-16T01:07:41.197+01:00 ",
                              "2026-1a-16T01:07:41.197+01:00", "+026-12-16T01:07:41.197+01:00"})
        EXPECT_EQ(Event_Time_From_Text(Other), std::nullopt) << '"' << Other << '"';
}
