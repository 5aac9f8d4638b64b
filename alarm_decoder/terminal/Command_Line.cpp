#include "Command_Line.h"

namespace {
const QString Try_Help = QStringLiteral("\nTry 'alarm_decode --help' for more information.");

Parsed_Command_Line Refuse(const QString& What) { return {std::nullopt, What + Try_Help}; }
} // namespace

Parsed_Command_Line Parse_Command_Line(const QStringList& Arguments) {
    Decode_Options Options;
    QStringList Operands;
    bool Help = false;
    bool Version = false;
    bool Options_Ended = false;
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
        if (Name == QStringLiteral("--help-file") || Name == QStringLiteral("--controller")) {
            QString Value;
            if (Equals >= 0)
                Value = Argument.mid(Equals + 1);
            else if (Index + 1 < Arguments.size())
                Value = Arguments[++Index];
            else
                return Refuse(QStringLiteral("option '%1' needs a file name").arg(Name));
            (Name == QStringLiteral("--help-file") ? Options.Help_File : Options.Controller_File) =
                Value;
            if (Value.isEmpty())
                return Refuse(QStringLiteral("option '%1' needs a file name").arg(Name));
            continue;
        }
        bool* Flag = Argument == QStringLiteral("--watch")     ? &Options.Watch
                     : Argument == QStringLiteral("--words")   ? &Options.Words
                     : Argument == QStringLiteral("--json")    ? &Options.Json
                     : Argument == QStringLiteral("--help")    ? &Help
                     : Argument == QStringLiteral("--version") ? &Version
                                                               : nullptr;
        if (Flag == nullptr)
            return Refuse(QStringLiteral("unrecognized option '%1'").arg(Argument));
        *Flag = true;
    }

    if (Help || Version) {
        Options.Run = Help ? Decode_Options::Mode::Help : Decode_Options::Mode::Version;
        return {Options, QString()};
    }
    if (Options.Words && !Options.Watch)
        return Refuse(QStringLiteral("--words needs --watch"));
    if (!Options.Controller_File.isEmpty()) {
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
        "  or:  alarm_decode [OPTION]... --controller FILE [--watch]\n"
        "Decode the alarm word and the extended alarm word into the 64 alarm flags\n"
        "E001 to E064, as the Alarm Decoder window does.\n"
        "\n"
        "With ALARM and ALARM_E, decode these two decimal numbers. With '-', decode one\n"
        "pair a line from standard input (blanks, tabs or a comma between them).\n"
        "\n"
        "  --controller FILE  read both words from the controller that FILE (a\n"
        "                       Controller.ini) names, over Modbus TCP or RTU\n"
        "  --watch            with --controller: read every Poll_Ms until interrupted,\n"
        "                       printing each flag raised or cleared with its time\n"
        "  --words            with --watch: also print both words, after the first read\n"
        "                       and after each read that changed them\n"
        "  --help-file FILE   take the flags' meanings from FILE (default: HelpStr_01.txt\n"
        "                       in the current folder, where there is one)\n"
        "  --json             print JSON, one object a line\n"
        "  --help             display this help and exit\n"
        "  --version          output version information and exit\n"
        "\n"
        "Exit status: 0 if all went well, 1 if input or a file was refused, 2 if the\n"
        "controller could not be read.\n"
        "See alarm_decode(1) for Controller.ini and the output formats.\n");
}

QString Version_Text() {
    return QStringLiteral("alarm_decode (Alarm Decoder) " ALARM_DECODER_VERSION "\n"
                          "Copyright (c) 2026 The Alarm Decoder developers\n"
                          "License MIT: <https://opensource.org/licenses/MIT>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n");
}
