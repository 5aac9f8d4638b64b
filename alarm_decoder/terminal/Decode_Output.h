#pragma once

#include "Alarm_Event.h"
#include "Event_Json.h"
#include "Terminal_Decoder.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// What alarm_decode prints, as text or as JSON (one object a line). Lines are UTF-8. Named,
// where there are several controllers, each line says which: the name after the time, and
// "controller": NAME in each JSON object.
class Decode_Output {
public:
    explicit Decode_Output(bool Json, bool Named = false) : Json_(Json), Named_(Named) {}
    bool Json() const { return Json_; }
    bool Named() const { return Named_; }

    // "Alarm: ", "Alarm E: " and the bit texts, then the active flags as the window copies them.
    // Named, the JSON object starts with "controller": Controller.
    std::vector<std::string> Decode_Lines(const Decoded_Pair& Pair,
                                          const std::string& Controller = {}) const;

    // A watch's line for an event, as it prints it and --events prints it again:
    // "<time> E003 raised", a tab and the meaning where there is one;
    // "<time> controller unreachable: REASON" or "<time> controller reachable".
    // Named: "<time> NAME E003 raised", "<time> NAME controller unreachable: REASON".
    std::string Event_Line(const Alarm_Event& Event) const;
    // "<time> words ALARM ALARM_E", both decimal; named, "<time> NAME words ...".
    std::string Words_Line(const std::string& Controller, std::int64_t Utc_Ms, int Offset_S,
                           std::uint32_t Alarm, std::uint32_t Alarm_E) const;

private:
    bool Json_;
    bool Named_;
};
