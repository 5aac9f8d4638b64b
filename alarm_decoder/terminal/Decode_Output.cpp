#include "Decode_Output.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {
std::string Json_Text(const QJsonObject& Object) {
    return QJsonDocument(Object).toJson(QJsonDocument::Compact).toStdString();
}

QString From_Utf8(const std::string& Text) { return QString::fromStdString(Text); }
} // namespace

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
    const QString Time = Time_Text(Event.Utc_Ms, Event.Offset_S);
    const QString Text = From_Utf8(Event.Text);
    switch (Event.What) {
    case Alarm_Event::Kind::Raised:
    case Alarm_Event::Kind::Cleared: {
        const QString Flag = QString::fromStdString(Error_Decoder::Flag_Name(Event.Flag));
        const QString State = QString::fromLatin1(Kind_Word(Event.What));
        if (Json_)
            return Json_Text({{"time", Time}, {"flag", Flag}, {"state", State}, {"meaning", Text}});
        QString Line = Time + u' ' + Flag + u' ' + State;
        if (!Text.isEmpty())
            Line += u'\t' + Text;
        return Line.toStdString();
    }
    case Alarm_Event::Kind::Unreachable:
        if (Json_)
            return Json_Text(
                {{"time", Time}, {"controller", QStringLiteral("unreachable")}, {"reason", Text}});
        return (Time + QStringLiteral(" controller unreachable: ") + Text).toStdString();
    case Alarm_Event::Kind::Reachable:
        if (Json_)
            return Json_Text({{"time", Time}, {"controller", QStringLiteral("reachable")}});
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
