#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A moment as the watch prints it and the history keeps it, "2026-12-16T00:07:41.197+01:00":
// the offset is the one stored with the moment, not today's, so that a line read back from the
// history reads as it was printed.
std::string Event_Time_Text(std::int64_t Utc_Ms, int Offset_S);

struct Event_Moment {
    std::int64_t Utc_Ms = 0;
    int Offset_S = 0;
    friend bool operator==(const Event_Moment&, const Event_Moment&) = default;
};
// The moment Event_Time_Text wrote Text for, read back exactly: nothing for any other text.
std::optional<Event_Moment> Event_Time_From_Text(std::string_view Text);
