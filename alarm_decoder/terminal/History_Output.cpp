#include "History_Output.h"

#include "Console.h"
#include "History_Event.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {
constexpr std::size_t Page = 1000;
constexpr int Flood_Raises = 10;

// A moment of the report's period, in this machine's local time as it was then.
QString Local_Text(std::int64_t Utc_Ms) {
    return Time_Text(Utc_Ms, QDateTime::fromMSecsSinceEpoch(Utc_Ms).offsetFromUtc());
}

// "yes", or "yes, at 07:02" where it rests on a read before the period's end; the date too
// where that read was on another day than the end.
std::string Still_Text(const Flag_Report& Line, std::int64_t Until_Ms) {
    if (!Line.Still_Active)
        return "no";
    if (!Line.Last_Read_Ms)
        return "yes";
    const QDateTime Read = QDateTime::fromMSecsSinceEpoch(*Line.Last_Read_Ms);
    const bool Same_Day = Read.date() == QDateTime::fromMSecsSinceEpoch(Until_Ms).date();
    return "yes, at " +
           Read.toString(Same_Day ? QStringLiteral("HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm"))
               .toStdString();
}

// A flag's line of the report, the same in every form that has columns: flag, controller,
// raised, active, longest, unknown, chattering, still active, meaning.
std::vector<std::string> Report_Cells(const Flag_Report& Line, std::int64_t Until_Ms) {
    return {Flag_Name(Line.Flag),
            Line.Controller,
            std::to_string(Line.Raised),
            Duration_Text(Line.Active_Ms),
            Duration_Text(Line.Longest_Ms),
            Duration_Text(Line.Unknown_Ms),
            Line.Chattering ? "yes" : "no",
            Still_Text(Line, Until_Ms),
            Line.Meaning};
}

std::string Padded(std::string Text, std::size_t Width, bool Right = false) {
    if (Text.size() < Width)
        Text.insert(Right ? 0 : Text.size(), Width - Text.size(), ' ');
    return Text;
}

void Print_Csv_Record(const std::vector<std::string>& Fields) {
    std::string Record;
    for (const std::string& Field : Fields) {
        if (!Record.empty())
            Record += ',';
        Record += Csv_Field(Field);
    }
    Write_Output_Text(Record + "\r\n");
}
} // namespace

std::string Duration_Text(std::int64_t Ms) {
    char Text[48];
    std::snprintf(Text, sizeof Text, "%lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(Ms / 3600000), static_cast<long long>(Ms / 60000 % 60),
                  static_cast<long long>(Ms / 1000 % 60), static_cast<long long>(Ms % 1000));
    return Text;
}

std::string Csv_Field(const std::string& Text) {
    if (Text.find_first_of(",\"\r\n") == std::string::npos)
        return Text;
    std::string Quoted = "\"";
    for (const char C : Text)
        Quoted += C == '"' ? std::string("\"\"") : std::string(1, C);
    return Quoted + '"';
}

namespace {
// Whether the period's events come from more than one controller: paged, and done at the
// second name.
bool Several_Controllers(const History_Query& Query, const History_Period& Period) {
    std::string First;
    for (std::int64_t After = 0;;) {
        const std::vector<History_Event> Events = Query.Events(Period, Page, After);
        for (const History_Event& Event : Events) {
            if (First.empty())
                First = Event.Controller;
            else if (Event.Controller != First)
                return true;
        }
        if (Events.size() < Page)
            return false;
        After = Events.back().Id;
    }
}
} // namespace

void Print_Events(const History_Query& Query, const History_Period& Period, Events_Form Form) {
    // The lines as the watch printed them: named where the history holds several controllers.
    const Decode_Output Output(Form == Events_Form::Json,
                               Form != Events_Form::Csv && Several_Controllers(Query, Period));
    if (Form == Events_Form::Csv)
        Print_Csv_Record({"time", "controller", "flag", "state", "meaning"});
    for (std::int64_t After = 0;;) {
        const std::vector<History_Event> Events = Query.Events(Period, Page, After);
        for (const History_Event& Event : Events) {
            if (Form != Events_Form::Csv)
                Write_Output_Line(Output.Event_Line(Event));
            else
                Print_Csv_Record({Time_Text(Event.Utc_Ms, Event.Offset_S).toStdString(),
                                  Event.Controller, Flag_Name(Event.Flag), Kind_Word(Event.What),
                                  Event.Text});
        }
        if (Events.size() < Page)
            return;
        After = Events.back().Id;
    }
}

void Print_Report(const History_Report& Report, Events_Form Form) {
    const QString From = Local_Text(Report.From_Ms);
    const QString To = Local_Text(Report.Until_Ms);
    if (Form == Events_Form::Csv) {
        Print_Csv_Record({"flag", "controller", "raised", "active", "longest", "unknown",
                          "chattering", "still_active", "meaning"});
        for (const Flag_Report& Line : Report.Flags)
            Print_Csv_Record(Report_Cells(Line, Report.Until_Ms));
        return;
    }
    if (Form == Events_Form::Json) {
        for (const Flag_Report& Line : Report.Flags)
            Write_Output_Line(Json_Text(
                {{"flag", QString::fromStdString(Flag_Name(Line.Flag))},
                 {"raised", Line.Raised},
                 {"active_ms", qint64{Line.Active_Ms}},
                 {"longest_ms", qint64{Line.Longest_Ms}},
                 {"unknown_ms", qint64{Line.Unknown_Ms}},
                 {"chattering", Line.Chattering},
                 {"still_active", Line.Still_Active},
                 {"last_read",
                  Line.Last_Read_Ms ? QJsonValue(Local_Text(*Line.Last_Read_Ms)) : QJsonValue()},
                 {"meaning", QString::fromStdString(Line.Meaning)}}));
        Write_Output_Line(Json_Text({{"from", From},
                                     {"to", To},
                                     {"events", qint64{Report.Events}},
                                     {"peak_10min", Report.Peak_10_Min}}));
        return;
    }
    // The controller's column only where the history names more than one.
    std::set<std::string> Controllers;
    for (const Flag_Report& Line : Report.Flags)
        Controllers.insert(Line.Controller);
    const bool Named = Controllers.size() > 1;
    std::size_t Name_Width = 10;
    for (const std::string& Name : Controllers)
        Name_Width = std::max(Name_Width, Name.size());
    // Report_Cells' columns: their widths, right-aligned where negative.
    const int Widths[] = {4, static_cast<int>(Name_Width), -6, -14, -14, -14, 10, 13, 0};
    const auto Row = [&](const std::vector<std::string>& Cells) {
        std::string Text;
        for (std::size_t Column = 0; Column < Cells.size(); ++Column) {
            if (Column == 1 && !Named)
                continue;
            if (Column == Cells.size() - 1 && Cells[Column].empty())
                break;
            const int Width = Widths[Column];
            Text += (Text.empty() ? "" : "  ") +
                    Padded(Cells[Column], static_cast<std::size_t>(std::abs(Width)), Width < 0);
        }
        while (!Text.empty() && Text.back() == ' ')
            Text.pop_back();
        Write_Output_Line(Text);
    };
    if (!Report.Flags.empty())
        Row({"FLAG", "CONTROLLER", "RAISED", "ACTIVE", "LONGEST", "UNKNOWN", "CHATTERING",
             "STILL ACTIVE", "MEANING"});
    for (const Flag_Report& Line : Report.Flags)
        Row(Report_Cells(Line, Report.Until_Ms));
    Write_Output_Line(QStringLiteral("%1 to %2: %3 events, at most %4 raised within 10 minutes%5")
                          .arg(From, To)
                          .arg(Report.Events)
                          .arg(Report.Peak_10_Min)
                          .arg(Report.Peak_10_Min > Flood_Raises
                                   ? QStringLiteral(" (an alarm flood)")
                                   : QString())
                          .toStdString());
}
