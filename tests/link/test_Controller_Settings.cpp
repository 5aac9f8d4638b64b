/*
 * Checks how an ini file becomes controller settings. Read_Controller_File turns a path into a
 * Controller_File, which holds either the controllers in the file's order with the watch's history
 * keys, or one error text. The tables write each row to a file of its own through Read_Text and
 * compare the outcome; Lone picks the single controller where one is expected. Faults are mostly
 * compared word for word with the path in front, so rewording a message in the reader means
 * changing its row here. Controller_Names and Read_Controller_Sections read the same paths and
 * must agree with the full reader.
 */
#include "Controller_Sections.h"
#include "Controller_Settings.h"
#include "Ini_Case.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <functional>

namespace {
// A file of its own each time: Qt keeps what it read of a file and reads it again only when
// its size or time changed, which a test's quick rewrites may not do.
Controller_File Read_Text(const Temp_Dir& Dir, const std::string& Text,
                          const std::string& Name = "Controller.ini") {
    // Dir.Write gives back the path it wrote, which is read at once. A test that reads more than
    // one text from the same folder has to pass a name for the others, or it would rewrite the
    // default file.
    return Read_Controller_File(QString::fromStdString(Dir.Write(Name, Text)), {});
}

// The one controller a file names, or null.
const Controller_Settings* Lone(const Controller_File& File) {
    // The pointer leads into File, so the caller must keep File in a variable for as long as it is
    // used. A fault, no controller and several controllers all give null.
    return File.Ok() && File.Controllers.size() == 1 ? &File.Controllers.front() : nullptr;
}
} // namespace

// Covers both ways to reach a controller, Host for TCP and Serial_Port for a serial line, first
// with as few keys as possible and then with values that differ from the defaults.
TEST(Controller_File, DefaultsAndEveryKeyOfBothKinds) {
    Temp_Dir Dir;
    // Host and the two registers are all that a TCP controller must give. The port, unit, register
    // type, word order and times checked below come from the defaults.
    const auto Tcp = Read_Text(Dir, "[Controller]\nHost=plc.example\n"
                                    "Alarm_Register=100\nAlarm_E_Register=102\n");
    ASSERT_TRUE(Lone(Tcp)) << Tcp.Error.toStdString();
    // A reference into Tcp, which stays alive to the end of the test.
    const Controller_Settings& T = *Lone(Tcp);
    EXPECT_TRUE(T.Is_Tcp());
    EXPECT_EQ(T.Port, 502);
    EXPECT_EQ(T.Unit, 1);
    EXPECT_EQ(T.Registers, Register_Type::Holding);
    EXPECT_EQ(T.Order, Word_Order::High_First);
    EXPECT_EQ(T.Poll_Ms, 1000);
    EXPECT_EQ(T.Timeout_Ms, 1000);
    EXPECT_EQ(T.Place(), "plc.example:502 (unit 1)");

    // Each key differs from its default, so a key that was ignored would show. Spaces around the
    // equals sign and words in capitals are accepted, and 65534 and 100 are the outermost values
    // allowed for a register and for Poll_Ms.
    const auto Rtu = Read_Text(Dir,
                               "[Controller]\nSerial_Port = COM3\nBaud=9600\nParity=Odd\n"
                               "Stop_Bits=2\nUnit=17\nAlarm_Register=0\n"
                               "Alarm_E_Register=65534\nRegister_Type=INPUT\n"
                               "Word_Order=low_first\nPoll_Ms=100\nTimeout_Ms=250\n",
                               "rtu.ini");
    ASSERT_TRUE(Lone(Rtu)) << Rtu.Error.toStdString();
    const Controller_Settings& R = *Lone(Rtu);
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
    // A serial place names the device and the unit, with no port number as TCP has.
    EXPECT_EQ(R.Place(), "COM3 (unit 17)");

    // Leaves the line settings out. The defaults expected here differ from all three values of the
    // file before, so nothing can have been carried over from it.
    const auto Rtu_Defaults = Read_Text(Dir,
                                        "[Controller]\nSerial_Port=/dev/ttyUSB0\n"
                                        "Alarm_Register=1\nAlarm_E_Register=3\n",
                                        "rtu_defaults.ini");
    ASSERT_TRUE(Lone(Rtu_Defaults));
    EXPECT_EQ(Lone(Rtu_Defaults)->Baud, 19200);
    EXPECT_EQ(Lone(Rtu_Defaults)->Parity, QSerialPort::EvenParity);
    EXPECT_EQ(Lone(Rtu_Defaults)->Stop_Bits, QSerialPort::OneStop);

    // An address full of colons is put in brackets, so that the port behind it can be told apart.
    // Unit 0 is accepted here on TCP, while a serial line starts at 1, as a row of the next test
    // shows.
    const auto V6 = Read_Text(Dir,
                              "[Controller]\nHost=::1\nPort=1502\nUnit=0\n"
                              "Alarm_Register=1\nAlarm_E_Register=3\n",
                              "v6.ini");
    ASSERT_TRUE(Lone(V6));
    EXPECT_EQ(Lone(V6)->Place(), "[::1]:1502 (unit 0)");
}

// One fault to a row, and the message must name the section, the key, what is allowed and what was
// found.
TEST(Controller_File, AFaultNamesTheFileAndTheKey) {
    Temp_Dir Dir;
    // The two registers that must be given, with good values, so that a row using them has just
    // the fault it is meant to show.
    const std::string Words = "Alarm_Register=100\nAlarm_E_Register=102\n";
    // Numbers are tried one step outside their range where that tells something: Unit 256 against
    // 255 on TCP and 0 against 1 on a serial line, or Poll_Ms 99 against 100. Hex, fractions and
    // words are no whole numbers. The value 1,000 comes back as "1, 000" because Qt's ini format
    // takes the comma for a separator of list items, and the parts are joined again for the
    // message.
    const struct {
        std::string Text;
        std::string Message; // after the file's path
    } Cases[] = {
        {"[Controller]\n" + Words, "[Controller] Host or Serial_Port is missing"},
        {"[Controller]\nHost=a\nSerial_Port=COM1\n" + Words,
         "[Controller] Host and Serial_Port are both given: one controller, one way to reach it"},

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
        // The number makes the name unique to the row, and the same name is needed again for the
        // path at the head of the expected message.
        const std::string Name = "Controller_" + std::to_string(++Number) + ".ini";
        const auto File = Read_Text(Dir, C.Text, Name);
        EXPECT_FALSE(Lone(File)) << C.Text;
        // Compared as a whole, so a second fault reported along with the first would fail the row
        // as well.
        EXPECT_EQ(File.Error.toStdString(), (Dir.Path() / Name).string() + ": " + C.Message)
            << C.Text;
        // Each key at fault is one the section takes.
        EXPECT_TRUE(File.Unread.empty()) << C.Text;
    }
}

// Of a key given twice only the last would be read, and keys above every header by nobody:
// either is refused, naming the lines, before anything is read.
TEST(Controller_File, KeysGivenTwiceOrAboveEveryHeader) {
    Temp_Dir Dir;
    const std::string Words = "Alarm_Register=100\nAlarm_E_Register=102\n";
    // Whether Host and host are one key depends on the system, so the last row picks its expected
    // message by the same constant instead of assuming one.
    const bool Case_Counts = Ini_Name_Case == Qt::CaseSensitive;
    const struct {
        std::string Text;
        std::string Message; // after the file's path; "" for none
    } Cases[] = {
        {"Host=a\n" + Words,
         "line 1: Host= is above every section header: it belongs under [Controller]"},
        {"; the plant\n\n  Host = a\n[Controller]\n" + Words,
         "line 3: Host= is above every section header: it belongs under [Controller]"},
        {"[Controller]\nHost=a\n" + Words + "Poll_Ms=500\nPoll_Ms=5000\n",
         "[Controller] Poll_Ms is given on line 5 and again on line 6: once, on one line (only "
         "the last would be read)"},
        {"[Controller.a]\nHost=a\n" + Words + "[MQTT]\nHost=b\nTopic=t\n; Host=c\nHost=b\n",
         "[MQTT] Host is given on line 6 and again on line 9: once, on one line (only the last "
         "would be read)"},
        // The same key in two sections is two keys.
        {"[Controller.a]\nHost=a\n" + Words + "[Controller.b]\nHost=b\n" + Words, ""},
        // Names as the reader compares them: two keys on Linux, one given twice on Windows.
        {"[Controller]\nHost=a\n" + Words + "host=b\n",
         Case_Counts ? ""
                     : "[Controller] host is given on line 2 and again on line 5: once, on "
                       "one line (only the last would be read)"},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        const std::string Name = "Twice_" + std::to_string(++Number) + ".ini";
        const auto File = Read_Text(Dir, C.Text, Name);
        const std::string Path = (Dir.Path() / Name).string();
        // An empty Message stands for a file that reads well, and then the error must be empty
        // too, without a path in front.
        EXPECT_EQ(File.Error.toStdString(), C.Message.empty() ? "" : Path + ": " + C.Message)
            << C.Text;
        // No controller is handed out from a file at fault, not even one whose own section is
        // good.
        EXPECT_EQ(File.Controllers.empty(), !C.Message.empty()) << C.Text;
        // The window offers no controller of such a file: reading it tells the fault.
        EXPECT_EQ(Controller_Names(QString::fromStdString(Path)).isEmpty(), !C.Message.empty())
            << C.Text;
    }
}

// The history's path is taken relative to the folder of the ini file and not to the folder the
// program runs in. A file without the key, or with an empty one, gives an empty path and keeps the
// default of 400 days.
TEST(Controller_File, TheHistoryBesideTheFile) {
    Temp_Dir Dir;
    const std::string Words = "[Controller]\nHost=a\nAlarm_Register=1\nAlarm_E_Register=3\n";
    const QString Folder = QString::fromStdString(Dir.Path().string());
    // As Qt writes a path on this system: "C:/var/..." for "/var/..." on Windows.
    const auto Beside = [&](const char* Name) {
        // Builds the expected path as the reader should: a relative name is joined to the folder,
        // an absolute one is left as it is, and cleanPath then resolves parts such as "..".
        return QDir::cleanPath(QDir(Folder).absoluteFilePath(QString::fromUtf8(Name)));
    };
    // The row with tab.sqlite tells whether backslashes are left alone inside quotes, since an
    // escape would turn the backslash and the t into a tab character. The unquoted row also shows
    // that a comment after the value is cut off together with the space before it.
    const struct {
        std::string Key;
        QString File;
        int Days;
    } Cases[] = {
        {"", "", 400},
        {"History=\n", "", 400},
        {"History=alarms/line 4.sqlite\nHistory_Days=30\n", Beside("alarms/line 4.sqlite"), 30},
        {"History=../shared.sqlite\n", Beside("../shared.sqlite"), 400},
        // Written as Windows paths are: a backslash is no escape here.
        {"History=alarms\\line 4.sqlite ; the line's\n", Beside("alarms\\line 4.sqlite"), 400},
        {"History=\"alarms\\tab.sqlite\"\n", Beside("alarms\\tab.sqlite"), 400},
        {"History=/var/lib/alarm-decoder/history.sqlite\nHistory_Days=36500\n",
         Beside("/var/lib/alarm-decoder/history.sqlite"), 36500},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        const auto File =
            Read_Text(Dir, Words + C.Key, "History_" + std::to_string(++Number) + ".ini");
        // The history keys stand in the lone [Controller] section here, so the file must still
        // read as one good controller before its history is looked at.
        ASSERT_TRUE(Lone(File)) << File.Error.toStdString();
        EXPECT_EQ(File.History_File, C.File) << C.Key;
        EXPECT_EQ(File.History_Days, C.Days) << C.Key;
    }
}

// A file that is missing and a path that is a folder are told apart, so that the user learns which
// of the two to mend.
TEST(Controller_File, AFileThatCannotBeReadSaysSo) {
    Temp_Dir Dir;
    const QString Missing = QString::fromStdString((Dir.Path() / "none.ini").string());
    const auto File = Read_Controller_File(Missing, {});
    EXPECT_FALSE(Lone(File));
    EXPECT_EQ(File.Error, Missing + ": cannot read the file");
    // The folder does exist, so the plain message about an unreadable file would mislead, and a
    // reason is added.
    const QString Folder = QString::fromStdString(Dir.Path().string());
    EXPECT_EQ(Read_Controller_File(Folder, {}).Error,
              Folder + ": cannot read the file: it is a folder, not a regular file");
}

// Reads the sample file itself, so a sample that no longer parses fails here. Its address and
// registers are pinned, and a change to them in the sample has to be made here too.
TEST(Controller_File, TheSampleReadsAsItSays) {
    // The macro has to expand to a string literal, since QStringLiteral takes nothing else.
    const auto Sample = Read_Controller_File(QStringLiteral(ALARM_SAMPLE_CONTROLLER_FILE), {});
    ASSERT_TRUE(Lone(Sample)) << Sample.Error.toStdString();
    EXPECT_EQ(Lone(Sample)->Place(), "192.168.0.10:502 (unit 1)");
    EXPECT_EQ(Lone(Sample)->Alarm_Register, 100);
    EXPECT_EQ(Lone(Sample)->Alarm_E_Register, 102);
}

// Several controllers in one file. They must come out in the order in which they are written, with
// the lone [Controller] standing among the named ones.
TEST(Controller_File, NamedSectionsInTheFilesOrder) {
    Temp_Dir Dir;
    const std::string Words = "Alarm_Register=1\nAlarm_E_Register=3\n";
    // The order is deliberately not alphabetical: sorted by name, the long one would come first
    // and not last. That name has 32 characters, 26 letters and 6 digits, the most allowed. The
    // [MQTT] section has a Host as well but must not count as a controller.
    const auto File = Read_Text(Dir, "[MQTT]\nHost=broker\n"
                                     "[Controller.Press_2]\nHost=10.0.0.2\n" +
                                         Words + "Poll_Ms=500\n[Controller.line-a]\n" +
                                         "Serial_Port=COM4\nUnit=3\n" + Words +
                                         "[Controller]\nName=Main\nHost=10.0.0.1\n" + Words +
                                         "[Controller.ABCDEFGHIJKLMNOPQRSTUVWXYZ012345]\n"
                                         "Host=10.0.0.3\n" +
                                         Words);
    ASSERT_TRUE(File.Ok()) << File.Error.toStdString();
    std::vector<std::string> Names;
    // Name and place are joined into one string, so a single comparison covers the order, the
    // names and which address belongs to which name.
    for (const Controller_Settings& C : File.Controllers)
        Names.push_back(C.Name.toStdString() + " " + C.Place().toStdString());
    EXPECT_EQ(Names, (std::vector<std::string>{"Press_2 10.0.0.2:502 (unit 1)",
                                               "line-a COM4 (unit 3)", "Main 10.0.0.1:502 (unit 1)",
                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 10.0.0.3:502 "
                                               "(unit 1)"}));
    // Poll_Ms was given for Press_2 alone. The third controller still has the default of 1000, so
    // a key does not carry over into later sections.
    EXPECT_EQ(File.Controllers[0].Poll_Ms, 500);
    EXPECT_EQ(File.Controllers[2].Poll_Ms, 1000);
    // Reads the file a second time, under the default name that Read_Text gave it, and must list
    // the same names in the same order.
    EXPECT_EQ(Controller_Names(QString::fromStdString((Dir.Path() / "Controller.ini").string())),
              (QStringList{"Press_2", "line-a", "Main", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}));

    // The lone section as it has always been: named "controller".
    const auto Plain = Read_Text(Dir, "[Controller]\nHost=a\n" + Words, "plain.ini");
    ASSERT_TRUE(Lone(Plain));
    // The name given to a lone section that has no Name key. It takes part in the check for names
    // used twice, as a row of the next test shows.
    EXPECT_EQ(Lone(Plain)->Name, "controller");
}

// Faults that lie in the sections themselves: names used twice or badly formed, and keys placed in
// a section where they do not belong.
TEST(Controller_File, NamesAndSectionsAtFault) {
    Temp_Dir Dir;
    const std::string Words = "Alarm_Register=1\nAlarm_E_Register=3\n";
    // A complete and valid body for a section, so that a row's fault lies in its headers or in the
    // keys added around it.
    const std::string A = "Host=10.0.0.1\n" + Words;
    // Names clash without regard to case, and the default name of a lone [Controller] clashes too,
    // as with [Controller.controller]. The longest name here has 33 characters, one more than
    // allowed. The bytes in the Pr...sse row are a letter in UTF-8 outside A to Z, and the message
    // must give them back unchanged.
    const struct {
        std::string Text;
        std::string Message; // after the file's path
    } Cases[] = {
        {"[Controller.a]\n" + A + "[Controller.A]\n" + A,
         "[Controller.A] \"A\" is the name of [Controller.a] already: each controller a name of "
         "its own (names compare without regard to case)"},
        {"[Controller.pump]\n" + A + "[Controller]\nName=PUMP\n" + A,
         "[Controller] Name \"PUMP\" is the name of [Controller.pump] already: each controller "
         "a name of its own (names compare without regard to case)"},
        {"[Controller.controller]\n" + A + "[Controller]\n" + A,
         "[Controller] Name \"controller\" is the name of [Controller.controller] already: each "
         "controller a name of its own (names compare without regard to case)"},
        {"[Controller.a]\n" + A + "[Controller.a]\nUnit=2\n",
         "[Controller.a] \"a\" is the name of [Controller.a] already: each controller a name of "
         "its own (names compare without regard to case)"},
        {"[Controller]\n" + A + "[Controller]\nUnit=2\n",
         "[Controller] is there twice: one section a controller"},
        {"[Controller.a b]\n" + A,
         "[Controller.a b] \"a b\" is no name for a controller: 1 to 32 letters A to Z, digits, _ "
         "or -"},
        {"[Controller.]\n" + A,
         "[Controller.] \"\" is no name for a controller: 1 to 32 letters A to Z, digits, _ or -"},
        {"[Controller.Pr\xc3\xa4sse]\n" + A, "[Controller.Pr\xc3\xa4sse] \"Pr\xc3\xa4sse\" is no "
                                             "name for a controller: 1 to 32 letters A "
                                             "to Z, digits, _ or -"},
        {"[Controller.ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456]\n" + A,
         "[Controller.ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456] \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\" is "
         "no "
         "name for a controller: 1 to 32 letters A to Z, digits, _ or -"},
        {"[Controller]\nName=main line\n" + A,
         "[Controller] Name \"main line\" is no name for a controller: 1 to 32 letters A to Z, "
         "digits, _ or -"},
        {"[Controllers]\n" + A,
         "[Controllers] is no controller's section: write [Controller] or [Controller.NAME]"},
        // A fault in any section, the first in the file.
        {"[Controller.a]\n" + A + "[Controller.b]\nHost=x\nPort=0\n" + Words,
         "[Controller.b] Port must be a whole number from 1 to 65535, not \"0\""},
        {"[Controller.a]\n" + A + "[Controller.b]\n" + Words,
         "[Controller.b] Host or Serial_Port is missing"},
        {"[Controller.a]\nName=b\n" + A,
         "[Controller.a] Name is for the lone [Controller]: here the section's header names the "
         "controller"},
        {"[Controller.a]\nHistory=h.sqlite\n" + A,
         "[Controller.a] History belongs to the whole watch: give it in [Watch]"},
        {"[Controller.a]\nHistory_Days=3\n" + A,
         "[Controller.a] History_Days belongs to the whole watch: give it in [Watch]"},
        {"[Controller]\nHistory=h.sqlite\n" + A + "[Watch]\nHistory=i.sqlite\n",
         "[Watch] History is given in [Controller] too: once, in one of them"},
        {"[Controller.a]\n" + A + "[Watch]\nHistory_Days=0\n",
         "[Watch] History_Days must be a whole number from 1 to 36500, not \"0\""},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        const std::string Name = "Sections_" + std::to_string(++Number) + ".ini";
        const auto File = Read_Text(Dir, C.Text, Name);
        EXPECT_FALSE(File.Ok()) << C.Text;
        // In the rows where only [Controller.b] is at fault, [Controller.a] is complete, and still
        // it must not be handed out: a file is taken whole or not at all.
        EXPECT_TRUE(File.Controllers.empty()) << C.Text;
        EXPECT_EQ(File.Error.toStdString(), (Dir.Path() / Name).string() + ": " + C.Message)
            << C.Text;
    }
}

// Controllers that share a serial line must agree on its settings and differ in their units.
// Whether two ports are the same line is decided by the device they lead to and not by how the
// name is written.
TEST(Controller_File, ControllersOnOneSerialLineAgree) {
    Temp_Dir Dir;
    const std::string Words = "Alarm_Register=1\nAlarm_E_Register=3\n";
    // An ordinary empty file stands for the device. Nothing is opened as a serial port here, the
    // path only has to exist so that a link can lead to it.
    const std::string Line = Dir.Write("ttyLine", "");
    // The same device under another name is the same line: a link where the system lets a test
    // make one (Wine does not, Windows only for administrators), else a path through ".".
    std::string Link = (Dir.Path() / "by-id").string();
    // This form of the call reports a refusal through the error code and does not throw, so the
    // test can fall back to the second way of writing the path.
    std::error_code No_Link;
    std::filesystem::create_symlink(Line, Link, No_Link);
    if (No_Link)
        Link = (Dir.Path() / "." / "ttyLine").string();
    // Builds a named serial section. More is added at its end for the settings a row wants to
    // differ in, and what is left out falls back to the defaults.
    const auto Unit = [&](const std::string& Name, const std::string& Port, int Number,
                          const std::string& More = "") {
        return "[Controller." + Name + "]\nSerial_Port=" + Port +
               "\nUnit=" + std::to_string(Number) + "\n" + Words + More;
    };
    // All of this is allowed. The first two share a line with equal settings, "none" and "None"
    // being the same, and have units 1 and 2. The third uses unit 1 again with other settings, but
    // on another line. The last two have the same host and unit, which is no fault on TCP.
    const auto Shared = Read_Text(
        Dir,
        Unit("a", Line, 1, "Baud=9600\nParity=none\n") +
            Unit("b", Link, 2, "Baud=9600\nParity=None\n") + Unit("c", "/dev/ttyOther", 1) +
            "[Controller.t]\nHost=a\nUnit=1\n" + Words + "[Controller.u]\nHost=a\nUnit=1\n" + Words,
        "shared.ini");
    ASSERT_TRUE(Shared.Ok()) << Shared.Error.toStdString();
    ASSERT_EQ(Shared.Controllers.size(), 5u);
    // The key is what decides that two ports are one line: the file and the other path to it must
    // give the same key, and a different device another one.
    EXPECT_EQ(Serial_Line_Key(Shared.Controllers[0].Serial_Port),
              Serial_Line_Key(Shared.Controllers[1].Serial_Port));
    EXPECT_NE(Serial_Line_Key(Shared.Controllers[0].Serial_Port),
              Serial_Line_Key(Shared.Controllers[2].Serial_Port));
    // Port names of this kind compare without regard to case, also where no such device exists.
    EXPECT_EQ(Serial_Line_Key("com3"), Serial_Line_Key("COM3"));

    // Defaults count as settings: a section that gives no Baud has 19200 and so disagrees with one
    // that says 9600. The later section is the one blamed, and the message shows the line as that
    // section writes it, hence Link in the rows where the second section uses it.
    const struct {
        std::string Text;
        std::string Message;
    } Cases[] = {
        {Unit("a", Line, 1) + Unit("b", Line, 2, "Baud=9600\n"),
         "[Controller.b] Baud is 9600 where [Controller.a] on the same serial line " + Line +
             " has 19200: controllers on one line share its settings"},
        {Unit("a", Line, 1, "Parity=odd\n") + Unit("b", Link, 2),
         "[Controller.b] Parity is even where [Controller.a] on the same serial line " + Link +
             " has odd: controllers on one line share its settings"},
        {Unit("a", Line, 1) + Unit("b", Line, 2, "Stop_Bits=2\n"),
         "[Controller.b] Stop_Bits is 2 where [Controller.a] on the same serial line " + Line +
             " has 1: controllers on one line share its settings"},
        {Unit("a", Line, 5) + Unit("b", Link, 5),
         "[Controller.b] Unit 5 is that of [Controller.a] on the same serial line " + Link +
             ": each controller on a line answers to a unit of its own"},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        const std::string Name = "Line_" + std::to_string(++Number) + ".ini";
        const auto File = Read_Text(Dir, C.Text, Name);
        // The whole message is compared, so it must name both sections, the setting and both
        // values.
        EXPECT_EQ(File.Error.toStdString(), (Dir.Path() / Name).string() + ": " + C.Message)
            << C.Text;
    }
}

// History and History_Days belong to the watch as a whole. They may stand in [Watch], or in
// [Controller] when it has no name, but the same key in both is refused, as the table of section
// faults shows.
TEST(Controller_File, TheWatchsKeysInWatchOrTheLoneSection) {
    Temp_Dir Dir;
    // As Qt writes a path: "C:/users/..." on Windows.
    const QString Folder = QDir::fromNativeSeparators(QString::fromStdString(Dir.Path().string()));
    const std::string A = "Host=a\nAlarm_Register=1\nAlarm_E_Register=3\n";
    // With named controllers [Watch] is the place for these keys. It stands above the controllers
    // here, and its relative path still counts from the file's folder.
    const auto Watch = Read_Text(Dir,
                                 "[Watch]\nHistory=site.sqlite\nHistory_Days=90\n"
                                 "[Controller.a]\n" +
                                     A + "[Controller.b]\n" + A,
                                 "watch.ini");
    ASSERT_TRUE(Watch.Ok()) << Watch.Error.toStdString();
    EXPECT_EQ(Watch.History_File, Folder + "/site.sqlite");
    EXPECT_EQ(Watch.History_Days, 90);
    // Split between them, each key once.
    const auto Split = Read_Text(
        Dir, "[Controller]\nHistory=old.sqlite\n" + A + "[Watch]\nHistory_Days=7\n", "split.ini");
    // The two keys are looked up one by one, so a file may give the path in [Controller] and the
    // days in [Watch] without a fault.
    ASSERT_TRUE(Split.Ok()) << Split.Error.toStdString();
    EXPECT_EQ(Split.History_File, Folder + "/old.sqlite");
    EXPECT_EQ(Split.History_Days, 7);
}

// A file with no live controller key is not at fault, it just has nothing set up yet. As soon as a
// controller key is given, the file counts as an attempt and what is missing is told.
TEST(Controller_File, AFileThatConfiguresNothing) {
    Temp_Dir Dir;
    // Headers whose keys are all commented out still configure nothing, and so do sections that
    // belong to something else. A lone Poll_Ms is enough to turn this around, since then Host or
    // Serial_Port is missing.
    const struct {
        std::string Text;
        bool Nothing;
    } Cases[] = {
        {"", true},
        {"; [Controller]\n; Host=192.168.0.10\n", true},
        {"[Controller]\n; Host=192.168.0.10\n[Controller.second]\n;Host=10.0.0.2\n", true},
        {"[MQTT]\nHost=broker\n[Watch]\nHistory=h.sqlite\n", true},
        // Keys without their section are a mistake to be told, not nothing.
        {"Host=a\nAlarm_Register=1\nAlarm_E_Register=3\n", false},
        {"[Controller]\nPoll_Ms=100\n", false},
    };
    int Number = 0;
    for (const auto& C : Cases) {
        const std::string Name = "Nothing_" + std::to_string(++Number) + ".ini";
        const auto File = Read_Text(Dir, C.Text, Name);
        EXPECT_EQ(File.Configures_Nothing(), C.Nothing) << C.Text;
        // In these rows a file reads well exactly when it configures nothing, so the same flag
        // serves for both checks.
        EXPECT_EQ(File.Ok(), C.Nothing) << C.Text << File.Error.toStdString();
        const QString Path = QString::fromStdString((Dir.Path() / Name).string());
        // The sections are read here without going through the full reader, and the two must give
        // the same answer.
        EXPECT_EQ(Read_Controller_Sections(Path).Configures_Nothing(), C.Nothing) << C.Text;
        if (C.Nothing) {
            EXPECT_TRUE(Controller_Names(Path).isEmpty()) << C.Text;
        }
    }
}

// Builds the settings by hand, without a file, and checks that the text joins the place, with its
// port and unit, to the reason passed in.
TEST(Read_Failure_Text, NamesWhereAndWhy) {
    Controller_Settings Settings;
    Settings.Host = QStringLiteral("10.0.0.7");
    Settings.Port = 1502;
    Settings.Unit = 3;
    EXPECT_EQ(Read_Failure_Text(Settings, QStringLiteral("no answer within 1000 ms")),
              "cannot read the controller at 10.0.0.7:1502 (unit 3): no answer within 1000 ms");
}

// Host may hold a name, an IPv4 address or an IPv6 address, with or without a port behind it. The
// test fixes how these are told apart and how each is shown again.
TEST(Controller_File, HostAsPeopleWriteIt) {
    Temp_Dir Dir;
    // A row sets either Place or Fault and leaves the other null, and the loop uses Place to
    // decide which outcome to check.
    struct Case {
        const char* Host;
        const char* Port;  // the Port key, or null
        const char* Place; // as shown, or null where refused
        const char* Fault; // part of the refusal
    };
    const Case Cases[] = {
        {"::1", nullptr, "[::1]:502 (unit 1)", nullptr},
        {"0:0:0:0:0:0:0:1", "15022", "[0:0:0:0:0:0:0:1]:15022 (unit 1)", nullptr},
        {"fe80::1%eth0", nullptr, "[fe80::1%eth0]:502 (unit 1)", nullptr},
        {"[::1]", "15022", "[::1]:15022 (unit 1)", nullptr},
        {"[::1]:502", nullptr, "[::1]:502 (unit 1)", nullptr},
        {"[::1]:15022", "15022", "[::1]:15022 (unit 1)", nullptr},
        {"127.0.0.1:15020", nullptr, "127.0.0.1:15020 (unit 1)", nullptr},
        {"plc-7.hall_2.example.", nullptr, "plc-7.hall_2.example.:502 (unit 1)", nullptr},
        {"[::1]:502", "503", nullptr, "[Controller] Port is 503 where Host gives port 502"},
        {"[::1", nullptr, nullptr, "[Controller] Host has [ without ]"},
        {"[::1]x", nullptr, nullptr, "[Controller] Host has more after ]"},
        {"[plc]:502", nullptr, nullptr, "[Controller] Host holds no IPv6 address in brackets"},
        {"::1:502:g", nullptr, nullptr, "[Controller] Host is no IPv6 address"},
        {"plc:", nullptr, nullptr, "[Controller] Host has no port from 1 to 65535"},
        {"plc:70000", nullptr, nullptr, "[Controller] Host has no port from 1 to 65535"},
        {"plc one", nullptr, nullptr, "[Controller] Host is no host name or address"},
        {"http://plc", nullptr, nullptr, "[Controller] Host "},
        {"999.1.1.1", nullptr, nullptr, "[Controller] Host is no host name or address"},
        {"plc..example", nullptr, nullptr, "[Controller] Host is no host name or address"},
    };
    for (const Case& C : Cases) {
        std::string Text = std::string("[Controller]\nHost=") + C.Host + "\n";
        // Null leaves the key out altogether, which is not the same as giving it empty: the port
        // then comes from Host or from the default.
        if (C.Port != nullptr)
            Text += std::string("Port=") + C.Port + "\n";
        // The row's index, taken from its place in the array, makes the file name unique. This
        // works because C is a reference to the element and not a copy.
        const auto File = Read_Text(Dir, Text + "Alarm_Register=1\nAlarm_E_Register=3\n",
                                    std::string("host_") + std::to_string(&C - Cases) + ".ini");
        if (C.Place != nullptr) {
            ASSERT_TRUE(Lone(File)) << C.Host << ": " << File.Error.toStdString();
            EXPECT_EQ(Lone(File)->Place().toStdString(), C.Place) << C.Host;
        } else {
            EXPECT_FALSE(File.Ok()) << C.Host;
            // Looks for a part of the message only, as the file's path stands in front of it and
            // some rows give just the beginning of the reason.
            EXPECT_NE(File.Error.toStdString().find(C.Fault), std::string::npos)
                << C.Host << ": " << File.Error.toStdString();
        }
    }
}
