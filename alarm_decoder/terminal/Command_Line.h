#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What alarm_decode was asked to do.
struct Decode_Options {
    enum class Mode { Help, Version, Numbers, Standard_Input, Controller, Events, Report, Check };
    Mode Run = Mode::Help;
    QString Alarm;
    QString Alarm_E;
    QString Help_File;       // "" for the help file of the current folder
    QString Controller_File; // --controller's, or --check's
    // The controllers by name (--only), "" each; empty for all. With Controller_File, of
    // those it names; with --events and --report, of those the history names.
    QStringList Only;
    bool Watch = false;
    bool Words = false; // with Watch: the words themselves too, whenever they change
    bool Json = false;
    bool Csv = false;
    // Leave out the lines for a person: what a watch starts to read, the broker connected,
    // which history --events and --report read. Warnings and faults are still told.
    bool Quiet = false;
    // The alarm history: "" for the controller file's History= or the user's data folder.
    QString History_File;
    bool No_History = false;
    // With Watch: publish nothing, whatever [MQTT] of the controller file says.
    bool No_Broker = false;
    // With Watch: run as the service Windows' service manager starts.
    bool Service = false;
    // The period of --events and --report, UTC milliseconds.
    std::optional<std::int64_t> Since_Ms;
    std::optional<std::int64_t> Until_Ms;
};

// The options, or a message saying what is wrong with the command line.
struct Parsed_Command_Line {
    std::optional<Decode_Options> Options;
    QString Error;
};

// Arguments without the program's name. GNU style: "--key value" or "--key=value", "--" ends
// the options. A lone "-" is standard input; "-5" is taken as a number, for the decoder to
// refuse as the window does.
Parsed_Command_Line Parse_Command_Line(const QStringList& Arguments);

QString Usage_Text();
QString Version_Text();
