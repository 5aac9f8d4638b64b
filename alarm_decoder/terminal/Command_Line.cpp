#include "Command_Line.h"

#include "When_Text.h"

#include <QDateTime>

namespace {
const QString Try_Help = QStringLiteral("\nTry 'alarm_decode --help' for more information.");

Parsed_Command_Line Refuse(const QString& What) { return {std::nullopt, What + Try_Help}; }

// The command line's checks once every argument is read; "" where all is well.
QString Conflict(const Decode_Options& Options, const QStringList& Operands, bool Events,
                 bool Report) {
    const bool History_Read = Events || Report;
    if (Events && Report)
        return QStringLiteral("--events and --report are asked for one at a time");
    if (History_Read && Options.Watch)
        return QStringLiteral("--%1 is not taken with --watch").arg(Events ? "events" : "report");
    if (History_Read && !Operands.isEmpty())
        return QStringLiteral("no numbers are taken with --%1").arg(Events ? "events" : "report");
    if (Options.Words && !Options.Watch)
        return QStringLiteral("--words needs --watch");
    if (Options.Csv && !History_Read)
        return QStringLiteral("--csv needs --events or --report");
    if (Options.Csv && Options.Json)
        return QStringLiteral("--csv and --json are asked for one at a time");
    if ((Options.Since_Ms || Options.Until_Ms) && !History_Read)
        return QStringLiteral("--since and --until need --events or --report");
    if (Options.No_History && !Options.Watch)
        return QStringLiteral("--no-history needs --watch");
    if (Options.No_Broker && !Options.Watch)
        return QStringLiteral("--no-broker needs --watch");
    if (Options.Service && !Options.Watch)
        return QStringLiteral("--service needs --watch");
    if (Options.No_History && !Options.History_File.isEmpty())
        return QStringLiteral("--history and --no-history are asked for one at a time");
    if (!Options.Only.isEmpty() && Options.Controller_File.isEmpty() && !History_Read)
        return QStringLiteral("--only needs --controller FILE, --events or --report");
    if (Options.Quiet && !Options.Watch && !History_Read)
        return QStringLiteral("--quiet needs --watch, --events or --report");
    if (!Options.History_File.isEmpty() && !Options.Watch && !History_Read)
        return QStringLiteral("--history needs --watch, --events or --report");
    return {};
}
} // namespace

Parsed_Command_Line Parse_Command_Line(const QStringList& Arguments) {
    Decode_Options Options;
    QStringList Operands;
    bool Help = false;
    bool Version = false;
    bool Events = false;
    bool Report = false;
    bool Options_Ended = false;
    QString Check_File;
    qsizetype Check_Arguments = 0; // "--check FILE" is two, "--check=FILE" one
    const QDateTime Now = QDateTime::currentDateTime();
    for (qsizetype Index = 0; Index < Arguments.size(); ++Index) {
        const QString& Argument = Arguments[Index];
        if (Options_Ended || !Argument.startsWith(QStringLiteral("--"))) {
            Operands.append(Argument);
            continue;
        }
        if (Argument == QStringLiteral("--")) {
            Options_Ended = true;
            continue;
        }
        const qsizetype Equals = Argument.indexOf(u'=');
        const QString Name = Argument.left(Equals);
        QString Only;
        QString* File = Name == QStringLiteral("--help-file")    ? &Options.Help_File
                        : Name == QStringLiteral("--controller") ? &Options.Controller_File
                        : Name == QStringLiteral("--history")    ? &Options.History_File
                        : Name == QStringLiteral("--only")       ? &Only
                        : Name == QStringLiteral("--check")      ? &Check_File
                                                                 : nullptr;
        std::optional<std::int64_t>* When = Name == QStringLiteral("--since")   ? &Options.Since_Ms
                                            : Name == QStringLiteral("--until") ? &Options.Until_Ms
                                                                                : nullptr;
        if (File != nullptr || When != nullptr) {
            const QString Needed = File == &Only     ? QStringLiteral("controller names")
                                   : File != nullptr ? QStringLiteral("a file name")
                                                     : QStringLiteral("a time");
            QString Value;
            if (Equals >= 0)
                Value = Argument.mid(Equals + 1);
            else if (Index + 1 < Arguments.size())
                Value = Arguments[++Index];
            if (Value.isEmpty())
                return Refuse(QStringLiteral("option '%1' needs %2").arg(Name, Needed));
            if (File == &Only) {
                for (const QString& Controller : Value.split(u','))
                    if (Controller.trimmed().isEmpty())
                        return Refuse(QStringLiteral("--only: '%1' holds an empty name; write "
                                                     "NAME[,NAME]...")
                                          .arg(Value));
                    else if (!Options.Only.contains(Controller.trimmed(), Qt::CaseInsensitive))
                        Options.Only.append(Controller.trimmed());
                continue;
            }
            if (File != nullptr) {
                *File = Value;
                if (File == &Check_File)
                    Check_Arguments = Equals >= 0 ? 1 : 2;
                continue;
            }
            *When = Parse_When(Value, Now);
            if (!*When)
                return Refuse(QStringLiteral("%1: '%2' is not a date (2026-12-16), a date and "
                                             "time (2026-12-16T02:00) or a span back from now "
                                             "(30m, 12h, 7d)")
                                  .arg(Name, Value));
            continue;
        }
        bool* Flag = Argument == QStringLiteral("--watch")        ? &Options.Watch
                     : Argument == QStringLiteral("--words")      ? &Options.Words
                     : Argument == QStringLiteral("--json")       ? &Options.Json
                     : Argument == QStringLiteral("--csv")        ? &Options.Csv
                     : Argument == QStringLiteral("--quiet")      ? &Options.Quiet
                     : Argument == QStringLiteral("--events")     ? &Events
                     : Argument == QStringLiteral("--report")     ? &Report
                     : Argument == QStringLiteral("--no-history") ? &Options.No_History
                     : Argument == QStringLiteral("--no-broker")  ? &Options.No_Broker
                     : Argument == QStringLiteral("--service")    ? &Options.Service
                     : Argument == QStringLiteral("--help")       ? &Help
                     : Argument == QStringLiteral("--version")    ? &Version
                                                                  : nullptr;
        if (Flag == nullptr)
            return Refuse(QStringLiteral("unrecognized option '%1'").arg(Argument));
        *Flag = true;
    }

    if (Help || Version) {
        Options.Run = Help ? Decode_Options::Mode::Help : Decode_Options::Mode::Version;
        return {Options, QString()};
    }
    if (!Check_File.isEmpty()) {
        if (Arguments.size() > Check_Arguments)
            return Refuse(QStringLiteral("--check FILE is taken alone"));
        Options.Run = Decode_Options::Mode::Check;
        Options.Controller_File = Check_File;
        return {Options, QString()};
    }
    if (const QString Wrong = Conflict(Options, Operands, Events, Report); !Wrong.isEmpty())
        return Refuse(Wrong);
    if (Events || Report) {
        Options.Run = Events ? Decode_Options::Mode::Events : Decode_Options::Mode::Report;
    } else if (!Options.Controller_File.isEmpty()) {
        if (!Operands.isEmpty())
            return Refuse(QStringLiteral("no numbers are taken with --controller"));
        Options.Run = Decode_Options::Mode::Controller;
    } else if (Options.Watch) {
        return Refuse(QStringLiteral("--watch needs --controller FILE"));
    } else if (Operands == QStringList{QStringLiteral("-")}) {
        Options.Run = Decode_Options::Mode::Standard_Input;
    } else if (Operands.size() == 2) {
        Options.Run = Decode_Options::Mode::Numbers;
        Options.Alarm = Operands[0];
        Options.Alarm_E = Operands[1];
    } else {
        return Refuse(Operands.isEmpty() ? QStringLiteral("missing the two alarm words")
                                         : QStringLiteral("expected two alarm words or '-'"));
    }
    return {Options, QString()};
}

QString Usage_Text() {
    return QStringLiteral(
        "Usage: alarm_decode [OPTION]... ALARM ALARM_E\n"
        "  or:  alarm_decode [OPTION]... -\n"
        "  or:  alarm_decode [OPTION]... --controller FILE [--only NAME,...] [--watch]\n"
        "  or:  alarm_decode [OPTION]... --events|--report [--controller FILE]\n"
        "                      [--only NAME,...] [--since WHEN] [--until WHEN]\n"
        "  or:  alarm_decode --check FILE\n"
        "Decode the alarm word and the extended alarm word into the 64 alarm flags\n"
        "E001 to E064, as the Alarm Decoder window does.\n"
        "\n"
        "With ALARM and ALARM_E, decode these two decimal numbers. With '-', decode one\n"
        "pair a line from standard input (blanks, tabs or a comma between them).\n"
        "\n"
        "  --controller FILE  read both words from each controller that FILE (a\n"
        "                       Controller.ini) names, over Modbus TCP or RTU\n"
        "  --only NAME,...    with --controller: only the controllers of these names;\n"
        "                       with --events or --report: only their events\n"
        "  --check FILE       check the controller file FILE as a watch or the service\n"
        "                       would take it, asking no controller or broker anything;\n"
        "                       a last line says whether it is fine\n"
        "  --watch            with --controller: read every Poll_Ms until interrupted,\n"
        "                       printing each flag raised or cleared with its time,\n"
        "                       keeping it in the alarm history and publishing it to\n"
        "                       the MQTT broker of the controller file's [MQTT] section\n"
        "  --words            with --watch: also print both words, after the first read\n"
        "                       and after each read that changed them\n"
        "  --history FILE     the alarm history where the controller file names none\n"
        "                       (History=); else history.sqlite in the user's data folder\n"
        "  --no-history       with --watch: keep no history\n"
        "  --quiet            with --watch: leave out the line per controller at its\n"
        "                       first read and the broker's first connection; with\n"
        "                       --events or --report: the line naming the history read;\n"
        "                       warnings and faults are still printed\n"
        "  --no-broker        with --watch: publish nothing to the MQTT broker that\n"
        "                       [MQTT] of the controller file names\n"
        "  --service          with --watch: run as the service that Windows' service\n"
        "                       manager starts, with the lines in daily log files in\n"
        "                       Logs beside the controller file (kept 30 days)\n"
        "  --events           print the history's events as the watch printed them;\n"
        "                       with --controller FILE, of the history FILE's watch keeps\n"
        "  --report           print each flag raised or active in the period: how often,\n"
        "                       how long, whether it chattered or is still active\n"
        "  --since WHEN       with --events or --report: from WHEN, a local date\n"
        "                       (2026-12-16), date and time (2026-12-16T02:00) or a span\n"
        "                       back from now (30m, 12h, 7d)\n"
        "  --until WHEN       with --events or --report: up to WHEN\n"
        "  --csv              with --events: CSV (time,controller,flag,state,meaning);\n"
        "                       with --report: CSV of the report's columns\n"
        "  --help-file FILE   take the flags' meanings from FILE (default: HelpStr_01.txt\n"
        "                       in the current folder, where there is one)\n"
        "  --json             print JSON, one object a line\n"
        "  --help             display this help and exit\n"
        "  --version          output version information and exit\n"
        "\n"
        "Exit status: 0 if all went well, 1 if input or a file was refused, 2 if a\n"
        "controller could not be read, 78 if the controller file names no controller\n"
        "(every line of its sample commented out).\n"
        "See alarm_decode(1) for Controller.ini and the output formats.\n");
}

QString Version_Text() {
    return QStringLiteral("alarm_decode (Alarm Decoder) " ALARM_DECODER_VERSION "\n"
                          "Copyright (c) 2026 The Alarm Decoder developers\n"
                          "License MIT: <https://opensource.org/licenses/MIT>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n");
}
