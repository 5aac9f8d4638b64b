/*
 * Turns flags, moments and durations into the texts that the history's table, sentences and CSV
 * lines share, with durations told more coarsely the longer they are.
 */
#include "History_Text.h"

#include "Event_Time.h"
#include "History_Event.h"

#include <QDateTime>

QString Flag_Label(int Flag) { return QString::fromStdString(Flag_Name(Flag)); }

QString Stored_Time_Text(std::int64_t Utc_Ms, int Offset_S) {
    return QString::fromStdString(Event_Time_Text(Utc_Ms, Offset_S));
}

QString Local_Time_Text(std::int64_t Utc_Ms) {
    return QDateTime::fromMSecsSinceEpoch(Utc_Ms).toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString Duration_Text(std::int64_t Ms) {
    const auto Two = [](std::int64_t Value) {
        return QStringLiteral("%1").arg(Value, 2, 10, QLatin1Char('0'));
    };
    if (Ms < 10'000)
        return QStringLiteral("%1 s").arg(static_cast<double>(Ms) / 1000.0, 0, 'f', 3);
    if (Ms < 60'000)
        return QStringLiteral("%1 s").arg(static_cast<double>(Ms) / 1000.0, 0, 'f', 1);
    // From here on whole units are cut off, not rounded: 303999 ms gives S = 303, thus "5 min 03
    // s", and the last 999 ms are dropped.
    const std::int64_t S = Ms / 1000;
    if (S < 3600)
        return QStringLiteral("%1 min %2 s").arg(S / 60).arg(Two(S % 60));
    if (S < 86400)
        return QStringLiteral("%1 h %2 min").arg(S / 3600).arg(Two(S / 60 % 60));
    return QStringLiteral("%1 d %2 h").arg(S / 86400).arg(Two(S / 3600 % 24));
}
