/*
 * Holds Ini_File to what QSettings makes of the same bytes, and checks what it adds: path values
 * with their backslashes kept, line numbers for messages, and text in several encodings. The first
 * test runs sample texts through both readers and compares groups, keys and values. The others
 * hold fixed texts against written answers, some by way of Read_Controller_File(), which turns the
 * sections into controller settings.
 */
#include "Controller_Settings.h"
#include "Ini_Case.h"
#include "Ini_File.h"
#include "Ini_Section.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringDecoder>

#include <string>

namespace {
// What QSettings made of a key, as the section readers took it from QSettings before.
QString Settings_Text(const QVariant& Value) {
    // QSettings splits an unquoted value at its commas into a list, so a, b ,c arrives as three
    // strings and is joined again as a, b, c. A quoted x,y stays one string.
    return Value.typeId() == QMetaType::QStringList
               ? Value.toStringList().join(QStringLiteral(", "))
               : Value.toString();
}

// Files as sites write them, and a few as they should not: the readers must make of each what
// QSettings' IniFormat made of it.
const char* const Site_Files[] = {
    "; the plant\n[Controller]\nHost=plc\nPort = 1502 ; the gateway's\n",
    "[Controller]\r\nHost = plc  \r\nAlarm_Register\t=\t100\r\n\r\n",
    "# a comment as many write them\n[MQTT]\n# Host=old\nHost=broker\n#Topic=x\n",
    "[MQTT]\nTopic=\"a b ; c\"\nClient_Id=\"x,y\"\nUsername=a, b ,c\nName= \"  in quotes  \"\n",
    "[MQTT]\nCA_File=C:\\certs\\ca.pem\nCert_File=\"C:\\new\\cert.pem\"\nKey_File=\\\\server\\k."
    "pem\n",
    "[Controller]\nSerial_Port=\\\\.\\COM10\nA=a\\tb\nB=\\x41\\101z\nC=a\\\nD=end\\\n",
    "[Controller]\nHost=first\nHost=second\n[Watch]\nHistory=h\n[Controller]\nPort=7\nHost=third\n",
    "Host=stray\nPort=1\n[General]\nUnit=3\n[Controller.a]\nHost=a\n",
    "[Controller]\nhost=lower\nHost=upper\nHOST=shout\n",
    "[MQTT]\nA=@ByteArray(bytes)\nB=@@at\nC=@String(text)\nD=@other\nE=@Rect(1 2 3 4)\nF=x, @@y\n",
    "[MQTT]\n%48ost=escaped\nTopic=Pumpe-\xc3\xa4\nPassword=\nUsername =\n",
    "[Controller]\nHost=\"open quote\nPort=2\n[Watch]\nHistory=x\n",
    "[ Controller.pump-1 ]\nHost=a\n[Controller.b];note\nHost=b\n\n\n   [Watch]  "
    "\nHistory_Days=9\n",
    "[Controller]\nHost=a ;\"quoted; comment\"\n;Port=3\n  ; Unit=4\nUnit=5;\n",
    "[Controller]\nUnit=1\nA\\B=sub\nHost=after\nC\\D\\E=deeper\nUnit=2\n[A]\nX\\Y=1\n",
};

// Asked of every section, whether it has them or not, so that absent keys, other cases of a name
// and names begun with # are compared too.
const QString Probes[] = {"Host", "Port",    "Unit",     "Topic",       "Name",
                          "host", "HOST",    "#Host",    "# Host",      "Password",
                          "A",    "B",       "C",        "D",           "E",
                          "F",    "History", "Username", "Serial_Port", "CA_File"};
} // namespace

TEST(Ini_File, ReadsWhatQSettingsRead) {
    Temp_Dir Dir;
    int Number = 0;
    for (const char* Text : Site_Files) {
        const QString Path =
            QString::fromStdString(Dir.Write("File_" + std::to_string(++Number) + ".ini", Text));
        const Ini_File File = Ini_File::Read(Path);
        QSettings Settings(Path, QSettings::IniFormat);
        ASSERT_EQ(Settings.status() == QSettings::NoError, File.Failure() == Ini_File::Fault::None)
            << Text;
        QStringList Sections = Settings.childGroups();
        // The empty name stands for keys in no section, where QSettings also puts those of
        // [General]; it goes untested with Has_Group() below.
        Sections.prepend(QString());
        for (const QString& Section : Sections) {
            if (!Section.isEmpty()) {
                EXPECT_TRUE(File.Has_Group(Section)) << Text << Section.toStdString();
            }
            Settings.beginGroup(Section);
            // childKeys() names direct keys only. QSettings takes a backslash in a key for a group
            // separator, so [A] with just X\Y=1 has no keys of its own and Has_Keys() must say
            // false.
            EXPECT_EQ(File.Has_Keys(Section), !Settings.childKeys().isEmpty())
                << Text << Section.toStdString();
            // These names come unescaped, so the line %48ost=escaped is asked for as Host.
            QStringList Keys = Settings.childKeys();
            for (const QString& Probe : Probes)
                Keys.append(Probe);
            for (const QString& Key : Keys) {
                EXPECT_EQ(File.Contains(Section, Key), Settings.contains(Key))
                    << Text << Section.toStdString() << "/" << Key.toStdString();
                EXPECT_EQ(File.Text(Section, Key), Settings_Text(Settings.value(Key)))
                    << Text << Section.toStdString() << "/" << Key.toStdString();
            }
            // Without this the next beginGroup() would nest within this section, and childGroups()
            // below would list its subgroups.
            Settings.endGroup();
        }
        // The second name differs from [Controller] in case alone, so Has_Group() has to follow
        // Ini_Name_Case as the comparison does.
        for (const QString& Other : {QStringLiteral("Nothing"), QStringLiteral("controller")})
            EXPECT_EQ(File.Has_Group(Other), Settings.childGroups().contains(Other, Ini_Name_Case))
                << Text;
    }
}

TEST(Ini_File, PathsAsWrittenAndLinesForMessages) {
    const Ini_File File = Ini_File::Parse(
        QStringLiteral("c.ini"),
        "; paths\n[MQTT]\nCA_File = C:\\certs\\ca.pem ; the site's CA\n"
        "Cert_File=\"C:\\new\\cert.pem\"\nKey_File=\\\\server\\k.pem\nkey_file=second\n"
        "Host=a\nHost=b\n");
    const Ini_Section Mqtt(File, QStringLiteral("MQTT"));
    EXPECT_EQ(Mqtt.Path_Text("CA_File"), "C:\\certs\\ca.pem");
    // Read with escapes, the \n of C:\new would be a line break; as a path it keeps the backslash
    // and loses only its quotes.
    EXPECT_EQ(Mqtt.Path_Text("Cert_File"), "C:\\new\\cert.pem");
    // The first line naming it, in any case, as it was always looked for.
    EXPECT_EQ(Mqtt.Path_Text("Key_File"), "\\\\server\\k.pem");
    EXPECT_EQ(File.Line(QStringLiteral("MQTT"), QStringLiteral("CA_File")), 3);
    EXPECT_EQ(File.Line(QStringLiteral("MQTT"), QStringLiteral("Host")), 8);
    EXPECT_EQ(File.Line(QStringLiteral("MQTT"), QStringLiteral("Port")), 0);
}

namespace {
std::string Utf16(const std::string& Utf8, bool Little) {
    std::string Bytes = Little ? "\xff\xfe" : "\xfe\xff";
    for (const QChar Char : QString::fromUtf8(Utf8)) {
        const char16_t Unit = Char.unicode();
        const char Low = static_cast<char>(Unit & 0xff);
        const char High = static_cast<char>(Unit >> 8);
        // Built from a list of two chars, as a C string would end at the zero High byte of plain
        // ASCII. For ä, U+00E4, little-endian gives e4 00 and big-endian 00 e4.
        Bytes += Little ? std::string{Low, High} : std::string{High, Low};
    }
    return Bytes;
}
} // namespace

// Windows PowerShell 5's ">" writes UTF-16 with a BOM, Notepad UTF-8 with or without one.
TEST(Ini_File, EveryEncodingASiteSavesIn) {
    Temp_Dir Dir;
    const std::string Text = "; Pumpe \xc3\xa4\r\n[Controller]\r\nName=pump-1\r\n"
                             "Serial_Port=\\\\.\\COM10\r\nAlarm_Register=100\r\n"
                             "Alarm_E_Register=102\r\n[MQTT]\r\nTopic=\"Halle \xc3\xa4\"\r\n";
    const std::pair<const char*, std::string> Encodings[] = {
        {"UTF-8", Text},
        {"UTF-8 with BOM", "\xef\xbb\xbf" + Text},
        {"UTF-16 LE", Utf16(Text, true)},
        {"UTF-16 BE", Utf16(Text, false)},
    };
    for (const auto& [Name, Bytes] : Encodings) {
        const QString Path = QString::fromStdString(Dir.Write("Controller.ini", Bytes));
        const Controller_File Read = Read_Controller_File(Path, {});
        ASSERT_TRUE(Read.Ok()) << Name << ": " << Read.Error.toStdString();
        ASSERT_EQ(Read.Controllers.size(), 1u) << Name;
        EXPECT_EQ(Read.Controllers[0].Name, "pump-1") << Name;
        EXPECT_EQ(Read.Controllers[0].Serial_Port, "\\\\.\\COM10") << Name;
        EXPECT_EQ(Read.Controllers[0].Alarm_E_Register, 102) << Name;
        const Ini_File File = Ini_File::Read(Path);
        EXPECT_EQ(File.Text(QStringLiteral("MQTT"), QStringLiteral("Topic")),
                  QString::fromUtf8("Halle \xc3\xa4"))
            << Name;
    }
}

TEST(Ini_File, TenThousandControllersEachWithItsOwnKeys) {
    Temp_Dir Dir;
    std::string Text = "[Watch]\nHistory=plant.sqlite\n";
    constexpr int Count = 10000;
    // The ports run from 1024 to 11023, within the range of a port, and Alarm_Register stays at
    // 999 or less, below the 2000 of Alarm_E_Register.
    for (int I = 0; I < Count; ++I)
        Text += "[Controller.c" + std::to_string(I) +
                "]\nHost=127.0.0.1\nPort=" + std::to_string(1024 + I) +
                "\nAlarm_Register=" + std::to_string(I % 1000) + "\nAlarm_E_Register=2000\n";
    const Controller_File File =
        Read_Controller_File(QString::fromStdString(Dir.Write("Controller.ini", Text)), {});
    ASSERT_TRUE(File.Ok()) << File.Error.toStdString();
    ASSERT_EQ(File.Controllers.size(), static_cast<std::size_t>(Count));
    // Steps of 997 take eleven samples, 0 to 9970. At 1994 the name is c1994, the port 3018 and
    // the register 994, so a mix-up between neighbours would show.
    for (int I = 0; I < Count; I += 997) {
        const Controller_Settings& S = File.Controllers[static_cast<std::size_t>(I)];
        EXPECT_EQ(S.Name, QStringLiteral("c%1").arg(I));
        EXPECT_EQ(S.Port, 1024 + I);
        EXPECT_EQ(S.Alarm_Register, I % 1000);
    }
    EXPECT_TRUE(File.History_File.endsWith(QStringLiteral("/plant.sqlite")));
}
