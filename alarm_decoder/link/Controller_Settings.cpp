#include "Controller_Settings.h"

#include "Controller_Sections.h"
#include "History_Location.h"
#include "Ini_Section.h"

#include <QFileInfo>
#include <QSettings>

#include <cstring>
#include <optional>

QString Controller_Settings::Place() const {
    if (!Is_Tcp())
        return QStringLiteral("%1 (unit %2)").arg(Serial_Port).arg(Unit);
    const QString Shown_Host = Host.contains(u':') ? u'[' + Host + u']' : Host;
    return QStringLiteral("%1:%2 (unit %3)").arg(Shown_Host).arg(Port).arg(Unit);
}

namespace {
void Read_Keys(Ini_Section& Ini, Controller_Settings& S) {
    S.Host = Ini.Text("Host");
    S.Serial_Port = Ini.Path_Text("Serial_Port");
    if (Ini.Has("Host") == Ini.Has("Serial_Port"))
        Ini.Fail("Host", Ini.Has("Host") ? QStringLiteral("and Serial_Port are both given: "
                                                          "one controller, one way to reach it")
                                         : QStringLiteral("or Serial_Port is missing"));
    if (S.Is_Tcp()) {
        S.Port = Ini.Number("Port", 1, 65535, 502);
        S.Unit = Ini.Number("Unit", 0, 255, 1);
    } else {
        S.Baud = Ini.Number("Baud", 1, 4000000, 19200);
        const QSerialPort::Parity Parities[] = {QSerialPort::EvenParity, QSerialPort::OddParity,
                                                QSerialPort::NoParity};
        S.Parity = Parities[Ini.Choice("Parity", {"even", "odd", "none"}, 0)];
        S.Stop_Bits =
            Ini.Number("Stop_Bits", 1, 2, 1) == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
        // 0 is everyone on a serial line, and no one answers it.
        S.Unit = Ini.Number("Unit", 1, 247, 1);
    }
    // Each word takes two registers, the last at most 65535.
    S.Alarm_Register = Ini.Number("Alarm_Register", 0, 65534, std::nullopt);
    S.Alarm_E_Register = Ini.Number("Alarm_E_Register", 0, 65534, std::nullopt);
    S.Registers = Ini.Choice("Register_Type", {"holding", "input"}, 0) == 0 ? Register_Type::Holding
                                                                            : Register_Type::Input;
    S.Order = Ini.Choice("Word_Order", {"high_first", "low_first"}, 0) == 0 ? Word_Order::High_First
                                                                            : Word_Order::Low_First;
    S.Poll_Ms = Ini.Number("Poll_Ms", 100, 86400000, 1000);
    S.Timeout_Ms = Ini.Number("Timeout_Ms", 10, 60000, 1000);
}

QString Parity_Text(QSerialPort::Parity Parity) {
    return Parity == QSerialPort::EvenParity  ? QStringLiteral("even")
           : Parity == QSerialPort::OddParity ? QStringLiteral("odd")
                                              : QStringLiteral("none");
}

// Controllers on one line talk at one speed and framing, each at a unit of its own.
QString Line_Conflict(const QString& Path, const Controller_Settings& Before,
                      const Controller_Settings& S) {
    const auto Differs = [&](const char* Key, const QString& Value, const QString& Other) {
        return QStringLiteral("%1: [%2] %3 is %4 where [%5] on the same serial line %6 has %7: "
                              "controllers on one line share its settings")
            .arg(Path, S.Header, QLatin1String(Key), Value, Before.Header, S.Serial_Port, Other);
    };
    if (S.Baud != Before.Baud)
        return Differs("Baud", QString::number(S.Baud), QString::number(Before.Baud));
    if (S.Parity != Before.Parity)
        return Differs("Parity", Parity_Text(S.Parity), Parity_Text(Before.Parity));
    if (S.Stop_Bits != Before.Stop_Bits)
        return Differs("Stop_Bits", QString::number(static_cast<int>(S.Stop_Bits)),
                       QString::number(static_cast<int>(Before.Stop_Bits)));
    if (S.Unit == Before.Unit)
        return QStringLiteral("%1: [%2] Unit %3 is that of [%4] on the same serial line %5: "
                              "each controller on a line answers to a unit of its own")
            .arg(Path, S.Header)
            .arg(S.Unit)
            .arg(Before.Header, S.Serial_Port);
    return {};
}
} // namespace

QString Serial_Line_Key(const QString& Serial_Port) {
    // One device under two names (a link in /dev/serial/by-id, COM3 and com3) is one line.
    const QString Device = QFileInfo(Serial_Port).canonicalFilePath();
    if (!Device.isEmpty())
        return Device;
    return Serial_Port.contains(u'/') ? Serial_Port : Serial_Port.toUpper();
}

QString Nothing_Configured_Text(const QString& Path) {
    return QStringLiteral("%1 names no controller yet: edit this file, uncomment [Controller] "
                          "and give your controller's address and registers, as its comments "
                          "tell")
        .arg(Path);
}

Controller_File Read_Controller_File(const QString& Path) {
    Controller_File File;
    const Controller_Sections Sections = Read_Controller_Sections(Path);
    if (!Sections.Error.isEmpty()) {
        File.Error = Sections.Error;
        return File;
    }
    std::vector<Controller_Section> Read = Sections.Sections;
    // Keys before any section: today's message for a file without its [Controller] line.
    if (Read.empty() && Sections.Stray_Keys)
        Read.push_back({QStringLiteral("Controller"), QStringLiteral("controller")});
    for (const Controller_Section& Section : Read) {
        Ini_Section Ini(Path, Section.Header);
        Controller_Settings S;
        S.Name = Section.Name;
        S.Header = Section.Header;
        Read_Keys(Ini, S);
        const bool Lone = !Section.Header.contains(u'.');
        if (!Lone) {
            for (const char* Key : {"History", "History_Days"})
                if (Ini.Has(Key))
                    Ini.Fail(Key, QStringLiteral("belongs to the whole watch: give it in [Watch]"));
            if (Ini.Has("Name"))
                Ini.Fail("Name", QStringLiteral("is for the lone [Controller]: here the section's "
                                                "header names the controller"));
        }
        if (Ini.Failed()) {
            File.Error = Ini.Error();
            break;
        }
        for (const Controller_Settings& Before : File.Controllers)
            if (!S.Is_Tcp() && !Before.Is_Tcp() &&
                Serial_Line_Key(S.Serial_Port) == Serial_Line_Key(Before.Serial_Port)) {
                File.Error = Line_Conflict(Path, Before, S);
                if (!File.Error.isEmpty())
                    break;
            }
        if (!File.Ok())
            break;
        File.Controllers.push_back(S);
    }
    // What belongs to the whole watch, read as every program reads it.
    const History_Keys Keys = Read_History_Keys(Path, Sections);
    File.History_File = Keys.File;
    File.History_Days = Keys.Days;
    if (File.Ok())
        File.Error = Keys.Error;
    if (!File.Ok())
        File.Controllers.clear();
    return File;
}

QString Read_Failure_Text(const Controller_Settings& Settings, const QString& Reason) {
    return QStringLiteral("cannot read the controller at %1: %2").arg(Settings.Place(), Reason);
}
