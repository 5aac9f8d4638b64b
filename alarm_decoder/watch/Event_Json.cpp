#include "Event_Json.h"

#include "Alarm_Flags.h"
#include "Event_Time.h"

#include <QJsonDocument>

QString Time_Text(std::int64_t Utc_Ms, int Offset_S) {
    return QString::fromStdString(Event_Time_Text(Utc_Ms, Offset_S));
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
        Object.insert("flag", QString::fromStdString(Flag_Name(Event.Flag)));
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
