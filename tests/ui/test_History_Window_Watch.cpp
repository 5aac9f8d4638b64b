// The Alarm History window following a watch that the terminal program runs beside it, against
// an independent Modbus server on loopback.
#include "Event_Model.h"
#include "Modbus_Server.h"
#include "Report_Model.h"
#include "THistory_Form.h"
#include "Ui_Test_Support.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

// Runs the window beside a live watch that polls a Modbus server and writes the history the window
// reads, once with the terminal program as the writer and once with the program's own watch. The
// tests change registers on the server, and the change has to travel through the watch and the
// history file into the window's models. Each step is asynchronous, so the tests wait for the
// expected rows, with up to 30 seconds, before they change the registers again. Column reads one
// column of a model from top to bottom as its cells are displayed.
QStringList Column(QAbstractItemModel& Model, int Column) {
    QStringList Cells;
    for (int Row = 0; Row < Model.rowCount(); ++Row)
        Cells.append(Model.index(Row, Column).data().toString());
    return Cells;
}

TEST(History_Window_Watch, FollowsAWatchOfTheTerminalProgramBesideIt) {
    Modbus_Server Server;
    // Unit 1 starts with all four registers from 100 on at zero, so no flag is active before the
    // watch begins.
    Server.Command("set 1 holding 100 0 0 0 0");
    App_Fixture Site([&](const Temp_Dir& Dir) {
        Dir.Write("Controller.ini",
                  "[Controller]\nHost=127.0.0.1\nPort=" + std::to_string(Server.Port()) +
                      "\nAlarm_Register=100\nAlarm_E_Register=102\n"
                      "Poll_Ms=100\nHistory=watched.sqlite\n");
    });
    Site.Show();
    Site.Find<QAction>("Alarm_History")->trigger();
    auto* Window = qobject_cast<THistory_Form*>(Site.App.History->Window());
    ASSERT_NE(Window, nullptr);
    // The models are fetched once and used to the end, so the window has to keep the same ones
    // while it reads again.
    auto& Summary = *Window->findChild<QTableView*>("Summary_Table")->model();
    auto& Events = *Window->findChild<QTableView*>("Events_Table")->model();
    auto& Timeline = *Window->findChild<Timeline_View*>("Timeline");

    QProcess Watch;
    // The controller file is passed by a relative name, so the watch has to start in the folder
    // that holds it.
    Watch.setWorkingDirectory(QString::fromStdString(Site.Dir.Path().string()));
    Watch.start(QStringLiteral(ALARM_DECODE_PROGRAM),
                {QStringLiteral("--watch"), QStringLiteral("--controller"),
                 QStringLiteral("Controller.ini")});
    ASSERT_TRUE(Watch.waitForStarted());
    // Each pair of registers is one 32-bit value, high word first. The first is 5, bits 0 and 2,
    // which gives E001 and E003; the second is 1, and its bit 0 is E033.
    Server.Command("set 1 holding 100 0 5 0 1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Column(Summary, Report_Model::Flag) == QStringList{"E001", "E003", "E033"};
        },
        30000))
        << Column(Summary, Report_Model::Flag).join(' ').toStdString();
    EXPECT_EQ(Column(Summary, Report_Model::Still_Active), (QStringList{"yes", "yes", "yes"}));

    // 4 leaves only bit 2, E003, and the second value drops to 0, so exactly E001 and E033 are
    // cleared.
    Server.Command("set 1 holding 100 0 4 0 0");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Column(Events, Event_Model::State).count(QStringLiteral("cleared")) == 2; },
        30000));
    // Both are cleared by the same register change, so either may be listed first.
    EXPECT_EQ(Column(Events, Event_Model::Flag).mid(0, 2).join(' ') == "E001 E033" ||
                  Column(Events, Event_Model::Flag).mid(0, 2).join(' ') == "E033 E001",
              true)
        << Column(Events, Event_Model::Flag).join(' ').toStdString();
    // The report is read again beside the events: what a user sees a moment later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Column(Summary, Report_Model::Still_Active) == QStringList{"no", "yes", "no"};
        },
        30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::vector<int> Flags;
            for (const Timeline_Row& Row : Timeline.Rows())
                Flags.push_back(Row.Flag);
            // No row 0 in front: the controller answered throughout, so the timeline has nothing
            // to show for it.
            return Flags == std::vector<int>{1, 3, 33} && !Timeline.Waiting();
        },
        30000));

    Watch.terminate();
    EXPECT_TRUE(Watch.waitForFinished(30000));
}

// Opens File, then the submenu and its item by their access letters, or the item alone.
void Choose(App_Fixture& Site, Qt::Key Item, std::optional<Qt::Key> Sub_Item = {}) {
    Site.Show();
    QTest::keyClick(&Site.Form(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    // Kept so that the submenu can be told from the menu it opens out of; both are popups, and the
    // second key must go to the new one.
    QWidget* File = QApplication::activePopupWidget();
    QTest::keyClick(File, Item);
    if (!Sub_Item)
        return;
    ASSERT_TRUE(QTest::qWaitFor([File] {
        return QApplication::activePopupWidget() != nullptr &&
               QApplication::activePopupWidget() != File;
    }));
    QTest::keyClick(QApplication::activePopupWidget(), *Sub_Item);
}

// [Watch] History= of a file of several controllers, quoted, with a backslash (a separator on
// Windows, part of the name here): the window's watch writes it, and its Alarm History window
// shows that file, by its title and by its rows.
TEST(History_Window_Watch, TheWindowsWatchAndItsAlarmHistoryMeanOneFile) {
    Modbus_Server Server;
    // The units differ on purpose: 5 on unit 1 would give E001 and E003, while 2 and 1 on unit 2
    // give E002 and E033. What is shown thus tells which controller was read.
    Server.Command("set 1 holding 100 0 5 0 0");
    Server.Command("set 2 holding 100 0 2 0 1");
    // Builds one controller's section; both use the same server and port and differ in name and
    // unit.
    const auto Section = [&](const char* Name, int Unit) {
        return std::string("[Controller.") + Name +
               "]\nHost=127.0.0.1\nPort=" + std::to_string(Server.Port()) +
               "\nUnit=" + std::to_string(Unit) +
               "\nAlarm_Register=100\nAlarm_E_Register=102\nPoll_Ms=100\n";
    };
    App_Fixture Site([&](const Temp_Dir& Dir) {
        Dir.Write("Controller.ini", "[Watch]\nHistory = \"alarms\\plant.sqlite\" ; the plant's\n" +
                                        Section("press", 1) + Section("pump", 2));
    });
    const std::filesystem::path Written = Site.Dir.Path() / "alarms\\plant.sqlite";
    Choose(Site, Qt::Key_W, Qt::Key_U);
    // 2 is the low value of unit 2, so this waits until the pump has been read, and not the press
    // with its 5.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Site.Edit("E_Code_low32")->text() == "2"; }, 30000));
    // The history is opened only after the watch has made the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(Written); }, 30000));

    Choose(Site, Qt::Key_A);
    auto* Window = qobject_cast<THistory_Form*>(Site.App.History->Window());
    ASSERT_NE(Window, nullptr);
    const QString Path = QString::fromStdString(Written.string());
    EXPECT_EQ(Window->History_File(), Path);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Alarm History - ") + Path);
    auto& Summary = *Window->findChild<QTableView*>("Summary_Table")->model();
    auto& Events = *Window->findChild<QTableView*>("Events_Table")->model();
    // The pump's flags, as its watch wrote them.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Column(Summary, Report_Model::Flag) == QStringList{"E002", "E033"};
        },
        30000))
        << Column(Summary, Report_Model::Flag).join(' ').toStdString();
    // One raise each for E002 and E033; the press adds nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Events.rowCount() == 2; }, 30000));
    EXPECT_EQ(Column(Events, Event_Model::Controller), (QStringList{"pump", "pump"}));
    // And it follows what the watch writes next.
    Server.Command("set 2 holding 100 0 6 0 1");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Column(Summary, Report_Model::Flag) == QStringList{"E002", "E003", "E033"};
        },
        30000))
        << Column(Summary, Report_Model::Flag).join(' ').toStdString();

    // The same menu item that started the watch ends it, and the label confirms it before the
    // fixture goes away.
    Choose(Site, Qt::Key_W, Qt::Key_U);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Site.Find<QLabel>("Watch_State")->text() == "Not watching"; }, 30000));
}

} // namespace
