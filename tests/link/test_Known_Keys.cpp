// What a controller file says that nothing reads: the nearest known name, and the lines told.
#include "Controller_Settings.h"
#include "History_Location.h"
#include "Ini_Case.h"
#include "Ini_File.h"
#include "Known_Keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Known_Keys, DistanceRegardlessOfCaseWithSwapsAsOne) {
    const struct {
        const char* A;
        const char* B;
        int Distance;
    } Cases[] = {
        {"Poll_Ms", "Poll_Ms", 0}, {"poll_ms", "POLL_MS", 0}, {"Pol_Ms", "Poll_Ms", 1},
        {"Unti", "Unit", 1},       {"Hsot", "Host", 1},       {"Host", "Port", 2},
        {"", "Unit", 4},           {"Unit", "", 4},           {"Baud", "Baud_Rate", 5},
        {"abc", "ca", 3},          {"Pumpe-Ä", "pumpe-ä", 0},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(Name_Distance(QString::fromUtf8(C.A), QString::fromUtf8(C.B)), C.Distance)
            << C.A << " " << C.B;
        EXPECT_EQ(Name_Distance(QString::fromUtf8(C.B), QString::fromUtf8(C.A)), C.Distance)
            << C.B << " " << C.A;
    }
}

TEST(Known_Keys, TheNearestKnownKeyOrNoneThatIsFar) {
    const QStringList Keys = Controller_Known_Section().Keys;
    const struct {
        const char* Written;
        const char* Nearest;
    } Cases[] = {
        {"Pol_Ms", "Poll_Ms"},
        {"poll_ms", "Poll_Ms"},
        {"Timeout", "Timeout_Ms"},
        {"Alarm_Registr", "Alarm_Register"},
        {"Alarm_E_Registr", "Alarm_E_Register"},
        {"Hots", "Host"},
        {"Serial", "Serial_Port"},
        {"Stopbits", "Stop_Bits"},
        // The first of equals, in the order the keys are declared.
        {"Hort", "Host"},
        {"Colour", ""},
        {"X", ""},
        {"", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Nearest_Name(QString::fromUtf8(C.Written), Keys).toStdString(), C.Nearest)
            << C.Written;
}

namespace {
std::vector<std::string> Told(const std::string& Text) {
    const Ini_File File = Ini_File::Parse(QStringLiteral("C.ini"), QByteArray::fromStdString(Text));
    std::vector<std::string> Lines;
    for (const Unread_Line& Line :
         Unread_Lines(File, {Controller_Known_Section(), Watch_Known_Section(),
                             Known_Section{QStringLiteral("MQTT"), {QStringLiteral("Host")}}}))
        Lines.push_back(Unread_Text(File.Path(), Line).toStdString());
    return Lines;
}
const bool Case_Counts = Ini_Name_Case == Qt::CaseSensitive;
} // namespace

TEST(Known_Keys, EachLineNothingReadsIsToldOnceWithItsLine) {
    const struct {
        std::string Text;
        std::vector<std::string> Told;
    } Cases[] = {
        {"[Controller]\nHost=a\nPol_Ms=5\nAlarm_Register=1\n",
         {"C.ini: line 3: [Controller] Pol_Ms is no key of this section, and is not read: did "
          "you mean Poll_Ms?"}},
        // Every key of the lone section, of a named one and of [Watch]: nothing to tell.
        {"[Controller]\nName=a\nHost=h\nPort=1\nSerial_Port=s\nBaud=1\nParity=none\n"
         "Stop_Bits=1\nUnit=1\nAlarm_Register=1\nAlarm_E_Register=3\nRegister_Type=input\n"
         "Word_Order=low_first\nPoll_Ms=100\nTimeout_Ms=10\nHistory=h\nHistory_Days=1\n"
         "[controller.b]\nHost=h\n[Watch]\nHistory=h\nHistory_Days=2\n[MQTT]\nHost=b\n",
         {}},
        {"[Controller.pump-1]\n; Colour=red\nColour=red\n",
         {"C.ini: line 3: [Controller.pump-1] Colour is no key of this section, and is not "
          "read"}},
        // A key of another section, and a key of a group below: neither is read.
        {"[Watch]\nHost=a\n[Controller]\nPoll\\Ms=5\n",
         {"C.ini: line 2: [Watch] Host is no key of this section, and is not read",
          "C.ini: line 4: [Controller] Poll/Ms is no key of this section, and is not read: did "
          "you mean Poll_Ms?"}},
        // A section nobody reads: its header told, its keys with it.
        {"[MQQT]\nHost=a\nPort=1\n[Controler.pump]\nHost=b\n[Notes]\nText=x\n",
         {"C.ini: line 1: [MQQT] is no section this program reads, and none of its keys is "
          "read: did you mean [MQTT]?",
          "C.ini: line 4: [Controler.pump] is no section this program reads, and none of its "
          "keys is read: did you mean [Controller.pump]?",
          "C.ini: line 6: [Notes] is no section this program reads, and none of its keys is "
          "read"}},
        // Keys above every header are refused rather than told (Controller_Sections).
        {"Host=a\n[Controller]\nHost=a\n", {}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Told(C.Text), C.Told) << C.Text;
}

// As the sections are read on each system: by case on Linux, regardless of it on Windows.
TEST(Known_Keys, CaseAsTheReadersTellIt) {
    const std::vector<std::string> Lower_Key =
        Case_Counts ? std::vector<std::string>{"C.ini: line 2: [Controller] host is no key of "
                                               "this section, and is not read: did you mean "
                                               "Host?"}
                    : std::vector<std::string>{};
    EXPECT_EQ(Told("[Controller]\nhost=a\n"), Lower_Key);
    const std::vector<std::string> Lower_Section =
        Case_Counts ? std::vector<std::string>{"C.ini: line 1: [mqtt] is no section this "
                                               "program reads, and none of its keys is read: did "
                                               "you mean [MQTT]?"}
                    : std::vector<std::string>{};
    EXPECT_EQ(Told("[mqtt]\nHost=a\n"), Lower_Section);
    // A controller's section is told in any case everywhere, as its header is.
    EXPECT_EQ(Told("[CONTROLLER.a]\nHost=a\n"), std::vector<std::string>{});
}
