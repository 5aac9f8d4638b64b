#include "Event_Json.h"

#include "Error_Code.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimeZone>

#include <cstdlib>

QString Time_Text(std::int64_t Utc_Ms, int Offset_S) {
    // The offset is the one stored with the time, not today's: --events prints a line as the
    // watch printed it.
    const QDateTime Shown =
        QDateTime::fromMSecsSinceEpoch(Utc_Ms + std::int64_t{Offset_S} * 1000, QTimeZone::utc());
    const int Minutes = std::abs(Offset_S) / 60;
    return Shown.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(QChar(Offset_S < 0 ? u'-' : u'+'))
               .arg(Minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(Minutes % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject Event_Object(const Alarm_Event& Event, bool Named) {
    QJsonObject Object{{"time", Time_Text(Event.Utc_Ms, Event.Offset_S)}};
    if (Named)
        Object.insert("controller", QString::fromStdString(Event.Controller));
    const QString Word = QString::fromLatin1(Kind_Word(Event.What));
    const QString Text = QString::fromStdString(Event.Text);
    switch (Event.What) {
    case Alarm_Event::Kind::Raised:
    case Alarm_Event::Kind::Cleared:
        Object.insert("flag", QString::fromStdString(Error_Decoder::Flag_Name(Event.Flag)));
        Object.insert("state", Word);
        Object.insert("meaning", Text);
        break;
    case Alarm_Event::Kind::Unreachable:
    case Alarm_Event::Kind::Reachable:
        // Unnamed, the "controller" key has always carried the controller's state.
        Object.insert(Named ? "state" : "controller", Word);
        if (Event.What == Alarm_Event::Kind::Unreachable)
            Object.insert("reason", Text);
        break;
    }
    return Object;
}

std::string Json_Text(const QJsonObject& Object) {
    return QJsonDocument(Object).toJson(QJsonDocument::Compact).toStdString();
}
