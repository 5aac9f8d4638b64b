#include "When_Text.h"

#include <QRegularExpression>

std::optional<std::int64_t> Parse_When(const QString& Text, const QDateTime& Now) {
    static const QRegularExpression Span(QStringLiteral("^([0-9]{1,9})([smhd])$"));
    static const QRegularExpression Moment(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:T([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?$"));
    if (const QRegularExpressionMatch Match = Span.match(Text); Match.hasMatch()) {
        const std::int64_t Unit = Match.captured(2) == u's'   ? 1000
                                  : Match.captured(2) == u'm' ? 60000
                                  : Match.captured(2) == u'h' ? 3600000
                                                              : 86400000;
        return Now.toMSecsSinceEpoch() - Match.captured(1).toLongLong() * Unit;
    }
    const QRegularExpressionMatch Match = Moment.match(Text);
    if (!Match.hasMatch())
        return std::nullopt;
    const QDate Date(Match.captured(1).toInt(), Match.captured(2).toInt(),
                     Match.captured(3).toInt());
    const QTime Time = Match.capturedLength(4) == 0
                           ? QTime(0, 0)
                           : QTime(Match.captured(4).toInt(), Match.captured(5).toInt(),
                                   Match.capturedLength(6) == 0 ? 0 : Match.captured(6).toInt());
    if (!Date.isValid() || !Time.isValid())
        return std::nullopt;
    // Local time, as the watch's lines show it; a time a clock change skips counts from the
    // change.
    return QDateTime(Date, Time).toMSecsSinceEpoch();
}
