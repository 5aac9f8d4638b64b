// The Alarm History window on a history this user may not write, as a member of the service's
// group reads it, or may not read at all. Run by tests/controller/test_history_access.py as
// such a user, beside a watch of another user writing it; skipped when run alone.
#include "Report_Model.h"
#include "THistory_Form.h"
#include "Ui_Test_Support.h"

#include <QLabel>
#include <QTableView>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

QString Environment(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr ? QString::fromLocal8Bit(Value) : QString();
}

TEST(History_Window_Shared, ShowsTheHistoryOrSaysWhoMayReadIt) {
    const QString History = Environment("ALARM_SHARED_HISTORY");
    if (History.isEmpty())
        GTEST_SKIP() << "run by test_history_access.py as another user";
    const QString Flag = Environment("ALARM_SHARED_FLAG");
    const QString Refusal = Environment("ALARM_SHARED_REFUSAL");
    App_Fixture Site([&](const Temp_Dir& Dir) {
        Dir.Write("Controller.ini", "[Controller]\nHost=127.0.0.1\nAlarm_Register=100\n"
                                    "Alarm_E_Register=102\nHistory=" +
                                        History.toStdString() + "\n");
    });
    Site.Show();
    Site.Find<QAction>("Alarm_History")->trigger();
    auto* Window = qobject_cast<THistory_Form*>(Site.App.History->Window());
    ASSERT_NE(Window, nullptr);
    auto& Summary = *Window->findChild<QTableView*>("Summary_Table")->model();
    auto* Status = Window->findChild<QLabel*>("Status_Line");
    const auto Flags = [&] {
        QStringList Cells;
        for (int Row = 0; Row < Summary.rowCount(); ++Row)
            Cells.append(Summary.index(Row, Report_Model::Flag).data().toString());
        return Cells;
    };
    if (!Flag.isEmpty()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return Flags().contains(Flag); }, 20000))
            << Flags().join(' ').toStdString() << " / " << Status->text().toStdString();
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return Status->text() == Refusal; }, 20000))
            << Status->text().toStdString();
        EXPECT_EQ(Summary.rowCount(), 0);
    }
}

} // namespace
