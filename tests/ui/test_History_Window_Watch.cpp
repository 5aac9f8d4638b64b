// The Alarm History window following a watch that the terminal program runs beside it, against
// an independent Modbus server on loopback.
#include "Event_Model.h"
#include "Modbus_Server.h"
#include "Report_Model.h"
#include "THistory_Form.h"
#include "Ui_Test_Support.h"

#include <QProcess>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// The displayed text of one column for the rows the model holds now, so it can be called again and
// again while waiting.
QStringList Column(QAbstractItemModel& Model, int Column) {
    QStringList Cells;
    for (int Row = 0; Row < Model.rowCount(); ++Row)
        Cells.append(Model.index(Row, Column).data().toString());
    return Cells;
}

TEST(History_Window_Watch, FollowsAWatchOfTheTerminalProgramBesideIt) {
    // Started first, because the controller file written below needs its port.
    Modbus_Server Server;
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
    auto& Summary = *Window->findChild<QTableView*>("Summary_Table")->model();
    auto& Events = *Window->findChild<QTableView*>("Events_Table")->model();
    auto& Timeline = *Window->findChild<Timeline_View*>("Timeline");

    QProcess Watch;
    // The watch is given a relative file name, so it has to run in the folder the window was
    // started in.
    Watch.setWorkingDirectory(QString::fromStdString(Site.Dir.Path().string()));
    Watch.start(QStringLiteral(ALARM_DECODE_PROGRAM),
                {QStringLiteral("--watch"), QStringLiteral("--controller"),
                 QStringLiteral("Controller.ini")});
    ASSERT_TRUE(Watch.waitForStarted());
    // Registers 100 to 103. The 5 in register 101 is binary 101, bits 0 and 2, hence E001 and
    // E003; the 1 in register 103 is the first bit of the second pair, hence E033.
    Server.Command("set 1 holding 100 0 5 0 1");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Column(Summary, Report_Model::Flag) == QStringList{"E001", "E003", "E033"};
        },
        30000))
        << Column(Summary, Report_Model::Flag).join(' ').toStdString();
    EXPECT_EQ(Column(Summary, Report_Model::Still_Active), (QStringList{"yes", "yes", "yes"}));

    // 4 keeps just bit 2, so E003 stays active while E001 and E033 are cleared.
    Server.Command("set 1 holding 100 0 4 0 0");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Column(Events, Event_Model::State).count(QStringLiteral("cleared")) == 2; },
        30000));
    // Both flags clear together, so either may come first in the list.
    EXPECT_EQ(Column(Events, Event_Model::Flag).mid(0, 2).join(' ') == "E001 E033" ||
                  Column(Events, Event_Model::Flag).mid(0, 2).join(' ') == "E033 E001",
              true)
        << Column(Events, Event_Model::Flag).join(' ').toStdString();
    // The report is read again beside the events: what a user sees a moment later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Column(Summary, Report_Model::Still_Active) == QStringList{"", "yes", ""};
        },
        30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::vector<int> Flags;
            for (const Timeline_Row& Row : Timeline.Rows())
                Flags.push_back(Row.Flag);
            // No row 0, as the controller was never lost.
            return Flags == std::vector<int>{1, 3, 33} && !Timeline.Waiting();
        },
        30000));

    // The watch has to end when asked to, and it is gone before its folder and server are.
    Watch.terminate();
    EXPECT_TRUE(Watch.waitForFinished(30000));
}

} // namespace
