#include "Decode_Output.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
QString From_Utf8(const std::string& Text) { return QString::fromStdString(Text); }
} // namespace

std::vector<std::string> Decode_Output::Decode_Lines(const Decoded_Pair& Pair) const {
    if (Json_) {
        QJsonArray Active;
        for (const Active_Flag& Flag : Pair.Active)
            Active.append(
                QJsonObject{{"flag", From_Utf8(Flag.Name)}, {"meaning", From_Utf8(Flag.Meaning)}});
        return {Json_Text({{"alarm", qint64{Pair.Alarm}},
                           {"alarm_e", qint64{Pair.Alarm_E}},
                           {"alarm_bits", From_Utf8(Pair.Alarm_Bits)},
                           {"alarm_e_bits", From_Utf8(Pair.Alarm_E_Bits)},
                           {"active", Active}})};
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
        return Json_Text(Event_Object(Event, false));
    const QString Time = Time_Text(Event.Utc_Ms, Event.Offset_S);
    const QString Text = From_Utf8(Event.Text);
    switch (Event.What) {
    case Alarm_Event::Kind::Raised:
    case Alarm_Event::Kind::Cleared: {
        QString Line = Time + u' ' + QString::fromStdString(Error_Decoder::Flag_Name(Event.Flag)) +
                       u' ' + QString::fromLatin1(Kind_Word(Event.What));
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

std::string Decode_Output::Words_Line(std::int64_t Utc_Ms, int Offset_S, std::uint32_t Alarm,
                                      std::uint32_t Alarm_E) const {
    const QString Time = Time_Text(Utc_Ms, Offset_S);
    if (Json_)
        return Json_Text({{"time", Time}, {"alarm", qint64{Alarm}}, {"alarm_e", qint64{Alarm_E}}});
    return QStringLiteral("%1 words %2 %3").arg(Time).arg(Alarm).arg(Alarm_E).toStdString();
}
