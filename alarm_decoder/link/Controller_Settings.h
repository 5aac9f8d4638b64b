#pragma once

#include "Register_Words.h"

#include <QSerialPort>
#include <QString>

#include <optional>

enum class Register_Type { Holding, Input };

// Where a controller holds its alarm words and how to reach it, as a site's controller file
// gives it: Modbus TCP where Host is set, Modbus RTU on Serial_Port otherwise.
struct Controller_Settings {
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
    // The alarm history a watch keeps: "" where the file names none (History=, taken relative
    // to the controller file's folder), and how many days of it are kept.
    QString History_File;
    int History_Days = 400;

    bool Is_Tcp() const { return !Host.isEmpty(); }
    // "HOST:PORT (unit U)", with the serial port in place of HOST:PORT for RTU.
    QString Place() const;
};

// A controller file read: its settings, or one message naming the file and the key at fault.
struct Controller_File {
    std::optional<Controller_Settings> Settings;
    QString Error;
};
Controller_File Read_Controller_File(const QString& Path);

// What a technician is told when a read fails.
QString Read_Failure_Text(const Controller_Settings& Settings, const QString& Reason);
