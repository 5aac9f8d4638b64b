#pragma once

#include "History_Event.h"

#include <string>

// The events as CSV (RFC 4180, UTF-8, lines ended by CR LF), as the terminal program writes
// them: the header, then one line an event, the time as the watch printed it.
extern const char* const Csv_Header;
std::string Csv_Line(const History_Event& Event);
