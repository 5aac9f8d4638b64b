#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// A WHEN of --since and --until, as UTC milliseconds: an ISO 8601 local date (2026-12-16,
// its midnight) or date and time (2026-12-16T02:00, seconds optional), or a span back from
// Now: a whole number and s, m, h or d (30m, 12h, 7d). nullopt where it is none of these.
std::optional<std::int64_t> Parse_When(const QString& Text, const QDateTime& Now);
