/*
 * Reads and checks the [MQTT] section of a controller file. Read_Broker_Settings goes through the
 * keys in an order that matters, since later defaults and checks use earlier values, and the
 * helpers check files, topic text and the password. The code carries on after Ini.Fail, so values
 * read after a failure may be unusable; the Failed test at the end keeps them from the caller.
 */
#include "Broker_Settings.h"

#include "Ini_Section.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

namespace {
// A file the key names, relative to the controller file's folder; it must be readable.
QString File(Ini_Section& Ini, const char* Key) {
    const QString Value = Ini.Path_Text(Key);
    if (Value.isEmpty())
        return {};
    // For the controller file /etc/site/a.ini, "../tls/ca.pem" becomes /etc/tls/ca.pem; an
    // absolute value stays as it is.
    const QString Path = QDir::cleanPath(QFileInfo(Ini.Path()).absoluteDir().filePath(Value));
    const QFileInfo Info(Path);
    if (!Info.isFile() || !Info.isReadable())
        Ini.Fail(Key, QStringLiteral("names %1, a file that cannot be read").arg(Path));
    return Path;
}

// A topic level or prefix: MQTT's wildcards and "$" (the broker's own topics) would make it
// something else.
void Check_Topic_Text(Ini_Section& Ini, const char* Key, const QString& Value, bool Levels) {
    if (Value.contains(u'+') || Value.contains(u'#') || Value.contains(QChar(0)))
        Ini.Fail(Key, QStringLiteral("must not hold + or #: \"%1\"").arg(Value));
    else if (!Levels && Value.contains(u'/'))
        Ini.Fail(Key, QStringLiteral("must not hold /: \"%1\"").arg(Value));
    else if (Value.startsWith(u'$') || Value.startsWith(u'/') || Value.endsWith(u'/') ||
             Value.contains(QStringLiteral("//")))
        Ini.Fail(Key, QStringLiteral("must not start with $ or /, end with / or hold an empty "
                                     "level: \"%1\"")
                          .arg(Value));
}

// The first line of the password file, its line end removed.
std::optional<QString> Read_Password(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Takes off "\n" as well as "\r\n" but keeps spaces, which may belong to the password. The
    // limit bounds the read if the wrong file is named.
    QByteArray Line = File.readLine(4096);
    while (Line.endsWith('\n') || Line.endsWith('\r'))
        Line.chop(1);
    return QString::fromUtf8(Line);
}
} // namespace

QString Broker_Settings::Place() const {
    // "::1" with port 1883 is shown as "[::1]:1883", so that the port stands apart from the
    // address.
    const QString Shown_Host = Host.contains(u':') ? u'[' + Host + u']' : Host;
    return QStringLiteral("%1:%2").arg(Shown_Host).arg(Port);
}

Broker_File Read_Broker_Settings(const QString& Path) {
    Ini_Section Ini(Path, QStringLiteral("MQTT"));
    // Neither settings nor an error: the caller can tell a site without a broker from a faulty
    // section.
    if (!Ini.Present())
        return {};
    Broker_Settings S;
    S.Host = Ini.Text("Host");
    if (S.Host.isEmpty())
        Ini.Fail("Host", QStringLiteral("is missing: the broker's name or address"));
    if (Ini.Contains("Password"))
        Ini.Fail("Password",
                 QStringLiteral("is refused: this file is often readable by every user of the "
                                "machine; put the password alone into a file only the watch "
                                "can read and name that file with Password_File="));
    S.CA_File = File(Ini, "CA_File");
    S.Cert_File = File(Ini, "Cert_File");
    S.Key_File = File(Ini, "Key_File");
    // True where exactly one of the two is set; the message names the one that is there.
    if (!S.Cert_File.isEmpty() != !S.Key_File.isEmpty())
        Ini.Fail(S.Cert_File.isEmpty() ? "Key_File" : "Cert_File",
                 QStringLiteral("needs both Cert_File and Key_File: the client's certificate "
                                "and its key"));
    if (!S.Cert_File.isEmpty() && S.CA_File.isEmpty())
        Ini.Fail("Cert_File", QStringLiteral("needs CA_File: a client certificate is for TLS"));
    // Has to follow CA_File, which decides Tls() and with it the default: 8883 for MQTT over TLS,
    // 1883 without.
    S.Port = Ini.Number("Port", 1, 65535, S.Tls() ? 8883 : 1883);
    S.Client_Id = Ini.Text("Client_Id");
    if (S.Client_Id.isEmpty())
        S.Client_Id = QStringLiteral("alarm-decoder-") + QSysInfo::machineHostName();
    // Also checks the default, since a host name goes into the topic just as a configured id does.
    Check_Topic_Text(Ini, "Client_Id", S.Client_Id, false);
    // A missing key keeps the default prefix, while a key present but empty is an error.
    if (Ini.Contains("Topic"))
        S.Topic = Ini.Text("Topic");
    if (S.Topic.isEmpty())
        Ini.Fail("Topic", QStringLiteral("is empty: the prefix of every topic"));
    Check_Topic_Text(Ini, "Topic", S.Topic, true);
    S.Username = Ini.Text("Username");
    S.Password_File = File(Ini, "Password_File");
    if (!S.Password_File.isEmpty()) {
        // MQTT 3.1.1 allows no password without a user name, and Connect_Next sets neither unless
        // Username is given.
        if (S.Username.isEmpty())
            Ini.Fail("Password_File", QStringLiteral("needs Username"));
        const std::optional<QString> Password = Read_Password(S.Password_File);
        if (!Password || Password->isEmpty())
            Ini.Fail("Password_File",
                     QStringLiteral("names %1, which holds no password on its first line")
                         .arg(S.Password_File));
        // An unreadable file leaves an empty password here; the failure has been noted above.
        S.Password = Password.value_or(QString());
    }
    // libmosquitto takes nothing below 5 s.
    S.Keep_Alive_S = Ini.Number("Keep_Alive_S", 5, 65535, 30);
    if (Ini.Failed())
        return {std::nullopt, Ini.Error()};
    return {S, QString()};
}
