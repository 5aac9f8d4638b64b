#pragma once

#include "Known_Keys.h"
#include "File_Exposure.h"
#include "Register_Words.h"

#include <QSerialPort>
#include <QString>

#include <optional>
#include <vector>

enum class Register_Type { Holding, Input };

// Where a controller holds its alarm words and how to reach it, as a site's controller file
// gives it: Modbus TCP where Host is set, Modbus RTU on Serial_Port otherwise.
struct Controller_Settings {
    QString Name = QStringLiteral("controller");   // as outputs, the history and the broker say it
    QString Header = QStringLiteral("Controller"); // its section, for messages
    QString Host;
    int Port = 502;
    QString Serial_Port;
    int Baud = 19200;
    QSerialPort::Parity Parity = QSerialPort::EvenParity;
    QSerialPort::StopBits Stop_Bits = QSerialPort::OneStop;
    int Unit = 1;
    int Alarm_Register = 0;
    int Alarm_E_Register = 0;
    Register_Type Registers = Register_Type::Holding;
    Word_Order Order = Word_Order::High_First;
    int Poll_Ms = 1000;
    int Timeout_Ms = 1000;

    bool Is_Tcp() const { return !Host.isEmpty(); }
    // "HOST:PORT (unit U)", with the serial port in place of HOST:PORT for RTU.
    QString Place() const;
};

// A controller file read: every controller's settings and what belongs to the whole watch, or
// one message naming the file, the section and the key at fault.
struct Controller_File {
    std::vector<Controller_Settings> Controllers; // in the file's order
    // The alarm history a watch keeps: "" where the file names none (History=, taken relative
    // to the controller file's folder), and how many days of it are kept. From [Watch], or
    // from the lone [Controller] where files have always had them.
    QString History_File;
    int History_Days = 400;
    QString Error;
    // What no part of the program reads, told as warnings: the rest of the file works. Found
    // in a file refused too, where a mistyped key is often why.
    std::vector<Unread_Line> Unread;
    // The file, or a folder on its way, that every user may change (Settings_Exposure).
    std::optional<File_Exposure> Exposed;

    bool Ok() const { return Error.isEmpty(); }
    // No section configures a controller: a commented sample, a file with [MQTT] only.
    bool Configures_Nothing() const { return Ok() && Controllers.empty(); }
};
// Others: the sections that other parts of the program read from the same file ([MQTT]),
// whose keys are not told as unread.
Controller_File Read_Controller_File(const QString& Path, const std::vector<Known_Section>& Others);

// The keys of [Controller] and [Controller.NAME], the lone section's history keys among them.
Known_Section Controller_Known_Section();

// What is said of a file that configures nothing.
QString Nothing_Configured_Text(const QString& Path);

// Several controllers on one serial line share its connection: the key that tells the line,
// the same for every spelling of one port that can be told apart.
QString Serial_Line_Key(const QString& Serial_Port);

// What a technician is told when a read fails.
QString Read_Failure_Text(const Controller_Settings& Settings, const QString& Reason);
