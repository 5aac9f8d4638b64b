/*
 * Turns one line of JSON back into an event, a pair of alarm words or a fault. Read_Watch_Line
 * checks the JSON and the time first, then lets the alarm keys choose between words and event;
 * Read_Event tells a flag's change from the controller's own by the "flag" key. The first check
 * that fails decides the fault, so changing the order of the checks changes what is reported. Keys
 * that are not looked up do not make a line fail.
 */
#include "Watch_Line.h"

#include "Alarm_Flags.h"
#include "Event_Time.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace {
const QString Time_Key = QStringLiteral("time");
const QString Controller_Key = QStringLiteral("controller");
const QString Flag_Key = QStringLiteral("flag");
const QString State_Key = QStringLiteral("state");
const QString Meaning_Key = QStringLiteral("meaning");
const QString Reason_Key = QStringLiteral("reason");

// JSON numbers arrive as doubles, which hold every 32-bit whole number exactly. 5 passes; -1, 5.5,
// 4294967296, the text "5" and a missing key do not. The range is checked before the cast, which
// is undefined for a double that does not fit.
std::optional<std::uint32_t> Word_Of(const QJsonValue& Value) {
    if (!Value.isDouble())
        return std::nullopt;
    const double Number = Value.toDouble();
    if (!(Number >= 0 && Number <= 4294967295.0) || std::floor(Number) != Number)
        return std::nullopt;
    return static_cast<std::uint32_t>(Number);
}

std::optional<Alarm_Event::Kind> Kind_Of(const QJsonValue& Value) {
    return Value.isString() ? Kind_From_Word(Value.toString().toUtf8().constData()) : std::nullopt;
}

bool Is_Flag_Kind(Alarm_Event::Kind What) {
    return What == Alarm_Event::Kind::Raised || What == Alarm_Event::Kind::Cleared;
}

// The flag's change, or the controller's own: the text ("meaning", "reason") where it has one.
std::optional<Line_Fault> Read_Event(const QJsonObject& Object, Alarm_Event& Event) {
    // A missing key gives an undefined value, but "flag": null gives a null one: that line still
    // counts as a flag's and ends as Bad_Flag.
    const QJsonValue Flag = Object.value(Flag_Key);
    const QJsonValue State = Object.value(State_Key);
    const QJsonValue Controller = Object.value(Controller_Key);
    // A flag's line names its controller with "controller"; the controller's own line carries
    // its state there unnamed, and in "state" named.
    const bool Flag_Line = !Flag.isUndefined();
    const bool Named = Flag_Line ? !Controller.isUndefined() : !State.isUndefined();
    // {"controller": "reachable"} has its kind read from "controller"; {"controller": "North",
    // "state": "reachable"} has it read from "state", and North is the name.
    const auto What = Kind_Of(Flag_Line || Named ? State : Controller);
    if (Flag_Line) {
        const auto Number =
            Flag.isString() ? Flag_From_Name(Flag.toString().toStdString()) : std::nullopt;
        if (!Number)
            return Line_Fault::Bad_Flag;
        if (!What || !Is_Flag_Kind(*What))
            return Line_Fault::Bad_State;
        // Event may be partly filled when a later check fails; the caller then returns the fault
        // alone.
        Event.Flag = *Number;
    } else if (!What || Is_Flag_Kind(*What)) {
        // The fault names the key the kind was read from.
        return Named ? Line_Fault::Bad_State : Line_Fault::Bad_Controller;
    }
    Event.What = *What;
    if (Named) {
        if (!Controller.isString())
            return Line_Fault::Bad_Controller;
        Event.Controller = Controller.toString().toStdString();
    }
    // A controller found again has no text, so the empty key skips the check and a "reason" on
    // such a line is not looked at.
    const QString Text_Key = Flag_Line                                 ? Meaning_Key
                             : *What == Alarm_Event::Kind::Unreachable ? Reason_Key
                                                                       : QString();
    if (!Text_Key.isEmpty()) {
        const QJsonValue Text = Object.value(Text_Key);
        if (!Text.isString())
            return Line_Fault::Bad_Text;
        Event.Text = Text.toString().toStdString();
    }
    return std::nullopt;
}
} // namespace

const char* Fault_Text(Line_Fault Fault) {
    switch (Fault) {
    case Line_Fault::Not_Json:
        return "not a JSON object";
    case Line_Fault::Bad_Time:
        return "no time as a watch writes it";
    case Line_Fault::Bad_Controller:
        return "no controller as a watch names it";
    case Line_Fault::Bad_Flag:
        return "no flag from E001 to E064";
    case Line_Fault::Bad_State:
        return "no state a watch reports";
    case Line_Fault::Bad_Text:
        return "no meaning or reason as text";
    case Line_Fault::Bad_Words:
        return "no alarm words of 32 bits";
    case Line_Fault::Unknown:
        return "nothing a watch prints";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers that
    // check enum switches can point out an enumerator left out above.
    return "nothing a watch prints";
}

std::optional<Alarm_Words> Words_Of(const QJsonObject& Line) {
    const auto Alarm = Word_Of(Line.value(QStringLiteral("alarm")));
    const auto Alarm_E = Word_Of(Line.value(QStringLiteral("alarm_e")));
    if (!Alarm || !Alarm_E)
        return std::nullopt;
    return Alarm_Words{*Alarm, *Alarm_E};
}

Watch_Line Read_Watch_Line(QByteArrayView Line) {
    QJsonParseError Error{};
    const QJsonDocument Document = QJsonDocument::fromJson(Line.toByteArray(), &Error);
    // An array is valid JSON too, but has no keys to read.
    if (Error.error != QJsonParseError::NoError || !Document.isObject())
        return Line_Fault::Not_Json;
    const QJsonObject Object = Document.object();
    const QJsonValue Time = Object.value(Time_Key);
    const auto Moment =
        Time.isString() ? Event_Time_From_Text(Time.toString().toStdString()) : std::nullopt;
    if (!Moment)
        return Line_Fault::Bad_Time;

    // One of the two keys is enough to make it a line of words, so a line with its other half
    // missing is reported as Bad_Words, not read as an event.
    const bool Has_Words =
        Object.contains(QStringLiteral("alarm")) || Object.contains(QStringLiteral("alarm_e"));
    if (Has_Words) {
        const auto Words = Words_Of(Object);
        if (!Words)
            return Line_Fault::Bad_Words;
        Watch_Words Read{{}, Moment->Utc_Ms, Moment->Offset_S, *Words};
        // The name is optional here: without the key it stays empty, but a value that is not text
        // is a fault.
        if (Object.contains(Controller_Key)) {
            const QJsonValue Controller = Object.value(Controller_Key);
            if (!Controller.isString())
                return Line_Fault::Bad_Controller;
            Read.Controller = Controller.toString().toStdString();
        }
        return Read;
    }
    if (!Object.contains(Flag_Key) && !Object.contains(State_Key) &&
        !Object.contains(Controller_Key))
        return Line_Fault::Unknown;
    Alarm_Event Event;
    Event.Utc_Ms = Moment->Utc_Ms;
    Event.Offset_S = Moment->Offset_S;
    if (const auto Fault = Read_Event(Object, Event))
        return *Fault;
    return Event;
}
