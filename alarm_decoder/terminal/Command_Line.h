#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What alarm_decode was asked to do.
struct Decode_Options {
    enum class Mode { Help, Version, Numbers, Standard_Input, Controller };
    Mode Run = Mode::Help;
    QString Alarm;
    QString Alarm_E;
    QString Help_File; // "" for the help file of the current folder
    QString Controller_File;
    bool Watch = false;
    bool Words = false; // with Watch: the words themselves too, whenever they change
    bool Json = false;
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
