#pragma once

#include "Alarm_Flags.h"

#include <optional>
#include <vector>

struct Flag_Change {
    int Flag = 0; // 1 to 64
    bool Raised = false;
    friend bool operator==(const Flag_Change&, const Flag_Change&) = default;
};

// The flags that changed from Before to After, E001 first. Without Before (nothing was read
// yet) every active flag counts as raised.
std::vector<Flag_Change> Flag_Changes(const std::optional<Alarm_Words>& Before,
                                      const Alarm_Words& After);
