#pragma once

#include <QString>

#include <cstdint>

// How the history window writes times, durations and flags.

// "E003"; "" for 0 (a controller event).
QString Flag_Label(int Flag);

// The time as the terminal program printed it: ISO 8601 with milliseconds, in the offset the
// watch showed it with: 2026-12-16T00:07:41.197+01:00.
QString Stored_Time_Text(std::int64_t Utc_Ms, int Offset_S);

// The time on this machine's clock, for the axis and the tooltips: 2026-12-16 00:07:41.197.
QString Local_Time_Text(std::int64_t Utc_Ms);

// A readable duration: "0.250 s", "42.0 s", "5 min 03 s", "2 h 05 min", "3 d 02 h".
QString Duration_Text(std::int64_t Ms);
