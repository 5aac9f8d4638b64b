/*
 * Turns the [MQTT] section of a controller file into the settings a Broker_Link connects with,
 * refusing at reading what would otherwise fail at each connection. Read_Broker_Settings takes the
 * keys one by one, sends file keys through File and topic text through the string checks, and each
 * of these notes a failure on the shared Ini_Section instead of returning it. Reading therefore
 * goes on after a failure, and Ini.Failed() at the end decides between settings and an error. The
 * order of the keys matters, since later defaults and checks use values read earlier.
 */
#include "Broker_Settings.h"

#include "Ini_File.h"
#include "Ini_Section.h"
#include "Regular_File.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <mosquitto.h>

namespace {
// What an MQTT string may be: libmosquitto refuses the rest, and at each connection.
constexpr qsizetype Most_Mqtt_Bytes = 65535;

// A file the key names, relative to the controller file's folder; it must be a regular file
// that can be read. Opened here, never blocking, so that a named pipe or a device is refused
// at once rather than waited on (OpenSSL would open it later, and wait); Contents, where
// given, gets its first bytes. Secrets, where given, gets the file where every user may read
// it.
QString File(Ini_Section& Ini, const char* Key, QByteArray* Contents = nullptr,
             std::vector<File_Exposure>* Secrets = nullptr) {
    const QString Value = Ini.Path_Text(Key);
    if (Value.isEmpty())
        return {};
    // An absolute Value stays as it is; a relative one does not depend on the directory the
    // program was started in: "../tls/ca.pem" in /etc/watch/site.ini gives /etc/tls/ca.pem.
    const QString Path = QDir::cleanPath(QFileInfo(Ini.Path()).absoluteDir().filePath(Value));
    Regular_File Opened;
    const Regular_File::Kind Kind = Opened.Open(Path.toStdString());
    if (Kind == Regular_File::Kind::Missing) {
        Ini.Fail(Key, QStringLiteral("names %1, a file that cannot be read").arg(Path));
    } else if (Kind != Regular_File::Kind::Regular) {
        Ini.Fail(Key, QStringLiteral("names %1, a file that cannot be read: it is %2, not a "
                                     "regular file")
                          .arg(Path, QLatin1String(Kind_Name(Kind))));
    } else if (Contents != nullptr) {
        // One read of at most 4096 bytes, then cut to what came, so that no padding is taken for
        // contents; a failed read leaves Contents empty.
        Contents->resize(4096);
        const std::ptrdiff_t Got = Opened.Read(Contents->data(), 4096);
        Contents->resize(Got < 0 ? 0 : Got);
        if (Got < 0)
            Ini.Fail(Key, QStringLiteral("names %1, a file that cannot be read: %2")
                              .arg(Path, QString::fromStdString(Opened.Reason())));
    }
    if (Kind == Regular_File::Kind::Regular && Secrets != nullptr)
        if (const auto Exposure = Secret_Exposure(Path.toStdString()))
            Secrets->push_back(*Exposure);
    // Given back even after a failure, so that the caller's checks of keys that need each other
    // still see this one as written.
    return Path;
}

} // namespace

// Notes at most one failure for Value and stops there. The length counts UTF-8 bytes, not
// characters: 40000 times "ä" is 80000 bytes and refused. It is tested first, which also keeps the
// size within the int handed to libmosquitto, whose own verdict comes last.
void Check_Mqtt_String(Ini_Section& Ini, const char* Key, const QString& Value) {
    const QByteArray Utf8 = Value.toUtf8();
    if (Utf8.size() > Most_Mqtt_Bytes) {
        Ini.Fail(Key, QStringLiteral("is %1 bytes long: MQTT takes at most %2")
                          .arg(Utf8.size())
                          .arg(Most_Mqtt_Bytes));
        return;
    }
    for (const char32_t Code : Value.toUcs4()) {
        // At least four hex digits, raised to capitals because arg writes them small: a tab shows
        // as U+0009.
        const QString Shown = QStringLiteral("U+%1").arg(uint(Code), 4, 16, QChar(u'0')).toUpper();
        if (Code <= 0x1F || (Code >= 0x7F && Code <= 0x9F)) {
            Ini.Fail(Key,
                     QStringLiteral("holds the control character %1: MQTT takes none").arg(Shown));
            return;
        }
        // The mask ignores the lowest bit and the plane, so it finds the last two codes of every
        // plane: 0x1FFFF & 0xFFFE is 0xFFFE. U+FFFD gives 0xFFFC and passes on to the test below.
        if ((Code >= 0xFDD0 && Code <= 0xFDEF) || (Code & 0xFFFE) == 0xFFFE) {
            Ini.Fail(Key,
                     QStringLiteral("holds %1, which is no character: MQTT takes none").arg(Shown));
            return;
        }
        // What a byte that is not UTF-8 is read as: the name would not be the one written.
        if (Code == 0xFFFD) {
            Ini.Fail(Key, QStringLiteral("is not UTF-8: save the file in UTF-8"));
            return;
        }
    }
    if (mosquitto_validate_utf8(Utf8.constData(), int(Utf8.size())) != MOSQ_ERR_SUCCESS)
        Ini.Fail(Key, QStringLiteral("is refused by libmosquitto as malformed UTF-8"));
}

namespace {

// A topic level or prefix: MQTT's wildcards and "$" (the broker's own topics) would make it
// something else.
void Check_Topic_Text(Ini_Section& Ini, const char* Key, const QString& Value, bool Levels) {
    // Levels is true for the prefix, which may be "site/alarm", and false for the client id, which
    // has to stay a single level of the status topic.
    Check_Mqtt_String(Ini, Key, Value);
    if (Value.contains(u'+') || Value.contains(u'#'))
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
QString First_Line(const QByteArray& Contents) {
    QByteArray Line = Contents.left(Contents.indexOf('\n'));
    // A file with Windows line ends leaves a carriage return that would become part of the
    // password: "secret\r\n" gives "secret". Blanks are kept.
    while (Line.endsWith('\n') || Line.endsWith('\r'))
        Line.chop(1);
    return QString::fromUtf8(Line);
}
} // namespace

QString Broker_Settings::Place() const {
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" with 8883
    // shows as [::1]:8883.
    const QString Shown_Host = Host.contains(u':') ? u'[' + Host + u']' : Host;
    return QStringLiteral("%1:%2").arg(Shown_Host).arg(Port);
}

// Has to name each key Read_Broker_Settings looks at, Password included although it is refused
// there.
Known_Section Broker_Known_Section() {
    return {QStringLiteral("MQTT"),
            {QStringLiteral("Host"), QStringLiteral("Port"), QStringLiteral("Client_Id"),
             QStringLiteral("Topic"), QStringLiteral("Username"), QStringLiteral("Password"),
             QStringLiteral("Password_File"), QStringLiteral("CA_File"),
             QStringLiteral("Cert_File"), QStringLiteral("Key_File"),
             QStringLiteral("Keep_Alive_S")}};
}

// Without the section the result is empty and holds no error; with a failure it holds only the
// error. Files that every user may read are no failure: they come back beside the settings.
Broker_File Read_Broker_Settings(const QString& Path) {
    const Ini_File Text = Ini_File::Read(Path);
    Ini_Section Ini(Text, QStringLiteral("MQTT"));
    if (!Ini.Present())
        return {};
    Broker_Settings S;
    std::vector<File_Exposure> Exposed;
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
    S.Key_File = File(Ini, "Key_File", nullptr, &Exposed);
    // True where just one of the two is given; the failure is put on the key that is written.
    if (!S.Cert_File.isEmpty() != !S.Key_File.isEmpty())
        Ini.Fail(S.Cert_File.isEmpty() ? "Key_File" : "Cert_File",
                 QStringLiteral("needs both Cert_File and Key_File: the client's certificate "
                                "and its key"));
    if (!S.Cert_File.isEmpty() && S.CA_File.isEmpty())
        Ini.Fail("Cert_File", QStringLiteral("needs CA_File: a client certificate is for TLS"));
    // S.Tls() is asked of S as filled so far, so the TLS files have to be read before the port's
    // default is chosen.
    S.Port = Ini.Number("Port", 1, 65535, S.Tls() ? 8883 : 1883);
    S.Client_Id = Ini.Text("Client_Id");
    // Two watches on one machine each need a Client_Id of their own: an MQTT broker drops the
    // older connection when another arrives with the same id.
    if (S.Client_Id.isEmpty())
        S.Client_Id = QStringLiteral("alarm-decoder-") + QSysInfo::machineHostName();
    Check_Topic_Text(Ini, "Client_Id", S.Client_Id, false);
    S.Topic_Written = Ini.Contains("Topic");
    // Without the key S.Topic keeps the value Broker_Settings starts with.
    if (S.Topic_Written)
        S.Topic = Ini.Text("Topic");
    if (S.Topic.isEmpty())
        Ini.Fail("Topic", QStringLiteral("is empty: the prefix of every topic"));
    Check_Topic_Text(Ini, "Topic", S.Topic, true);
    // The watch's own topic is the longest it publishes to but for a controller's name.
    const qsizetype Status_Bytes =
        (S.Topic + QStringLiteral("/watcher/") + S.Client_Id).toUtf8().size();
    // Both parts can pass alone and still be too long together: 40000 and 30000 bytes make 70009
    // with "/watcher/". Broker_Link builds its status topic the same way, so the two have to
    // change together.
    if (Status_Bytes > Most_Mqtt_Bytes)
        Ini.Fail("Topic", QStringLiteral("and Client_Id make the topic %1/watcher/%2 %3 bytes "
                                         "long: MQTT takes at most %4")
                              .arg(S.Topic.left(20) + QStringLiteral("..."),
                                   S.Client_Id.left(20) + QStringLiteral("..."))
                              .arg(Status_Bytes)
                              .arg(Most_Mqtt_Bytes));
    S.Username = Ini.Text("Username");
    QByteArray Password_Text;
    S.Password_File = File(Ini, "Password_File", &Password_Text, &Exposed);
    // Skipped after any failure: a password file that could not be read would otherwise be blamed
    // for an empty first line as well.
    if (!S.Password_File.isEmpty() && !Ini.Failed()) {
        // Broker_Link hands over a password only along with a username, so one without the other
        // would never be sent.
        if (S.Username.isEmpty())
            Ini.Fail("Password_File", QStringLiteral("needs Username"));
        S.Password = First_Line(Password_Text);
        if (S.Password.isEmpty())
            Ini.Fail("Password_File",
                     QStringLiteral("names %1, which holds no password on its first line")
                         .arg(S.Password_File));
    }
    // libmosquitto takes nothing below 5 s.
    S.Keep_Alive_S = Ini.Number("Keep_Alive_S", 5, 65535, 30);
    if (Ini.Failed())
        return {std::nullopt, Ini.Error(), {}};
    return {S, QString(), Exposed};
}
