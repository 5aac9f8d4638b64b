#include "Decode_Output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
std::string Json_Text(const QJsonObject& Object) {
    return QJsonDocument(Object).toJson(QJsonDocument::Compact).toStdString();
}

QString From_Utf8(const std::string& Text) { return QString::fromStdString(Text); }
} // namespace

QString Local_Time_Text(const QDateTime& When) {
    const QDateTime Local = When.toLocalTime();
    const int Offset_Minutes = Local.offsetFromUtc() / 60;
    const int Minutes = std::abs(Offset_Minutes);
    return Local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(QChar(Offset_Minutes < 0 ? u'-' : u'+'))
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

std::string Decode_Output::Flag_Line(const QDateTime& When, const std::string& Flag, bool Raised,
                                     const std::string& Meaning) const {
    const QString Time = Local_Time_Text(When);
    const QString State = Raised ? QStringLiteral("raised") : QStringLiteral("cleared");
    if (Json_)
        return Json_Text({{"time", Time},
                          {"flag", From_Utf8(Flag)},
                          {"state", State},
                          {"meaning", From_Utf8(Meaning)}});
    std::string Line = (Time + u' ').toStdString() + Flag + ' ' + State.toStdString();
    if (!Meaning.empty())
        Line += '\t' + Meaning;
    return Line;
}

std::string Decode_Output::Controller_Line(const QDateTime& When, bool Reachable,
                                           const QString& Reason) const {
    const QString Time = Local_Time_Text(When);
    if (Json_) {
        QJsonObject Object{{"time", Time},
                           {"controller", Reachable ? QStringLiteral("reachable")
                                                    : QStringLiteral("unreachable")}};
        if (!Reachable)
            Object.insert(QStringLiteral("reason"), Reason);
        return Json_Text(Object);
    }
    return (Time + (Reachable ? QStringLiteral(" controller reachable")
                              : QStringLiteral(" controller unreachable: ") + Reason))
        .toStdString();
}

std::string Decode_Output::Words_Line(const QDateTime& When, std::uint32_t Alarm,
                                      std::uint32_t Alarm_E) const {
    const QString Time = Local_Time_Text(When);
    if (Json_)
        return Json_Text({{"time", Time}, {"alarm", qint64{Alarm}}, {"alarm_e", qint64{Alarm_E}}});
    return QStringLiteral("%1 words %2 %3").arg(Time).arg(Alarm).arg(Alarm_E).toStdString();
}
