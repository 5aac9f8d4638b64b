#pragma once

#include <cstdint>
#include <string>

// A moment as the watch prints it and the history keeps it, "2026-12-16T00:07:41.197+01:00":
// the offset is the one stored with the moment, not today's, so that a line read back from the
// history reads as it was printed.
std::string Event_Time_Text(std::int64_t Utc_Ms, int Offset_S);
