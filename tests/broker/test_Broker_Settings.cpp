// The [MQTT] section as the broker link reads it: its defaults, files beside the controller
// file, and a sample that configures nothing. Its refusals are tested through the program
// (tests/broker/test_broker.py), message by message.
#include "Broker_Settings.h"
#include "Controller_Settings.h"
#include "Ini_File.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

namespace {
const std::string Controller = "[Controller]\nHost=plc\nAlarm_Register=1\nAlarm_E_Register=3\n";

Broker_File Read_Text(const Temp_Dir& Dir, const std::string& Name, const std::string& Text) {
    return Read_Broker_Settings(QString::fromStdString(Dir.Write(Name, Controller + Text)));
}
} // namespace

TEST(Broker_Settings, No_Section_Is_No_Broker) {
    Temp_Dir Dir;
    const Broker_File None = Read_Text(Dir, "none.ini", ";[MQTT]\n;Host=broker\n");
    EXPECT_FALSE(None.Settings);
    EXPECT_TRUE(None.Error.isEmpty());
    // The sample every package carries configures no broker.
    const Broker_File Sample = Read_Broker_Settings(ALARM_SAMPLE_CONTROLLER_FILE);
    EXPECT_FALSE(Sample.Settings);
    EXPECT_TRUE(Sample.Error.isEmpty()) << Sample.Error.toStdString();
}

TEST(Broker_Settings, Defaults_Without_And_With_Tls) {
    Temp_Dir Dir;
    const Broker_File Plain = Read_Text(Dir, "plain.ini", "[MQTT]\nHost=broker.example\n");
    ASSERT_TRUE(Plain.Settings) << Plain.Error.toStdString();
    EXPECT_EQ(Plain.Settings->Port, 1883);
    EXPECT_FALSE(Plain.Settings->Tls());
    EXPECT_EQ(Plain.Settings->Client_Id, "alarm-decoder-" + QSysInfo::machineHostName());
    EXPECT_EQ(Plain.Settings->Topic, "alarm-decoder");
    EXPECT_EQ(Plain.Settings->Keep_Alive_S, 30);
    EXPECT_TRUE(Plain.Settings->Username.isEmpty());
    EXPECT_EQ(Plain.Settings->Place(), "broker.example:1883");

    Dir.Write("ca.pem", "read by OpenSSL later, not here\n");
    Dir.Write("secret", "pa ss;word\r\nsecond line\n");
    const Broker_File Tls = Read_Text(Dir, "tls.ini",
                                      "[MQTT]\nHost=fd00::1\nCA_File=ca.pem\nUsername=watch\n"
                                      "Password_File=secret\nTopic=plant/hall 2\n"
                                      "Client_Id=line-1\nKeep_Alive_S=5\n");
    ASSERT_TRUE(Tls.Settings) << Tls.Error.toStdString();
    EXPECT_TRUE(Tls.Settings->Tls());
    EXPECT_EQ(Tls.Settings->Port, 8883);
    // As Qt writes a path: "C:/users/..." on Windows.
    EXPECT_EQ(Tls.Settings->CA_File,
              QDir::fromNativeSeparators(QString::fromStdString((Dir.Path() / "ca.pem").string())));
    EXPECT_EQ(Tls.Settings->Password, "pa ss;word");
    EXPECT_EQ(Tls.Settings->Topic, "plant/hall 2");
    EXPECT_EQ(Tls.Settings->Client_Id, "line-1");
    EXPECT_EQ(Tls.Settings->Keep_Alive_S, 5);
    EXPECT_EQ(Tls.Settings->Place(), "[fd00::1]:8883");
}

// Every key and section the sample documents is one the program reads: uncommented whole, it
// gives not a line that would be told as unread.
TEST(Broker_Settings, EveryKeyTheSampleDocumentsIsRead) {
    QFile Sample(QStringLiteral(ALARM_SAMPLE_CONTROLLER_FILE));
    ASSERT_TRUE(Sample.open(QIODevice::ReadOnly));
    static const QRegularExpression Setting(QStringLiteral("^;(?=\\[|[A-Za-z_]+=)"),
                                            QRegularExpression::MultilineOption);
    const QString Text = QString::fromUtf8(Sample.readAll()).replace(Setting, QString());
    ASSERT_TRUE(Text.contains(QStringLiteral("\n[MQTT]\n"))) << Text.toStdString();
    Temp_Dir Dir;
    const QString Path = QString::fromStdString(Dir.Write("Controller.ini", Text.toStdString()));
    const Controller_File File = Read_Controller_File(Path, {Broker_Known_Section()});
    EXPECT_GT(Ini_File::Read(Path).Named_Lines().size(), 30U);
    for (const Unread_Line& Line : File.Unread)
        ADD_FAILURE() << Unread_Text(Path, Line).toStdString();
    // Without [MQTT]'s keys, its header is the one line told.
    const Controller_File Without = Read_Controller_File(Path, {});
    ASSERT_EQ(Without.Unread.size(), 1U);
    EXPECT_EQ(Without.Unread[0].Header, "MQTT");
}
