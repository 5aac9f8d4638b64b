#pragma once

#include "Decode_Output.h"
#include "History_Query.h"

#include <cstdint>
#include <string>

// What --events and --report print from the alarm history.
enum class Events_Form { Text, Json, Csv };

// Every event of the period, oldest first, as the watch printed it (Text, Json) or as RFC 4180
// CSV with a header; read a page at a time.
void Print_Events(const History_Query& Query, const History_Period& Period, Events_Form Form);

// Text: a line per flag, the most raised first, then the period's line. Json: their objects.
// Csv: a header and a record per flag of the text's columns, the controller's always.
void Print_Report(const History_Report& Report, Events_Form Form);

// "1:02:03.004": hours, minutes, seconds and milliseconds.
std::string Duration_Text(std::int64_t Ms);
// A field of a CSV record, quoted where it must be.
std::string Csv_Field(const std::string& Text);
