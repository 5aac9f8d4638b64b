#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Both alarm words as read at one moment.
struct Alarm_Words {
    std::uint32_t Alarm = 0;
    std::uint32_t Alarm_E = 0;
    friend bool operator==(const Alarm_Words&, const Alarm_Words&) = default;
};

struct Flag_Change {
    int Flag = 0; // 1 to 64
    bool Raised = false;
    friend bool operator==(const Flag_Change&, const Flag_Change&) = default;
};

// The flags that changed from Before to After, E001 first. Without Before (nothing was read
// yet) every active flag counts as raised.
std::vector<Flag_Change> Flag_Changes(const std::optional<Alarm_Words>& Before,
                                      const Alarm_Words& After);
