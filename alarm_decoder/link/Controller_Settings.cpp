#include "Controller_Settings.h"

#include "Controller_Sections.h"
#include "History_Location.h"
#include "Ini_File.h"
#include "Ini_Section.h"

#include <QFileInfo>
#include <QHash>
#include <QHostAddress>

#include <cstring>
#include <optional>

QString Controller_Settings::Place() const {
    if (!Is_Tcp())
        return QStringLiteral("%1 (unit %2)").arg(Serial_Port).arg(Unit);
    const QString Shown_Host = Host.contains(u':') ? u'[' + Host + u']' : Host;
    return QStringLiteral("%1:%2 (unit %3)").arg(Shown_Host).arg(Port).arg(Unit);
}

namespace {
// Host as people write it: a name, an IPv4 address, an IPv6 address bare or in brackets (with
// its scope: fe80::1%eth0), each maybe with ":PORT" (an IPv6 address then in brackets).
struct Host_Text {
    QString Host; // without brackets
    std::optional<int> Port;
    QString Fault;
};

bool Is_Ipv6(const QString& Text) {
    QHostAddress Address;
    return Address.setAddress(Text) && Address.protocol() == QAbstractSocket::IPv6Protocol;
}

bool Is_Host_Name(const QString& Name) {
    if (Name.isEmpty() || Name.size() > 253)
        return false;
    bool Digits_Only = true;
    const QStringList Labels = Name.split(u'.');
    for (qsizetype Index = 0; Index < Labels.size(); ++Index) {
        const QString& Label = Labels[Index];
        // One dot at the end is the root's, and allowed.
        if (Label.isEmpty() && Index + 1 == Labels.size() && Index > 0)
            continue;
        if (Label.isEmpty() || Label.size() > 63 || Label.startsWith(u'-') || Label.endsWith(u'-'))
            return false;
        for (const QChar C : Label) {
            if (!C.isLetterOrNumber() && C != u'-' && C != u'_')
                return false;
            Digits_Only = Digits_Only && C.isDigit();
        }
    }
    // All digits and dots is an IPv4 address or nothing.
    if (Digits_Only) {
        QHostAddress Address;
        return Address.setAddress(Name) && Address.protocol() == QAbstractSocket::IPv4Protocol;
    }
    return true;
}

Host_Text Parse_Host(const QString& Text) {
    Host_Text Result;
    QString Port_Text;
    bool Has_Port = false;
    if (Text.startsWith(u'[')) {
        const qsizetype End = Text.indexOf(u']');
        if (End < 0)
            return {{}, {}, QStringLiteral("has [ without ]: \"%1\"").arg(Text)};
        Result.Host = Text.mid(1, End - 1);
        const QString Rest = Text.mid(End + 1);
        if (!Rest.isEmpty() && !Rest.startsWith(u':'))
            return {{}, {}, QStringLiteral("has more after ]: \"%1\"").arg(Text)};
        Has_Port = !Rest.isEmpty();
        Port_Text = Rest.mid(1);
        if (!Is_Ipv6(Result.Host))
            return {{}, {}, QStringLiteral("holds no IPv6 address in brackets: \"%1\"").arg(Text)};
    } else if (Text.count(u':') > 1) {
        Result.Host = Text;
        if (!Is_Ipv6(Text))
            return {{},
                    {},
                    QStringLiteral("is no IPv6 address: \"%1\" (with a port, an IPv6 "
                                   "address goes in brackets: [::1]:502)")
                        .arg(Text)};
    } else {
        const qsizetype Colon = Text.indexOf(u':');
        Result.Host = Colon < 0 ? Text : Text.left(Colon);
        Has_Port = Colon >= 0;
        Port_Text = Text.mid(Colon + 1);
        if (!Is_Host_Name(Result.Host))
            return {{}, {}, QStringLiteral("is no host name or address: \"%1\"").arg(Text)};
    }
    if (Has_Port) {
        bool Ok = false;
        const int Port = Port_Text.toInt(&Ok, 10);
        if (!Ok || Port < 1 || Port > 65535 || Port_Text.startsWith(u'+'))
            return {
                {},
                {},
                QStringLiteral("has no port from 1 to 65535 after its colon: \"%1\"").arg(Text)};
        Result.Port = Port;
    }
    return Result;
}

// Every key Read_Keys reads.
const char* const Controller_Keys[] = {
    "Host",      "Port",           "Serial_Port",      "Baud",          "Parity",     "Stop_Bits",
    "Unit",      "Alarm_Register", "Alarm_E_Register", "Register_Type", "Word_Order", "Poll_Ms",
    "Timeout_Ms"};

void Read_Keys(Ini_Section& Ini, Controller_Settings& S) {
    const Host_Text Host = Parse_Host(Ini.Text("Host"));
    // A Host at fault is still a Host: the fault is told, not taken for a missing one.
    S.Host = Host.Fault.isEmpty() ? Host.Host : Ini.Text("Host");
    S.Serial_Port = Ini.Path_Text("Serial_Port");
    if (Ini.Has("Host") == Ini.Has("Serial_Port"))
        Ini.Fail("Host", Ini.Has("Host") ? QStringLiteral("and Serial_Port are both given: "
                                                          "one controller, one way to reach it")
                                         : QStringLiteral("or Serial_Port is missing"));
    if (S.Is_Tcp()) {
        if (!Host.Fault.isEmpty())
            Ini.Fail("Host", Host.Fault);
        S.Port = Ini.Number("Port", 1, 65535, Host.Port.value_or(502));
        if (Host.Port && Ini.Has("Port") && S.Port != *Host.Port)
            Ini.Fail("Port", QStringLiteral("is %1 where Host gives port %2: once, in one of them")
                                 .arg(S.Port)
                                 .arg(*Host.Port));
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

Known_Section Controller_Known_Section() {
    Known_Section Section{QStringLiteral("Controller"), History_Key_Names(), true};
    for (const char* Key : Controller_Keys)
        Section.Keys.append(QLatin1String(Key));
    // Read with the section's header (Controller_Sections), refused in a named section below.
    Section.Keys.append(QStringLiteral("Name"));
    return Section;
}

Controller_File Read_Controller_File(const QString& Path,
                                     const std::vector<Known_Section>& Others) {
    Controller_File File;
    // Read once: each section's keys are looked up in what was read.
    const Ini_File Ini_Text = Ini_File::Read(Path);
    if (Ini_Text.Failure() == Ini_File::Fault::None) {
        std::vector<Known_Section> Known{Controller_Known_Section(), Watch_Known_Section()};
        Known.insert(Known.end(), Others.begin(), Others.end());
        File.Unread = Unread_Lines(Ini_Text, Known);
        File.Exposed = Settings_Exposure(Path.toStdString());
    }
    const Controller_Sections Sections = Read_Controller_Sections(Ini_Text);
    if (!Sections.Error.isEmpty()) {
        File.Error = Sections.Error;
        return File;
    }
    const std::vector<Controller_Section>& Read = Sections.Sections;
    // The controllers before on each serial line, so that each is compared with its own
    // line's only: at most one per unit.
    QHash<QString, std::vector<std::size_t>> On_Line;
    for (const Controller_Section& Section : Read) {
        Ini_Section Ini(Ini_Text, Section.Header);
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
        if (!S.Is_Tcp()) {
            std::vector<std::size_t>& Line = On_Line[Serial_Line_Key(S.Serial_Port)];
            for (const std::size_t Before : Line) {
                File.Error = Line_Conflict(Path, File.Controllers[Before], S);
                if (!File.Error.isEmpty())
                    break;
            }
            Line.push_back(File.Controllers.size());
        }
        if (!File.Ok())
            break;
        File.Controllers.push_back(S);
    }
    // What belongs to the whole watch, read as every program reads it.
    const History_Keys Keys = Read_History_Keys(Ini_Text, Sections);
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
