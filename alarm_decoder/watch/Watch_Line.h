#pragma once

#include "Alarm_Event.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

class QJsonObject;

// Reads back the lines a watch prints with --json (Event_Json, and --words' lines of both
// words): what the window is told by the terminal program's watch.

// A line of both words as a read gave them.
struct Watch_Words {
    std::string Controller; // "" where the line names none
    std::int64_t Utc_Ms = 0;
    int Offset_S = 0;
    Alarm_Words Words;
    friend bool operator==(const Watch_Words&, const Watch_Words&) = default;
};

// Why a line says nothing a watch prints.
enum class Line_Fault {
    Not_Json,       // not a JSON object
    Bad_Time,       // "time" missing or not as a watch writes it
    Bad_Controller, // "controller" not a text, or not a state where the line is a state
    Bad_Flag,       // "flag" not E001 to E064
    Bad_State,      // "state" not one of the words for the line's kind
    Bad_Text,       // "meaning" or "reason" missing or not a text
    Bad_Words,      // "alarm" or "alarm_e" missing or not a whole number of 32 bits
    Unknown,        // a JSON object of no kind a watch prints
};
const char* Fault_Text(Line_Fault Fault);

// An event as the watch handed it to its sinks (Controller "" where the line names none, Id 0),
// a line of words, or why the line is neither.
using Watch_Line = std::variant<Alarm_Event, Watch_Words, Line_Fault>;
Watch_Line Read_Watch_Line(QByteArrayView Line);

// Both words of a JSON object of the program's, a decode's or a watch's: "alarm" and "alarm_e"
// each a whole number from 0 to 4294967295.
std::optional<Alarm_Words> Words_Of(const QJsonObject& Line);
