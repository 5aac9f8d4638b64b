// The Alarm History window's cells at the resolution the wrapper set with Xft.dpi: every
// time of the Events tab and every yes and no of the Summary whole in its cell.
#include "Event_Model.h"
#include "History_Store.h"
#include "Report_Model.h"
#include "THistory_Form.h"
#include "Ui_Test_Support.h"

#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// In milliseconds, the unit of Utc_Ms, so it can be subtracted from Now directly.
constexpr std::int64_t Minute = 60'000;

// Builds one history record that differs from the others only in time, kind and flag. The offset
// is fixed at 3600 s, one hour, whatever the zone of the machine running the test.
History_Event Event(std::int64_t Utc_Ms, History_Event::Kind What, int Flag) {
    History_Event E;
    E.Utc_Ms = Utc_Ms;
    E.Offset_S = 3600;
    E.Controller = "controller";
    E.What = What;
    E.Flag = Flag;
    E.Text = "Pump 2 dry run";
    return E;
}

// The space a view's default delegate leaves for a cell's text: the cell less its margins.
int Text_Room(const QTableView& View, const QModelIndex& Index) {
    // Qt's item delegate insets text by the style's focus-frame margin plus one pixel on each
    // side. With a style margin of 2, a 100-pixel cell leaves 100 - 2 * 3 = 94 pixels.
    const int Margin = View.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &View) + 1;
    return View.visualRect(Index).width() - 2 * Margin;
}

struct History_Cells : ::testing::Test {
    // The integer division drops the milliseconds: 1234567 becomes 1234000. It is initialised
    // before the constructor body, which derives the event times from it.
    const std::int64_t Now = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    // Optional so that the constructor body can build it in place with the callback that fills its
    // directory.
    std::optional<App_Fixture> Site;

    History_Cells() {
        using Kind = History_Event::Kind;
        Site.emplace([&](const Temp_Dir& Dir) {
            Dir.Write("Controller.ini", "[Controller]\nHost=127.0.0.1\nAlarm_Register=100\n"
                                        "Alarm_E_Register=102\nHistory=h.sqlite\n");
            // The same file name as History= in the ini text above. The store is local to the
            // callback, so it is destroyed when the callback returns.
            History_Store Store((Dir.Path() / "h.sqlite").string(), 400);
            // E003 raised and cleared, E017 raised and still active; neither chattering.
            const std::vector<History_Event> Events{Event(Now - 50 * Minute, Kind::Raised, 3),
                                                    Event(Now - 40 * Minute, Kind::Cleared, 3),
                                                    Event(Now - 5 * Minute, Kind::Raised, 17)};
            EXPECT_TRUE(Store.Append(Events, Now).Written);
        });
        Site->Show();
    }
    THistory_Form* Window() { return qobject_cast<THistory_Form*>(Site->App.History->Window()); }
    QTableView* Table(const char* Name) {
        return Window()->findChild<QTableView*>(QString::fromLatin1(Name));
    }
    static QString Cell(QTableView* View, int Row, int Column) {
        return View->model()->index(Row, Column).data().toString();
    }
};

TEST_F(History_Cells, WholeTimesAndNoWhereTheTerminalSaysNo) {
    QTest::keyClick(&Site->Form(), Qt::Key_F, Qt::AltModifier);
    // The menu is a popup window of its own, so the next key has to go to it, and only once it is
    // active.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_A);
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));

    QTableView* Summary = Table("Summary_Table");
    // Three events give two rows, one for each flag. They may arrive after the window is exposed,
    // hence the long wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Summary->model()->rowCount() == 2; }, 20000));
    for (int Row = 0; Row < 2; ++Row) {
        // The row is recognised by its flag text, so the test doesn't depend on the sort order.
        // E017 has no Cleared event and reads "yes"; E003 was cleared ten minutes after it was
        // raised and reads "no".
        const bool Still = Cell(Summary, Row, Report_Model::Flag) == "E017";
        EXPECT_EQ(Cell(Summary, Row, Report_Model::Chattering), "no");
        EXPECT_EQ(Cell(Summary, Row, Report_Model::Still_Active), Still ? "yes" : "no");
        for (const int Column : {Report_Model::Chattering, Report_Model::Still_Active}) {
            const QModelIndex Index = Summary->model()->index(Row, Column);
            EXPECT_GE(Text_Room(*Summary, Index),
                      Summary->fontMetrics().horizontalAdvance(Index.data().toString()));
        }
    }

    // The Events tab, as a user opens it.
    auto* Tabs = Window()->findChild<QTabWidget*>(QStringLiteral("History_Tabs"));
    ASSERT_NE(Tabs, nullptr);
    QTest::keyClick(Window(), Qt::Key_V, Qt::AltModifier);
    QTableView* Events = Table("Events_Table");
    ASSERT_EQ(Tabs->currentWidget(), Events);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Events->model()->rowCount() == 3; }, 20000));
    // Lets events already queued run before any cell is measured, as visualRect depends on the
    // current column widths.
    QTest::qWait(0);
    for (int Row = 0; Row < 3; ++Row)
        for (const int Column : {Event_Model::Time, Event_Model::Flag, Event_Model::State}) {
            const QModelIndex Index = Events->model()->index(Row, Column);
            const QString Text = Index.data().toString();
            // An empty text has zero width and would pass the check below without proving
            // anything.
            ASSERT_FALSE(Text.isEmpty());
            EXPECT_GE(Text_Room(*Events, Index), Events->fontMetrics().horizontalAdvance(Text))
                << Text.toStdString();
        }
    // Whole times: date, time to the millisecond and the offset.
    EXPECT_EQ(Cell(Events, 0, Event_Model::Time).size(), 29) << Cell(Events, 0, 0).toStdString();
}

} // namespace
