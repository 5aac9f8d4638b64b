#include "Decode_Output.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
QString From_Utf8(const std::string& Text) { return QString::fromStdString(Text); }
} // namespace

std::vector<std::string> Decode_Output::Decode_Lines(const Decoded_Pair& Pair,
                                                     const std::string& Controller) const {
    if (Json_) {
        QJsonArray Active;
        for (const Active_Flag& Flag : Pair.Active)
            Active.append(
                QJsonObject{{"flag", From_Utf8(Flag.Name)}, {"meaning", From_Utf8(Flag.Meaning)}});
        QJsonObject Object{{"alarm", qint64{Pair.Alarm}},
                           {"alarm_e", qint64{Pair.Alarm_E}},
                           {"alarm_bits", From_Utf8(Pair.Alarm_Bits)},
                           {"alarm_e_bits", From_Utf8(Pair.Alarm_E_Bits)},
                           {"active", Active}};
        if (Named_)
            Object.insert("controller", From_Utf8(Controller));
        return {Json_Text(Object)};
    }
    std::vector<std::string> Lines{"Alarm: " + Pair.Alarm_Bits, "Alarm E: " + Pair.Alarm_E_Bits};
    std::size_t Start = 0;
    while (Start < Pair.Flag_Text.size()) {
        const std::size_t End = std::min(Pair.Flag_Text.find('\n', Start), Pair.Flag_Text.size());
        Lines.push_back(Pair.Flag_Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Lines;
}

std::string Decode_Output::Event_Line(const Alarm_Event& Event) const {
    if (Json_)
        return Json_Text(Event_Object(Event, Named_));
    QString Time = Time_Text(Event.Utc_Ms, Event.Offset_S);
    if (Named_)
        Time += u' ' + From_Utf8(Event.Controller);
    const QString Text = From_Utf8(Event.Text);
    switch (Event.What) {
    case Alarm_Event::Kind::Raised:
    case Alarm_Event::Kind::Cleared: {
        QString Line = Time + u' ' + QString::fromStdString(Flag_Name(Event.Flag)) + u' ' +
                       QString::fromLatin1(Kind_Word(Event.What));
        if (!Text.isEmpty())
            Line += u'\t' + Text;
        return Line.toStdString();
    }
    case Alarm_Event::Kind::Unreachable:
        return (Time + QStringLiteral(" controller unreachable: ") + Text).toStdString();
    case Alarm_Event::Kind::Reachable:
        return (Time + QStringLiteral(" controller reachable")).toStdString();
    }
    return {};
}

std::string Decode_Output::Words_Line(const std::string& Controller, std::int64_t Utc_Ms,
                                      int Offset_S, std::uint32_t Alarm,
                                      std::uint32_t Alarm_E) const {
    const QString Time = Time_Text(Utc_Ms, Offset_S);
    if (Json_) {
        QJsonObject Object{{"time", Time}, {"alarm", qint64{Alarm}}, {"alarm_e", qint64{Alarm_E}}};
        if (Named_)
            Object.insert("controller", From_Utf8(Controller));
        return Json_Text(Object);
    }
    const QString Name = Named_ ? From_Utf8(Controller) + u' ' : QString();
    return QStringLiteral("%1 %2words %3 %4").arg(Time, Name).arg(Alarm).arg(Alarm_E).toStdString();
}
