#pragma once

#include "Alarm_Event.h"
#include "Alarm_Flags.h"

#include <string>

// One change a watch reported, as the alarm history keeps it.
using History_Event = Alarm_Event;

// A flag as the file keeps it (Flag_Name's "E003"), read back: 0 for none, or for a text no
// release writes.
inline int History_Flag_Number(const char* Name) {
    return Name == nullptr ? 0 : Flag_From_Name(Name).value_or(0);
}
