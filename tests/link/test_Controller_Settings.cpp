#include "Controller_Settings.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

namespace {
// A file of its own each time: Qt keeps what it read of a file and reads it again only when
// its size or time changed, which a test's quick rewrites may not do.
Controller_File Read_Text(const Temp_Dir& Dir, const std::string& Text,
                          const std::string& Name = "Controller.ini") {
    return Read_Controller_File(QString::fromStdString(Dir.Write(Name, Text)));
}
} // namespace

TEST(Controller_File, DefaultsAndEveryKeyOfBothKinds) {
    Temp_Dir Dir;
    const auto Tcp = Read_Text(Dir, "[Controller]\nHost=plc.example\n"
                                    "Alarm_Register=100\nAlarm_E_Register=102\n");
    ASSERT_TRUE(Tcp.Settings) << Tcp.Error.toStdString();
    const Controller_Settings& T = *Tcp.Settings;
    EXPECT_TRUE(T.Is_Tcp());
    EXPECT_EQ(T.Port, 502);
    EXPECT_EQ(T.Unit, 1);
    EXPECT_EQ(T.Registers, Register_Type::Holding);
    EXPECT_EQ(T.Order, Word_Order::High_First);
    EXPECT_EQ(T.Poll_Ms, 1000);
    EXPECT_EQ(T.Timeout_Ms, 1000);
    EXPECT_EQ(T.Place(), "plc.example:502 (unit 1)");

    const auto Rtu = Read_Text(Dir,
                               "[Controller]\nSerial_Port = COM3\nBaud=9600\nParity=Odd\n"
                               "Stop_Bits=2\nUnit=17\nAlarm_Register=0\n"
                               "Alarm_E_Register=65534\nRegister_Type=INPUT\n"
                               "Word_Order=low_first\nPoll_Ms=100\nTimeout_Ms=250\n",
                               "rtu.ini");
    ASSERT_TRUE(Rtu.Settings) << Rtu.Error.toStdString();
    const Controller_Settings& R = *Rtu.Settings;
    EXPECT_FALSE(R.Is_Tcp());
    EXPECT_EQ(R.Serial_Port, "COM3");
    EXPECT_EQ(R.Baud, 9600);
    EXPECT_EQ(R.Parity, QSerialPort::OddParity);
    EXPECT_EQ(R.Stop_Bits, QSerialPort::TwoStop);
    EXPECT_EQ(R.Unit, 17);
    EXPECT_EQ(R.Alarm_E_Register, 65534);
    EXPECT_EQ(R.Registers, Register_Type::Input);
    EXPECT_EQ(R.Order, Word_Order::Low_First);
    EXPECT_EQ(R.Poll_Ms, 100);
    EXPECT_EQ(R.Timeout_Ms, 250);
    EXPECT_EQ(R.Place(), "COM3 (unit 17)");

    const auto Rtu_Defaults = Read_Text(Dir,
                                        "[Controller]\nSerial_Port=/dev/ttyUSB0\n"
                                        "Alarm_Register=1\nAlarm_E_Register=3\n",
                                        "rtu_defaults.ini");
    ASSERT_TRUE(Rtu_Defaults.Settings);
    EXPECT_EQ(Rtu_Defaults.Settings->Baud, 19200);
    EXPECT_EQ(Rtu_Defaults.Settings->Parity, QSerialPort::EvenParity);
    EXPECT_EQ(Rtu_Defaults.Settings->Stop_Bits, QSerialPort::OneStop);

    const auto V6 = Read_Text(Dir,
                              "[Controller]\nHost=::1\nPort=1502\nUnit=0\n"
                              "Alarm_Register=1\nAlarm_E_Register=3\n",
                              "v6.ini");
    ASSERT_TRUE(V6.Settings);
    EXPECT_EQ(V6.Settings->Place(), "[::1]:1502 (unit 0)");
}

TEST(Controller_File, AFaultNamesTheFileAndTheKey) {
    Temp_Dir Dir;
    const std::string Words = "Alarm_Register=100\nAlarm_E_Register=102\n";
    const struct {
        std::string Text;
        std::string Message; // after the file's path
    } Cases[] = {
        {"[Controller]\n" + Words, "[Controller] Host or Serial_Port is missing"},
        {"[Controller]\nHost=a\nSerial_Port=COM1\n" + Words,
         "[Controller] Host and Serial_Port are both given: one controller, one way to reach it"},
        {"Host=a\n" + Words, "[Controller] Host or Serial_Port is missing"},
        {"[Controller]\nHost=a\nAlarm_Register=100\n", "[Controller] Alarm_E_Register is missing"},
        {"[Controller]\nHost=a\nAlarm_E_Register=1\n", "[Controller] Alarm_Register is missing"},
        {"[Controller]\nHost=a\nAlarm_Register=65535\nAlarm_E_Register=1\n",
         "[Controller] Alarm_Register must be a whole number from 0 to 65534, not \"65535\""},
        {"[Controller]\nHost=a\nAlarm_Register=-1\nAlarm_E_Register=1\n",
         "[Controller] Alarm_Register must be a whole number from 0 to 65534, not \"-1\""},
        {"[Controller]\nHost=a\nPort=http\n" + Words,
         "[Controller] Port must be a whole number from 1 to 65535, not \"http\""},
        {"[Controller]\nHost=a\nPort=0x1F6\n" + Words,
         "[Controller] Port must be a whole number from 1 to 65535, not \"0x1F6\""},
        {"[Controller]\nHost=a\nUnit=256\n" + Words,
         "[Controller] Unit must be a whole number from 0 to 255, not \"256\""},
        {"[Controller]\nSerial_Port=COM1\nUnit=0\n" + Words,
         "[Controller] Unit must be a whole number from 1 to 247, not \"0\""},
        {"[Controller]\nSerial_Port=COM1\nParity=mark\n" + Words,
         "[Controller] Parity must be even or odd or none, not \"mark\""},
        {"[Controller]\nSerial_Port=COM1\nStop_Bits=1.5\n" + Words,
         "[Controller] Stop_Bits must be a whole number from 1 to 2, not \"1.5\""},
        {"[Controller]\nSerial_Port=COM1\nBaud=fast\n" + Words,
         "[Controller] Baud must be a whole number from 1 to 4000000, not \"fast\""},
        {"[Controller]\nHost=a\nRegister_Type=coil\n" + Words,
         "[Controller] Register_Type must be holding or input, not \"coil\""},
        {"[Controller]\nHost=a\nWord_Order=middle\n" + Words,
         "[Controller] Word_Order must be high_first or low_first, not \"middle\""},
        {"[Controller]\nHost=a\nPoll_Ms=99\n" + Words,
         "[Controller] Poll_Ms must be a whole number from 100 to 86400000, not \"99\""},
        {"[Controller]\nHost=a\nTimeout_Ms=1,000\n" + Words,
         "[Controller] Timeout_Ms must be a whole number from 10 to 60000, not \"1, 000\""},
        {"[Controller]\nHost=a\nHistory_Days=0\n" + Words,
         "[Controller] History_Days must be a whole number from 1 to 36500, not \"0\""},
        {"[Controller]\nHost=a\nHistory_Days=a year\n" + Words,
         "[Controller] History_Days must be a whole number from 1 to 36500, not \"a year\""},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        const std::string Name = "Controller_" + std::to_string(++Number) + ".ini";
        const auto File = Read_Text(Dir, C.Text, Name);
        EXPECT_FALSE(File.Settings) << C.Text;
        EXPECT_EQ(File.Error.toStdString(), (Dir.Path() / Name).string() + ": " + C.Message)
            << C.Text;
    }
}

TEST(Controller_File, TheHistoryBesideTheFile) {
    Temp_Dir Dir;
    const std::string Words = "[Controller]\nHost=a\nAlarm_Register=1\nAlarm_E_Register=3\n";
    const QString Folder = QString::fromStdString(Dir.Path().string());
    // As Qt writes a path on this system: "C:/var/..." for "/var/..." on Windows.
    const auto Beside = [&](const char* Name) {
        return QDir::cleanPath(QDir(Folder).absoluteFilePath(QString::fromUtf8(Name)));
    };
    const struct {
        std::string Key;
        QString File;
        int Days;
    } Cases[] = {
        {"", "", 400},
        {"History=\n", "", 400},
        {"History=alarms/line 4.sqlite\nHistory_Days=30\n", Beside("alarms/line 4.sqlite"), 30},
        {"History=../shared.sqlite\n", Beside("../shared.sqlite"), 400},
        {"History=/var/lib/alarm-decoder/history.sqlite\nHistory_Days=36500\n",
         Beside("/var/lib/alarm-decoder/history.sqlite"), 36500},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        const auto File =
            Read_Text(Dir, Words + C.Key, "History_" + std::to_string(++Number) + ".ini");
        ASSERT_TRUE(File.Settings) << File.Error.toStdString();
        EXPECT_EQ(File.Settings->History_File, C.File) << C.Key;
        EXPECT_EQ(File.Settings->History_Days, C.Days) << C.Key;
    }
}

TEST(Controller_File, AFileThatCannotBeReadSaysSo) {
    Temp_Dir Dir;
    const QString Missing = QString::fromStdString((Dir.Path() / "none.ini").string());
    const auto File = Read_Controller_File(Missing);
    EXPECT_FALSE(File.Settings);
    EXPECT_EQ(File.Error, Missing + ": cannot read the file");
    const QString Folder = QString::fromStdString(Dir.Path().string());
    EXPECT_EQ(Read_Controller_File(Folder).Error, Folder + ": cannot read the file");
}

TEST(Controller_File, TheSampleReadsAsItSays) {
    const auto Sample = Read_Controller_File(QStringLiteral(ALARM_SAMPLE_CONTROLLER_FILE));
    ASSERT_TRUE(Sample.Settings) << Sample.Error.toStdString();
    EXPECT_EQ(Sample.Settings->Place(), "192.168.0.10:502 (unit 1)");
    EXPECT_EQ(Sample.Settings->Alarm_Register, 100);
    EXPECT_EQ(Sample.Settings->Alarm_E_Register, 102);
}

TEST(Read_Failure_Text, NamesWhereAndWhy) {
    Controller_Settings Settings;
    Settings.Host = QStringLiteral("10.0.0.7");
    Settings.Port = 1502;
    Settings.Unit = 3;
    EXPECT_EQ(Read_Failure_Text(Settings, QStringLiteral("no answer within 1000 ms")),
              "cannot read the controller at 10.0.0.7:1502 (unit 3): no answer within 1000 ms");
}
