#include "Controller_Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace {
// Reads the [Controller] section's keys, keeping the first fault it meets.
class Section_Reader {
public:
    explicit Section_Reader(const QString& Path) : Path_(Path), Ini_(Path, QSettings::IniFormat) {
        Ini_.beginGroup(QStringLiteral("Controller"));
    }

    bool Malformed() const { return Ini_.status() != QSettings::NoError; }
    bool Failed() const { return !Error_.isEmpty(); }
    const QString& Error() const { return Error_; }
    bool Has(const char* Key) const { return !Text(Key).isEmpty(); }

    // The key's text, blanks trimmed; "" where the key is missing.
    QString Text(const char* Key) const {
        const QVariant Value = Ini_.value(QLatin1String(Key));
        // An unquoted comma makes the value a list: keep what was written.
        const QString Raw = Value.typeId() == QMetaType::QStringList
                                ? Value.toStringList().join(QStringLiteral(", "))
                                : Value.toString();
        return Raw.trimmed();
    }

    void Fail(const char* Key, const QString& What) {
        if (!Failed())
            Error_ = QStringLiteral("%1: [Controller] %2 %3").arg(Path_, QLatin1String(Key), What);
    }

    // A whole number from Low to High; Default where the key is missing and has one.
    int Number(const char* Key, int Low, int High, std::optional<int> Default) {
        const QString Value = Text(Key);
        if (Value.isEmpty()) {
            if (!Default)
                Fail(Key, QStringLiteral("is missing"));
            return Default.value_or(Low);
        }
        bool Ok = false;
        const int Number = Value.toInt(&Ok, 10);
        if (!Ok || Number < Low || Number > High) {
            Fail(Key, QStringLiteral("must be a whole number from %1 to %2, not \"%3\"")
                          .arg(Low)
                          .arg(High)
                          .arg(Value));
            return Low;
        }
        return Number;
    }

    // One of Names (any case), as its index; Default where the key is missing.
    int Choice(const char* Key, const QStringList& Names, int Default) {
        const QString Value = Text(Key);
        if (Value.isEmpty())
            return Default;
        const qsizetype Index = Names.indexOf(Value.toLower());
        if (Index < 0)
            Fail(Key, QStringLiteral("must be %1, not \"%2\"")
                          .arg(Names.join(QStringLiteral(" or ")), Value));
        return Index < 0 ? Default : static_cast<int>(Index);
    }

private:
    QString Path_;
    QSettings Ini_;
    QString Error_;
};
} // namespace

QString Controller_Settings::Place() const {
    if (!Is_Tcp())
        return QStringLiteral("%1 (unit %2)").arg(Serial_Port).arg(Unit);
    const QString Shown_Host = Host.contains(u':') ? u'[' + Host + u']' : Host;
    return QStringLiteral("%1:%2 (unit %3)").arg(Shown_Host).arg(Port).arg(Unit);
}

Controller_File Read_Controller_File(const QString& Path) {
    const QFileInfo File(Path);
    if (!File.isFile() || !File.isReadable())
        return {std::nullopt, QStringLiteral("%1: cannot read the file").arg(Path)};
    Section_Reader Ini(Path);
    if (Ini.Malformed())
        return {std::nullopt,
                QStringLiteral("%1: not a controller file (INI) that can be read").arg(Path)};
    Controller_Settings S;
    S.Host = Ini.Text("Host");
    S.Serial_Port = Ini.Text("Serial_Port");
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
    if (Ini.Has("History"))
        S.History_File = QDir::cleanPath(File.absoluteDir().filePath(Ini.Text("History")));
    S.History_Days = Ini.Number("History_Days", 1, 36500, 400);
    if (Ini.Failed())
        return {std::nullopt, Ini.Error()};
    return {S, QString()};
}

QString Read_Failure_Text(const Controller_Settings& Settings, const QString& Reason) {
    return QStringLiteral("cannot read the controller at %1: %2").arg(Settings.Place(), Reason);
}
