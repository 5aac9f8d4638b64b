#pragma once

#include "Terminal_Decoder.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// What alarm_decode prints, as text or as JSON (one object a line). Lines are UTF-8.
class Decode_Output {
public:
    explicit Decode_Output(bool Json) : Json_(Json) {}
    bool Json() const { return Json_; }

    // "Alarm: ", "Alarm E: " and the bit texts, then the active flags as the window copies them.
    std::vector<std::string> Decode_Lines(const Decoded_Pair& Pair) const;

    // "<time> E003 raised", a tab and the meaning where there is one.
    std::string Flag_Line(const QDateTime& When, const std::string& Flag, bool Raised,
                          const std::string& Meaning) const;
    // "<time> controller unreachable: REASON" or "<time> controller reachable".
    std::string Controller_Line(const QDateTime& When, bool Reachable, const QString& Reason) const;
    // "<time> words ALARM ALARM_E", both decimal.
    std::string Words_Line(const QDateTime& When, std::uint32_t Alarm, std::uint32_t Alarm_E) const;

private:
    bool Json_;
};

// ISO 8601 local time with milliseconds and the offset from UTC: 2026-12-15T14:03:07.215+01:00.
QString Local_Time_Text(const QDateTime& When);
