#pragma once

#include "Alarm_Event.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <string>

// The JSON objects a watch's changes are told in: the printed lines, --events and the broker
// take them from here, so that they never tell one change two ways.

// ISO 8601 with milliseconds and the offset from UTC the time was shown with:
// 2026-12-15T14:03:07.215+01:00.
QString Time_Text(std::int64_t Utc_Ms, int Offset_S);

// A flag: {"time", "flag", "state", "meaning"}. The controller lost or found again:
// {"time", "controller": "unreachable", "reason"} or {"time", "controller": "reachable"}.
// Named, every object carries "controller": NAME, and the controller's own change says
// "state": "unreachable" (with "reason") or "reachable" instead.
QJsonObject Event_Object(const Alarm_Event& Event, bool Named);

// One line: compact, UTF-8.
std::string Json_Text(const QJsonObject& Object);
