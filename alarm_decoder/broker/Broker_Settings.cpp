#include "Broker_Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

namespace {
const QString Section = QStringLiteral("MQTT");

// Reads the [MQTT] section's keys, keeping the first fault it meets.
class Section_Reader {
public:
    explicit Section_Reader(const QString& Path)
        : Path_(Path), Folder_(QFileInfo(Path).absoluteDir()), Ini_(Path, QSettings::IniFormat) {
        Present_ = Ini_.childGroups().contains(Section);
        Ini_.beginGroup(Section);
    }

    bool Present() const { return Present_; }
    bool Failed() const { return !Error_.isEmpty(); }
    const QString& Error() const { return Error_; }
    bool Has(const char* Key) const { return Ini_.contains(QLatin1String(Key)); }

    QString Text(const char* Key) const {
        const QVariant Value = Ini_.value(QLatin1String(Key));
        const QString Raw = Value.typeId() == QMetaType::QStringList
                                ? Value.toStringList().join(QStringLiteral(", "))
                                : Value.toString();
        return Raw.trimmed();
    }

    void Fail(const char* Key, const QString& What) {
        if (!Failed())
            Error_ = QStringLiteral("%1: [MQTT] %2 %3").arg(Path_, QLatin1String(Key), What);
    }

    int Number(const char* Key, int Low, int High, int Default) {
        const QString Value = Text(Key);
        if (Value.isEmpty())
            return Default;
        bool Ok = false;
        const int Number = Value.toInt(&Ok, 10);
        if (!Ok || Number < Low || Number > High)
            Fail(Key, QStringLiteral("must be a whole number from %1 to %2, not \"%3\"")
                          .arg(Low)
                          .arg(High)
                          .arg(Value));
        return Ok ? Number : Default;
    }

    // A file the key names, relative to the controller file's folder; it must be readable.
    QString File(const char* Key) {
        const QString Value = Text(Key);
        if (Value.isEmpty())
            return {};
        const QString Path = QDir::cleanPath(Folder_.filePath(Value));
        const QFileInfo Info(Path);
        if (!Info.isFile() || !Info.isReadable())
            Fail(Key, QStringLiteral("names %1, a file that cannot be read").arg(Path));
        return Path;
    }

    // A topic level or prefix: MQTT's wildcards and "$" (the broker's own topics) would make
    // it something else.
    void Check_Topic_Text(const char* Key, const QString& Value, bool Levels) {
        if (Value.contains(u'+') || Value.contains(u'#') || Value.contains(QChar(0)))
            Fail(Key, QStringLiteral("must not hold + or #: \"%1\"").arg(Value));
        else if (!Levels && Value.contains(u'/'))
            Fail(Key, QStringLiteral("must not hold /: \"%1\"").arg(Value));
        else if (Value.startsWith(u'$') || Value.startsWith(u'/') || Value.endsWith(u'/') ||
                 Value.contains(QStringLiteral("//")))
            Fail(Key, QStringLiteral("must not start with $ or /, end with / or hold an empty "
                                     "level: \"%1\"")
                          .arg(Value));
    }

private:
    QString Path_;
    QDir Folder_;
    QSettings Ini_;
    QString Error_;
    bool Present_ = false;
};

// The first line of the password file, its line end removed.
std::optional<QString> Read_Password(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray Line = File.readLine(4096);
    while (Line.endsWith('\n') || Line.endsWith('\r'))
        Line.chop(1);
    return QString::fromUtf8(Line);
}
} // namespace

QString Broker_Settings::Place() const {
    const QString Shown_Host = Host.contains(u':') ? u'[' + Host + u']' : Host;
    return QStringLiteral("%1:%2").arg(Shown_Host).arg(Port);
}

Broker_File Read_Broker_Settings(const QString& Path) {
    Section_Reader Ini(Path);
    if (!Ini.Present())
        return {};
    Broker_Settings S;
    S.Host = Ini.Text("Host");
    if (S.Host.isEmpty())
        Ini.Fail("Host", QStringLiteral("is missing: the broker's name or address"));
    if (Ini.Has("Password"))
        Ini.Fail("Password",
                 QStringLiteral("is refused: this file is often readable by every user of the "
                                "machine; put the password alone into a file only the watch "
                                "can read and name that file with Password_File="));
    S.CA_File = Ini.File("CA_File");
    S.Cert_File = Ini.File("Cert_File");
    S.Key_File = Ini.File("Key_File");
    if (!S.Cert_File.isEmpty() != !S.Key_File.isEmpty())
        Ini.Fail(S.Cert_File.isEmpty() ? "Key_File" : "Cert_File",
                 QStringLiteral("needs both Cert_File and Key_File: the client's certificate "
                                "and its key"));
    if (!S.Cert_File.isEmpty() && S.CA_File.isEmpty())
        Ini.Fail("Cert_File", QStringLiteral("needs CA_File: a client certificate is for TLS"));
    S.Port = Ini.Number("Port", 1, 65535, S.Tls() ? 8883 : 1883);
    S.Client_Id = Ini.Text("Client_Id");
    if (S.Client_Id.isEmpty())
        S.Client_Id = QStringLiteral("alarm-decoder-") + QSysInfo::machineHostName();
    Ini.Check_Topic_Text("Client_Id", S.Client_Id, false);
    if (Ini.Has("Topic"))
        S.Topic = Ini.Text("Topic");
    if (S.Topic.isEmpty())
        Ini.Fail("Topic", QStringLiteral("is empty: the prefix of every topic"));
    Ini.Check_Topic_Text("Topic", S.Topic, true);
    S.Username = Ini.Text("Username");
    S.Password_File = Ini.File("Password_File");
    if (!S.Password_File.isEmpty()) {
        if (S.Username.isEmpty())
            Ini.Fail("Password_File", QStringLiteral("needs Username"));
        const std::optional<QString> Password = Read_Password(S.Password_File);
        if (!Password || Password->isEmpty())
            Ini.Fail("Password_File",
                     QStringLiteral("names %1, which holds no password on its first line")
                         .arg(S.Password_File));
        S.Password = Password.value_or(QString());
    }
    // libmosquitto takes nothing below 5 s.
    S.Keep_Alive_S = Ini.Number("Keep_Alive_S", 5, 65535, 30);
    if (Ini.Failed())
        return {std::nullopt, Ini.Error()};
    return {S, QString()};
}
