#pragma once

#include "Alarm_Event.h"

#include <string>

// One change a watch reported, as the alarm history keeps it.
using History_Event = Alarm_Event;

// "E003" for 3, as the file keeps a flag; "" outside 1 to 64. And back: 0 for no flag.
std::string History_Flag_Name(int Flag);
int History_Flag_Number(const char* Name);
