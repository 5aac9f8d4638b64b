/*
 * Turns the reads of a watch into broker messages: one for each event, and a state message that
 * sums up the controller. Read keeps a record per controller name and folds the events and words
 * into it before State_Payload builds the text, so the state already includes the events sent just
 * ahead of it.
 */
#include "Broker_Sink.h"

#include "Alarm_Flags.h"
#include "Event_Json.h"

#include <QJsonArray>
#include <QJsonValue>

void Broker_Sink::Read(const Watch_Read& Read) {
    Controller& Now = Controllers_[Read.Controller];
    // Made once a controller: a read with nothing to say allocates nothing here.
    if (Now.Event_Topic.empty()) {
        Now.Event_Topic = Prefix_ + '/' + Read.Controller + "/event";
        Now.State_Topic = Prefix_ + '/' + Read.Controller + "/state";
    }
    for (const Alarm_Event& Event : Read.Events) {
        Link_.Publish_Event(Now.Event_Topic, Json_Text(Event_Object(Event, true)));
        switch (Event.What) {
        case Alarm_Event::Kind::Raised:
            // Flags run from 1 to 64 and index the array directly, hence its 65 places.
            Now.Meanings[static_cast<std::size_t>(Event.Flag)] = Event.Text;
            break;
        // The old meaning may stay: State_Payload looks up the meanings of set bits only, and the
        // next Raised overwrites it.
        case Alarm_Event::Kind::Cleared:
            break;
        case Alarm_Event::Kind::Unreachable:
            Now.Reachable = false;
            Now.Reason = Event.Text;
            break;
        case Alarm_Event::Kind::Reachable:
            Now.Reachable = true;
            Now.Reason.clear();
            break;
        }
    }
    if (Read.Words)
        Now.Words = Read.Words;
    // Published is false only until a controller's first read, so that read sends a state even
    // without events.
    if (Now.Published && Read.Events.empty())
        return;
    Now.Published = true;
    Link_.Publish_State(Now.State_Topic, State_Payload(Read, Now));
}

std::string Broker_Sink::State_Payload(const Watch_Read& Read, const Controller& Now) const {
    // While the controller does not answer, the words and flags are those it last gave, or
    // null and none where it never answered.
    QJsonObject Object{{"time", Time_Text(Read.Utc_Ms, Read.Offset_S)},
                       {"controller", QString::fromStdString(Read.Controller)},
                       {"reachable", Now.Reachable}};
    if (!Now.Reachable)
        Object.insert("reason", QString::fromStdString(Now.Reason));
    QJsonArray Active;
    if (Now.Words) {
        // Widened to 64 signed bits, so a word with its top bit set does not come out negative.
        Object.insert("alarm", qint64{Now.Words->Alarm});
        Object.insert("alarm_e", qint64{Now.Words->Alarm_E});
        for (const int Flag : Active_Flags(Flag_Bits(*Now.Words)))
            Active.append(QJsonObject{
                {"flag", QString::fromStdString(Flag_Name(Flag))},
                {"meaning", QString::fromStdString(Now.Meanings[static_cast<std::size_t>(Flag)])}});
    } else {
        Object.insert("alarm", QJsonValue::Null);
        Object.insert("alarm_e", QJsonValue::Null);
    }
    Object.insert("active", Active);
    return Json_Text(Object);
}
