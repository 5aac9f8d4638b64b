// The Alarm History window on fixture histories written through the history library: its
// menu item, tables and timeline, periods, following another writer, CSV and PDF.
#include "Event_Model.h"
#include "History_Store.h"
#include "Report_Model.h"
#include "THistory_Form.h"
#include "Ui_Test_Support.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Drives the Alarm History window through menus, keys and clicks, and compares what its tables,
// timeline, status line and exported files show with histories whose contents the test knows. The
// fixture writes a controller file and a history into a folder, shows the program, and the tests
// then open the window from its menu. The window reads in the background, so a test first waits
// for the expected flags with Wait_For_Flags and then for Settled before it looks at events or
// timeline. Event times count back from the clock at the test's start, so they fall into the
// window's relative periods.
constexpr std::int64_t Minute = 60'000;
constexpr int Offset_S = 3600; // the watch showed its times at +01:00, whatever this zone is

using Kind = History_Event::Kind;

// Time, kind, flag and text vary; the controller name and the offset are the same for the whole
// fixture. Events about the controller itself pass flag 0, and their text is the reason or empty.
History_Event Event(std::int64_t Utc_Ms, Kind What, int Flag, const std::string& Text) {
    History_Event E;
    E.Utc_Ms = Utc_Ms;
    E.Offset_S = Offset_S;
    E.Controller = "controller";
    E.What = What;
    E.Flag = Flag;
    E.Text = Text;
    return E;
}

// Independent of the window's own formatting: as the terminal printed it at +01:00.
QString Printed_Time(std::int64_t Utc_Ms) {
    // The format yields no offset, so it is added by hand and has to agree with Offset_S: 0 ms
    // gives 1970-01-01T01:00:00.000+01:00.
    return QDateTime::fromMSecsSinceEpoch(Utc_Ms, QTimeZone(Offset_S))
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("+01:00");
}

// The comma and the double quotes make this a field that CSV has to quote, with the inner quotes
// doubled.
const std::string Pump = "Pump 2, \"dry\" run";
// The first letter is outside ASCII, so a wrong encoding on the way through history, tooltip, CSV
// or PDF shows up as a mismatch.
const std::string Motor = "Überhitzung Motor";
const std::string Door = "Door open";

// Three hours of a watch: E003 twice, E017 once, the controller lost for two minutes, and
// E005 raised nine minutes ago and still active.
struct History_Window : ::testing::Test {
    // Cut to a whole second, so 1,234,567 becomes 1,234,000. Members are initialised in the order
    // they are declared: Base needs Now, and Fixture needs both.
    const std::int64_t Now = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    const std::int64_t Base = Now - 180 * Minute;
    // E003 is active for 10 min and then 1 min 0.5 s, E017 for 15 min, and E005 from minute 171
    // on. The outage, minutes 50 to 52, lies between them, so none of these spans has an unknown
    // part.
    std::vector<History_Event> Fixture{
        Event(Base, Kind::Raised, 3, Pump),
        Event(Base + 10 * Minute, Kind::Cleared, 3, Pump),
        Event(Base + 20 * Minute, Kind::Raised, 3, Pump),
        Event(Base + 21 * Minute + 500, Kind::Cleared, 3, Pump),
        Event(Base + 30 * Minute, Kind::Raised, 17, Motor),
        Event(Base + 45 * Minute, Kind::Cleared, 17, Motor),
        Event(Base + 50 * Minute, Kind::Unreachable, 0, "no answer within 1000 ms"),
        Event(Base + 52 * Minute, Kind::Reachable, 0, ""),
        Event(Now - 9 * Minute, Kind::Raised, 5, Door),
    };
    // Empty until Start or Start_With has run, because the history's contents have to be chosen
    // first. The helpers below dereference it, so one of the two must come before them.
    std::optional<App_Fixture> Site;
    // Set while the folder is being filled; tests use it to open the same file as a second writer.
    std::string History_Path;

    // The program started in a folder whose controller file names History, filled with Events.
    void Start(const std::vector<History_Event>& Events, const std::string& History = "h.sqlite") {
        // With an empty list nothing is appended, which the test of a history not yet written
        // builds on.
        Start_With(
            [&](History_Store& Store) {
                if (!Events.empty()) {
                    EXPECT_TRUE(Store.Append(Events, Now).Written);
                }
            },
            History);
    }
    // Fill: writes the history as a watch would.
    void Start_With(const std::function<void(History_Store&)>& Fill,
                    const std::string& History = "h.sqlite") {
        Site.emplace([&](const Temp_Dir& Dir) {
            Dir.Write("Controller.ini", "[Controller]\nHost=127.0.0.1\nAlarm_Register=100\n"
                                        "Alarm_E_Register=102\nHistory=" +
                                            History + "\n");
            History_Path = (Dir.Path() / History).string();
            // A local of the callback, so this writer is gone again before the program's window is
            // shown.
            History_Store Store(History_Path, 400);
            Fill(Store);
        });
        Site->Show();
    }
    // Alt+F needs a moment to bring up the popup, so the second key waits for it and then goes to
    // the popup, not to the form. The function returns void because the ASSERT macros demand it.
    void Open_From_Menu() {
        QTest::keyClick(&Site->Form(), Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_A);
        ASSERT_NE(Window(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    }
    // Null until the menu item has been used. It also needs a controller file beside the program,
    // since History itself is null without one.
    THistory_Form* Window() { return qobject_cast<THistory_Form*>(Site->App.History->Window()); }
    // Looks the control up by object name and type. It throws instead of returning null, so that a
    // renamed control fails the test with its name in the message and callers can dereference the
    // result at once.
    template <class W> W* Find(const char* Name) {
        W* Found = Window()->findChild<W*>(QString::fromLatin1(Name));
        if (Found == nullptr)
            throw std::runtime_error(std::string("no control ") + Name);
        return Found;
    }
    Timeline_View& Timeline() { return *Find<Timeline_View>("Timeline"); }
    QTableView* Summary() { return Find<QTableView>("Summary_Table"); }
    QTableView* Events() { return Find<QTableView>("Events_Table"); }
    QString Status() { return Find<QLabel>("Status_Line")->text(); }

    // A column of a table as shown, top down.
    static QStringList Column(QTableView* Table, int Column) {
        // Goes through the view's own model, so the rows come in the order shown after sorting.
        // Only rows the model has loaded so far are counted, which matters for the events, as they
        // arrive in pages.
        QStringList Cells;
        for (int Row = 0; Row < Table->model()->rowCount(); ++Row)
            Cells.append(Table->model()->index(Row, Column).data().toString());
        return Cells;
    }
    QStringList Summary_Flags() { return Column(Summary(), Report_Model::Flag); }
    // Compares the whole list, order included, and gives the background reading up to 20 seconds.
    // A flag too many or in another place keeps it waiting and then returns false.
    bool Wait_For_Flags(const QStringList& Flags) {
        return QTest::qWaitFor([&] { return Summary_Flags() == Flags; }, 20000);
    }
    // True once neither the timeline nor the event list is waiting for data. It says nothing about
    // the summary, which is why tests wait for the flags first. The cast is to a reference, so
    // putting another model in front of Event_Model would throw here.
    bool Settled() {
        return QTest::qWaitFor(
            [&] {
                return !Timeline().Waiting() &&
                       !dynamic_cast<Event_Model&>(*Events()->model()).Reading();
            },
            20000);
    }
    // Walks down to the wanted entry and, if it reaches the end without finding it, back up. The
    // index checks end both loops at the ends of the list, so an unknown text leaves the first
    // entry chosen instead of looping forever.
    void Choose_Period(const QString& Text) {
        QComboBox* Choice = Find<QComboBox>("Period_Choice");
        Choice->setFocus();
        while (Choice->currentText() != Text && Choice->currentIndex() < Choice->count() - 1)
            QTest::keyClick(Choice, Qt::Key_Down);
        while (Choice->currentText() != Text && Choice->currentIndex() > 0)
            QTest::keyClick(Choice, Qt::Key_Up);
    }
    // The flag numbers of the rows from top to bottom; 0 is the controller's own row, present only
    // when the period holds an outage event.
    std::vector<int> Timeline_Flags() {
        std::vector<int> Flags;
        for (const Timeline_Row& Row : Timeline().Rows())
            Flags.push_back(Row.Flag);
        return Flags;
    }
    // Types File into the next file dialog and accepts it.
    void Save_As(QPushButton* Button, const QString& File) {
        // Set up before the click, because a modal dialog can run its own event loop inside it and
        // the code after the click would come too late to type anything.
        Modal_Watcher Watch([&](QWidget& Box) {
            // The object name Qt gives the name field of its own file dialog; a dialog of the
            // desktop has no such child.
            auto* Name = Box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(Name, nullptr) << "a file dialog";
            Name->setText(File);
            QTest::keyClick(Name, Qt::Key_Return);
        });
        QTest::mouseClick(Button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Watch.Seen(); }, 20000));
    }
};

TEST(History_Window_Item, OnlyWithAControllerFileAndMadeOnFirstUse) {
    // No callback, so no Controller.ini is written into the folder.
    App_Fixture Plain;
    Plain.Show();
    EXPECT_EQ(Plain.App.History, nullptr);
    QStringList Items;
    for (QAction* Item : Plain.Form().menuBar()->actions().value(0)->menu()->actions())
        Items.append(Item->text());
    // The comparison is exact: a separator would count as one more item with an empty text.
    EXPECT_EQ(Items, QStringList{"&Exit"});
}

TEST_F(History_Window, OpensFromTheMenuAboveExitAndShowsTheHistory) {
    Start(Fixture);
    QStringList Items;
    for (QAction* Item : Site->Form().menuBar()->actions().value(0)->menu()->actions())
        Items.append(Item->text());
    ASSERT_GE(Items.size(), 2);
    // Only the last two are compared, so items may be added above them. A separator between the
    // two would break the test.
    EXPECT_EQ(Items.mid(Items.size() - 2), (QStringList{"&Alarm History...", "&Exit"}));
    EXPECT_EQ(Window(), nullptr) << "nothing of the history before it is asked for";
    Open_From_Menu();
    EXPECT_EQ(Window()->History_File().toStdString(), History_Path);
    EXPECT_FALSE(Window()->isModal());

    // The last 24 hours: every flag raised, the most raised first.
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    ASSERT_TRUE(Settled());
    // E005 and E017 tie at one raise each and are expected with E005 first.
    EXPECT_EQ(Column(Summary(), Report_Model::Raised), (QStringList{"2", "1", "1"}));
    const QStringList Active = Column(Summary(), Report_Model::Active);
    ASSERT_EQ(Active.size(), 3);
    // 10 min plus 1 min 0.5 s is 660.5 s; the half second is dropped.
    EXPECT_EQ(Active[0], "11 min 00 s");
    // Only the start is compared, because the seconds go on counting while the test runs.
    EXPECT_TRUE(Active[1].startsWith("9 min ")) << "still active: until now";
    EXPECT_EQ(Active[2], "15 min 00 s");
    EXPECT_EQ(Column(Summary(), Report_Model::Still_Active), (QStringList{"no", "yes", "no"}));
    EXPECT_EQ(Column(Summary(), Report_Model::Meaning),
              (QStringList{QString::fromStdString(Pump), QString::fromStdString(Door),
                           QString::fromStdString(Motor)}));
    EXPECT_TRUE(Status().contains("9 events")) << Status().toStdString();

    // The events, newest first, as the terminal printed them.
    EXPECT_EQ(Column(Events(), Event_Model::Time).size(), 9);
    EXPECT_EQ(Column(Events(), Event_Model::Time).front(), Printed_Time(Now - 9 * Minute));
    EXPECT_EQ(Column(Events(), Event_Model::State),
              (QStringList{"raised", "reachable", "unreachable", "cleared", "raised", "cleared",
                           "raised", "cleared", "raised"}));
    // The newest three are E005's raise and the two ends of the outage; events of the controller
    // itself have an empty flag cell.
    EXPECT_EQ(Column(Events(), Event_Model::Flag).mid(0, 3), (QStringList{"E005", "", ""}));

    // The timeline: the controller's row, then a row per flag; its text alternative.
    EXPECT_EQ(Timeline_Flags(), (std::vector<int>{0, 3, 5, 17}));
    const QString Alternative = Timeline().accessibleDescription();
    EXPECT_TRUE(Alternative.startsWith("E003 raised 2 times, active 11 min 00 s in all"))
        << Alternative.toStdString();
    // The text stops after the minutes, since E005's time still grows; the singular "time" is
    // checked here against the plural for E003 above.
    EXPECT_TRUE(Alternative.contains("E005 raised 1 time, active 9 min "))
        << Alternative.toStdString();
    EXPECT_TRUE(Alternative.contains(", still active: Door open. E017 raised 1 time"))
        << Alternative.toStdString();
    // Row 3 is E017, after the controller, E003 and E005, and minute 35 lies inside its span from
    // 30 to 45.
    const QPoint Bar = Timeline().Point_At(static_cast<double>(Base + 35 * Minute), 3);
    EXPECT_TRUE(Timeline().Tooltip_At(Bar).startsWith("E017: Überhitzung Motor\nRaised "))
        << Timeline().Tooltip_At(Bar).toStdString();
}

TEST_F(History_Window, AnOutageIsUnknownAndAFlagLeftActiveByAStoppedWatchIsStillActive) {
    // E003 raised, the controller lost for twenty minutes and read again with E003 active, the
    // watch stopped with E003 active still; E017 raised and cleared.
    Start_With([&](History_Store& Store) {
        EXPECT_TRUE(Store.Watch_Started(Base).Written);
        // Each inner list is one read, appended on its own and stamped with the time of its event.
        // No new raise of E003 follows the controller's return, so it counts as the same
        // activation going on.
        for (const std::vector<History_Event>& Read :
             {std::vector{Event(Base + Minute, Kind::Raised, 3, Pump)},
              {Event(Base + 10 * Minute, Kind::Unreachable, 0, "no answer within 1000 ms")},
              {Event(Base + 30 * Minute, Kind::Reachable, 0, "")},
              {Event(Base + 33 * Minute, Kind::Raised, 17, Motor)},
              {Event(Base + 34 * Minute, Kind::Cleared, 17, Motor)}})
            EXPECT_TRUE(Store.Append(Read, Read.back().Utc_Ms).Written);
        // The end of the watch closes the reckoning: E003 is counted up to minute 40 and not until
        // now.
        EXPECT_TRUE(Store.Watch_Stopped(Base + 40 * Minute).Written);
    });
    Open_From_Menu();
    ASSERT_TRUE(Wait_For_Flags({"E003", "E017"}));
    ASSERT_TRUE(Settled());
    // The window gives the local time alone for today and adds the date otherwise. Minute 40 is
    // 140 minutes before Now, so a run at 01:00 expects yesterday's date with 22:40.
    const QString Stopped =
        QDateTime::fromMSecsSinceEpoch(Base + 40 * Minute)
            .toString(QDate::currentDate() ==
                              QDateTime::fromMSecsSinceEpoch(Base + 40 * Minute).date()
                          ? QStringLiteral("HH:mm")
                          : QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(Column(Summary(), Report_Model::Raised), (QStringList{"1", "1"}));
    // E003 spans minutes 1 to 40, which is 39 minutes; less the 20 of the outage, 19 remain: 9
    // before it and 10 after it.
    EXPECT_EQ(Column(Summary(), Report_Model::Active), (QStringList{"19 min 00 s", "1 min 00 s"}));
    // Again 19 and not 10, as the outage does not split the activation in two.
    EXPECT_EQ(Column(Summary(), Report_Model::Longest), (QStringList{"19 min 00 s", "1 min 00 s"}));
    // E017 was raised at minute 33, after the outage had ended at 30, so its cell is empty.
    EXPECT_EQ(Column(Summary(), Report_Model::Unknown), (QStringList{"20 min 00 s", ""}));
    EXPECT_EQ(Column(Summary(), Report_Model::Still_Active),
              (QStringList{"yes, at " + Stopped, "no"}));
    EXPECT_EQ(Summary()->model()->headerData(Report_Model::Unknown, Qt::Horizontal), "Unknown");
    const QString Alternative = Timeline().accessibleDescription();
    EXPECT_TRUE(Alternative.contains("E003 raised 1 time, active 19 min 00 s in all, longest 19 "
                                     "min 00 s, unknown 20 min 00 s while its controller could "
                                     "not be read, still active at the last read, "))
        << Alternative.toStdString();

    // Across E003's bar, the outage is not red, and its tooltip says how long.
    const int Row = 1;
    ASSERT_EQ(Timeline_Flags(), (std::vector<int>{0, 3, 17}));
    // Minute 20 is inside the outage from 10 to 30, minute 5 in the part of the same bar that was
    // read, from 1 to 10.
    const QPoint Lost = Timeline().Point_At(static_cast<double>(Base + 20 * Minute), Row);
    const QPoint Seen = Timeline().Point_At(static_cast<double>(Base + 5 * Minute), Row);
    const QImage Image = Timeline().grab().toImage();
    // The grabbed image is in device pixels while Point_At answers in widget coordinates, hence
    // the factor; without it a scaled display would be sampled at the wrong place.
    const auto Pixel = [&](QPoint At) { return Image.pixelColor(At * Image.devicePixelRatio()); };
    EXPECT_GT(Pixel(Seen).red(), 150);
    EXPECT_EQ(Pixel(Lost), QColor(90, 90, 90));
    const QString Tip = Timeline().Tooltip_At(Lost);
    EXPECT_TRUE(Tip.contains("\nUnknown 20 min 00 s of it: the controller could not be read\n"
                             "Unknown here: "))
        << Tip.toStdString();
    EXPECT_TRUE(Tip.contains("\nActive at the last read, ")) << Tip.toStdString();
}

TEST_F(History_Window, SummarySortsByEachColumnAndADoubleClickSelectsTheTimelineRow) {
    Start(Fixture);
    Open_From_Menu();
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    ASSERT_TRUE(Settled());
    QHeaderView* Header = Summary()->horizontalHeader();
    // Clicks the header as a user would, a few pixels inside the section's left edge. The position
    // is taken relative to the viewport, so it holds when the table is scrolled sideways.
    const auto Sort_By = [&](int Section) {
        QTest::mouseClick(
            Header->viewport(), Qt::LeftButton, {},
            QPoint(Header->sectionViewportPosition(Section) + 4, Header->height() / 2));
    };
    // The durations have to sort as numbers: Active is about 9, 11 and 15 minutes for E005, E003
    // and E017, while as text "11 min" and "15 min" would come before "9 min". Longest differs
    // from Active for E003, whose longest single activation is 10 minutes.
    const struct {
        int Section;
        QStringList Ascending;
    } Cases[] = {
        {Report_Model::Flag, {"E003", "E005", "E017"}},
        {Report_Model::Raised, {"E005", "E017", "E003"}},
        {Report_Model::Active, {"E005", "E003", "E017"}},
        {Report_Model::Longest, {"E005", "E003", "E017"}},
        {Report_Model::Still_Active, {"E003", "E017", "E005"}},
        {Report_Model::Meaning, {"E005", "E003", "E017"}},
    };
    for (const auto& Case : Cases) {
        Sort_By(Case.Section);
        // A click on the column already sorted by turns its order round, so the first click may
        // give the descending one; a second click then makes it ascending.
        if (Header->sortIndicatorOrder() != Qt::AscendingOrder)
            Sort_By(Case.Section);
        QStringList Flags = Summary_Flags();
        // Equal values keep no promised order: compare where they differ.
        if (Case.Section == Report_Model::Raised || Case.Section == Report_Model::Still_Active)
            EXPECT_EQ(Flags.last(), Case.Ascending.last()) << Case.Section;
        else
            EXPECT_EQ(Flags, Case.Ascending) << Case.Section;
        Sort_By(Case.Section);
        // With distinct values, descending is the exact reverse of ascending. Raised and
        // Still_Active have two equal rows, whose order after the turn is not fixed, so they are
        // left out below.
        std::reverse(Flags.begin(), Flags.end());
        if (Case.Section != Report_Model::Raised && Case.Section != Report_Model::Still_Active) {
            EXPECT_EQ(Summary_Flags(), Flags) << Case.Section;
        }
    }

    Sort_By(Report_Model::Flag);
    if (Header->sortIndicatorOrder() != Qt::AscendingOrder)
        Sort_By(Report_Model::Flag);
    // With the flags ascending, row 2 is E017 and row 0 is E003. Two rows are tried so that the
    // second double-click has to replace an existing selection.
    for (int Row : {2, 0}) {
        const QRect Cell = Summary()->visualRect(Summary()->model()->index(Row, 0));
        // As the window system sends a double-click: a click, then the second press.
        QTest::mouseClick(Summary()->viewport(), Qt::LeftButton, {}, Cell.center());
        QTest::mouseDClick(Summary()->viewport(), Qt::LeftButton, {}, Cell.center());
        QTest::mouseRelease(Summary()->viewport(), Qt::LeftButton, {}, Cell.center());
        EXPECT_EQ(Timeline().Selected_Flag(), Row == 2 ? 17 : 3);
    }
}

TEST_F(History_Window, ThePeriodChoiceChangesWhatIsShown) {
    Start(Fixture);
    Open_From_Menu();
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    Choose_Period("Last hour");
    ASSERT_TRUE(Wait_For_Flags({"E005"}));
    ASSERT_TRUE(Settled());
    // E017, the last to end before it, was cleared 135 minutes before Now, so only E005's raise
    // falls into the hour.
    EXPECT_EQ(Column(Events(), Event_Model::Flag), QStringList{"E005"});
    EXPECT_EQ(Timeline_Flags(), std::vector<int>{5});
    // Fitted to E005's nine minutes so far, not the hour; the period's fields say the hour.
    EXPECT_LE(Timeline().View_From(), static_cast<double>(Now - 9 * Minute));
    // Together with the check above, this allows at most two minutes of margin before the raise.
    EXPECT_GE(Timeline().View_From(), static_cast<double>(Now - 11 * Minute));
    EXPECT_GE(Timeline().View_Until(), static_cast<double>(Now));
    const auto Shown = [&](const char* Name) {
        return Find<QDateTimeEdit>(Name)->dateTime().toMSecsSinceEpoch();
    };
    // A tolerance of one minute, so a field that holds whole minutes passes as well.
    EXPECT_NEAR(Shown("Period_To") - Shown("Period_From"), 60.0 * Minute, Minute);
    EXPECT_NEAR(Shown("Period_To"), QDateTime::currentMSecsSinceEpoch(), 2 * Minute);

    // From and to: E017's span and the controller lost, cut to the period.
    Choose_Period("From and to");
    auto* From = Find<QDateTimeEdit>("Period_From");
    auto* To = Find<QDateTimeEdit>("Period_To");
    EXPECT_TRUE(From->isEnabled());
    // Minutes 29 to 51 take in E017's raise at 30, its clearing at 45 and the loss of the
    // controller at 50. E003's last clearing at 21 and the controller's return at 52 stay outside.
    From->setDateTime(QDateTime::fromMSecsSinceEpoch(Base + 29 * Minute));
    To->setDateTime(QDateTime::fromMSecsSinceEpoch(Base + 51 * Minute));
    To->setFocus();
    QTest::keyClick(To, Qt::Key_Return);
    ASSERT_TRUE(Wait_For_Flags({"E017"}));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Column(Events(), Event_Model::State),
              (QStringList{"unreachable", "cleared", "raised"}));
    // The controller's row is back, because the outage begins inside the period even though its
    // end is cut off.
    EXPECT_EQ(Timeline_Flags(), (std::vector<int>{0, 17}));

    Choose_Period("All");
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    ASSERT_TRUE(Settled());
    EXPECT_NEAR(Timeline().View_From(), static_cast<double>(Base), 1000)
        << "the whole history, from its first event";
    EXPECT_NEAR(Shown("Period_From"), Base, Minute);
}

// The bar's red pixels along its row's middle, as drawn.
int Bar_Pixels(Timeline_View& View, int Row) {
    // Looks along the middle of one row of the plot, one step per widget pixel, and scales only
    // when reading the image. The count is therefore in the same unit as the plot's width on any
    // display scale.
    const QImage Image = View.grab().toImage();
    const qreal Ratio = Image.devicePixelRatio();
    const QRect Plot = View.Geometry().Plot();
    const int Y = View.Point_At(View.View_From(), Row).y();
    int Red = 0;
    for (int X = Plot.left(); X <= Plot.right(); ++X) {
        const QColor Colour = Image.pixelColor(QPoint(X, Y) * Ratio);
        // Both conditions are needed: a white background is high in red too but also in green, and
        // the grey of an outage, 90 in each channel, is too low in red.
        Red += Colour.red() > 150 && Colour.green() < 80 ? 1 : 0;
    }
    return Red;
}

TEST_F(History_Window, AShortWatchOpensWithBarsOneCanRead) {
    // A watch of 20 seconds five minutes ago, shown in the last 24 hours.
    const std::int64_t Start_Ms = Now - 5 * Minute;
    // E003 is active for 12 s and E007 for 15 s, from second 5 to second 20, so the two bars
    // overlap in time but lie in rows 0 and 1.
    Start({Event(Start_Ms, Kind::Raised, 3, Pump), Event(Start_Ms + 5'000, Kind::Raised, 7, Door),
           Event(Start_Ms + 12'000, Kind::Cleared, 3, Pump),
           Event(Start_Ms + 20'000, Kind::Cleared, 7, Door)});
    Open_From_Menu();
    ASSERT_TRUE(Wait_For_Flags({"E003", "E007"}));
    ASSERT_TRUE(Settled());
    // The choice still says a day although the view is narrower: fitting the view does not change
    // the period.
    EXPECT_EQ(Find<QComboBox>("Period_Choice")->currentText(), "Last 24 hours");
    // Fitted to the watch, padded, and a minute at least: E003's 12 s take a fifth of it.
    const double Width = Timeline().View_Until() - Timeline().View_From();
    EXPECT_GE(Width, 60'000.0);
    EXPECT_LE(Width, 2.0 * Minute);
    EXPECT_LE(Timeline().View_From(), static_cast<double>(Start_Ms));
    EXPECT_GE(Timeline().View_Until(), static_cast<double>(Start_Ms + 20'000));
    const int Plot = Timeline().Geometry().Plot().width();
    // These bounds are tighter than the two minutes above: 12 s fill more than an eighth only in a
    // view under 96 s, and 15 s more than a sixth only in one under 90 s.
    EXPECT_GT(Bar_Pixels(Timeline(), 0), Plot / 8) << "E003's bar, of " << Plot;
    EXPECT_GT(Bar_Pixels(Timeline(), 1), Plot / 6) << "E007's bar, of " << Plot;
    // The whole day, as it opened before: the bars are a pixel or two.
    Timeline().setFocus();
    QTest::keyClick(&Timeline(), Qt::Key_0, Qt::ControlModifier);
    ASSERT_TRUE(Settled());
    // 12 s of 86,400 are one part in 7,200, less than a pixel at usual widths; up to three allow
    // for a minimum width as drawn.
    EXPECT_LE(Bar_Pixels(Timeline(), 0), 3);
}

TEST_F(History_Window, OpenHistoryShowsAnyHistoryFileReadOnly) {
    Start(Fixture);
    Open_From_Menu();
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    Temp_Dir Elsewhere;
    const std::string Other = (Elsewhere.Path() / "line 4.sqlite").string();
    {
        // The block ends the writer before the bytes are taken for comparison and before the
        // window opens the file.
        History_Store Store(Other, 400);
        const std::vector<History_Event> Fan{Event(Now - 3 * Minute, Kind::Raised, 40, "Fan")};
        ASSERT_TRUE(Store.Append(Fan, Now).Written);
    }
    // Plain text under a name that looks like a history, so the refusal has to come from the
    // contents.
    const std::string Notes = Elsewhere.Write("notes.sqlite", "not a database, and kept so\n");
    const auto Read_Bytes = [](const std::string& Path) {
        QFile File(QString::fromStdString(Path));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    };
    // Taken before the window touches the file, to be compared byte for byte at the end.
    const QByteArray Other_Before = Read_Bytes(Other);
    // Ctrl+O, the file typed into the dialog.
    const auto Open = [&](const std::string& Path) {
        Modal_Watcher Watch([&](QWidget& Box) {
            auto* Name = Box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(Name, nullptr) << "a file dialog";
            Name->setText(QString::fromStdString(Path));
            QTest::keyClick(Name, Qt::Key_Return);
        });
        // As a user's keys go: to the window once it is the active one.
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Window(); }));
        QTest::keyClick(Window(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Watch.Seen(); }, 20000));
    };

    // Not a history: said, nothing of the file before left in view, the file as it was.
    Open(Notes);
    EXPECT_EQ(Window()->windowTitle(), "Alarm History - " + QString::fromStdString(Notes));
    // A message about reading in progress may name the file too, so it is ruled out and only the
    // outcome counts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Status().startsWith("Reading") && Status().contains("notes.sqlite"); },
        20000))
        << Status().toStdString();
    EXPECT_EQ(Summary_Flags(), QStringList{});
    EXPECT_EQ(Events()->model()->rowCount(), 0);
    EXPECT_TRUE(Timeline().Rows().empty());
    EXPECT_FALSE(Find<QPushButton>("Export_Button")->isEnabled());
    EXPECT_EQ(Read_Bytes(Notes), "not a database, and kept so\n");

    Open(Other);
    EXPECT_EQ(Window()->History_File().toStdString(), Other);
    EXPECT_EQ(Window()->windowTitle(), "Alarm History - " + QString::fromStdString(Other));
    ASSERT_TRUE(Wait_For_Flags({"E040"}));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Column(Events(), Event_Model::Flag), QStringList{"E040"});
    // No controller row this time, since this history holds a single raise and no outage.
    EXPECT_EQ(Timeline_Flags(), std::vector<int>{40});
    EXPECT_EQ(Read_Bytes(Other), Other_Before) << "read, never written";
}

TEST_F(History_Window, FollowsWhatAnotherWriterAppends) {
    Start(Fixture);
    Open_From_Menu();
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    ASSERT_TRUE(Settled());
    // Row 3 is E017's clearing, after E005, reachable and unreachable; it is the event that has to
    // stay selected.
    Events()->selectRow(3);

    // A second writer on the same file while the window has it open, as a watch in another program
    // would be.
    History_Store Other(History_Path, 400);
    const std::int64_t Later = QDateTime::currentMSecsSinceEpoch();
    // One millisecond apart, so that newest first has a definite order: E041 above E040.
    const std::vector<History_Event> More{Event(Later, Kind::Raised, 40, "Fan"),
                                          Event(Later + 1, Kind::Raised, 41, "Belt")};
    ASSERT_TRUE(Other.Append(More, Later).Written);
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017", "E040", "E041"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Events()->model()->rowCount() == 11; }, 20000));
    EXPECT_EQ(Column(Events(), Event_Model::Flag).mid(0, 3), (QStringList{"E041", "E040", "E005"}));
    // Two newer events went in above it, so the selection made at row 3 is now at row 5.
    EXPECT_EQ(Events()->currentIndex().row(), 5) << "the selected event stays selected";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The timeline is read apart from the tables, so its new rows are waited for
            // separately; they join in the order of the flag numbers.
            return Timeline_Flags() == std::vector<int>{0, 3, 5, 17, 40, 41} &&
                   !Timeline().Waiting();
        },
        20000));
}

TEST_F(History_Window, AHistoryNotYetWrittenIsReadOnceAWatchMakesIt) {
    Start({});
    Open_From_Menu();
    // The reason, naming the file, until a watch makes it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Status().startsWith("Reading") && Status().contains("h.sqlite"); }, 20000))
        << Status().toStdString();
    EXPECT_FALSE(Find<QPushButton>("Export_Button")->isEnabled());
    {
        // The file is filled while the window stays open and nobody asks it to read again; it has
        // to notice by itself.
        History_Store Store(History_Path, 400);
        ASSERT_TRUE(Store.Append(Fixture, Now).Written);
    }
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>("Export_Button")->isEnabled(); }));
}

TEST_F(History_Window, TheEventsAreReadAPageAtATimeAsTheListScrolls) {
    std::vector<History_Event> Many;
    // One event per second, alternately raising and clearing E009: an even count, so the last one
    // clears it. The number has to stay above Event_Model::Page, or the first check on the row
    // count fails.
    for (int I = 0; I < 700; ++I)
        Many.push_back(
            Event(Base + I * 1000, I % 2 == 0 ? Kind::Raised : Kind::Cleared, 9, "Chatter"));
    Start(Many);
    Open_From_Menu();
    ASSERT_TRUE(Settled());
    QTest::keyClick(Window(), Qt::Key_V, Qt::AltModifier); // the Events tab
    ASSERT_TRUE(Events()->isVisible());
    QAbstractItemModel* Model = Events()->model();
    EXPECT_EQ(Model->rowCount(), static_cast<int>(Event_Model::Page));
    Events()->setFocus();
    // Ctrl+End goes to the last row loaded so far, which makes the list fetch the next page. Six
    // presses are the limit, so a list that stops growing fails the count below instead of hanging
    // the test.
    for (int Press = 0; Press < 6 && Model->rowCount() < 700; ++Press) {
        QTest::keyClick(Events(), Qt::Key_End, Qt::ControlModifier);
        (void)QTest::qWaitFor([&] { return !dynamic_cast<Event_Model&>(*Model).Reading(); });
    }
    EXPECT_EQ(Model->rowCount(), 700);
    // Newest first puts I = 0 at the bottom, in row 699, and I = 699, which is 699 s after Base,
    // at the top.
    EXPECT_EQ(Model->index(699, Event_Model::Time).data().toString(), Printed_Time(Base));
    EXPECT_EQ(Model->index(0, Event_Model::Time).data().toString(), Printed_Time(Base + 699'000));
}

TEST_F(History_Window, ExportWritesThePeriodsEventsAsCsv) {
    Start(Fixture);
    Open_From_Menu();
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    const QString File = QString::fromStdString((Site->Dir.Path() / "events.csv").string());
    Save_As(Find<QPushButton>("Export_Button"), File);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().contains("exported"); }, 20000))
        << Status().toStdString();
    QFile Csv(File);
    ASSERT_TRUE(Csv.open(QIODevice::ReadOnly));
    const QString Text = QString::fromUtf8(Csv.readAll());
    const QString Pump_Field = QStringLiteral("\"Pump 2, \"\"dry\"\" run\"");
    // The file runs oldest first, the other way round from the table. The quoted field shows the
    // doubling of inner quotes, and the controller's events keep their empty columns, so each
    // record has four commas outside quotes.
    const QStringList Expected{
        "time,controller,flag,state,meaning",
        Printed_Time(Base) + ",controller,E003,raised," + Pump_Field,
        Printed_Time(Base + 10 * Minute) + ",controller,E003,cleared," + Pump_Field,
        Printed_Time(Base + 20 * Minute) + ",controller,E003,raised," + Pump_Field,
        Printed_Time(Base + 21 * Minute + 500) + ",controller,E003,cleared," + Pump_Field,
        Printed_Time(Base + 30 * Minute) + ",controller,E017,raised,Überhitzung Motor",
        Printed_Time(Base + 45 * Minute) + ",controller,E017,cleared,Überhitzung Motor",
        Printed_Time(Base + 50 * Minute) + ",controller,,unreachable,no answer within 1000 ms",
        Printed_Time(Base + 52 * Minute) + ",controller,,reachable,",
        Printed_Time(Now - 9 * Minute) + ",controller,E005,raised,Door open",
        ""};
    // Header, nine events and the empty string after the last line break make eleven parts; a file
    // not ending in CR LF would lack the last one.
    EXPECT_EQ(Text.split("\r\n"), Expected);
    EXPECT_TRUE(Status().contains("9 events exported")) << Status().toStdString();
}

TEST_F(History_Window, SaveReportWritesAPdfOfTheReportAndTheTimeline) {
    Start(Fixture);
    Open_From_Menu();
    ASSERT_TRUE(Wait_For_Flags({"E003", "E005", "E017"}));
    // The button is waited for because it is not enabled until there is something to report.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Find<QPushButton>("Save_Report_Button")->isEnabled(); }));
    const QString File = QString::fromStdString((Site->Dir.Path() / "report.pdf").string());
    Save_As(Find<QPushButton>("Save_Report_Button"), File);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().contains("Report saved"); }, 20000))
        << Status().toStdString();
    // Saving has been checked by now; only the look into the PDF depends on this tool, so the rest
    // is skipped without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QProcess Pdf_To_Text;
    // -layout keeps the columns of a table side by side in the text, and the final dash sends it
    // to standard output.
    Pdf_To_Text.start(QStringLiteral("pdftotext"),
                      {QStringLiteral("-layout"), File, QStringLiteral("-")});
    ASSERT_TRUE(Pdf_To_Text.waitForFinished(30000));
    const QString Text = QString::fromUtf8(Pdf_To_Text.readAllStandardOutput());
    for (const QString& Part :
         {QStringLiteral("Alarm history report"), QStringLiteral("Period: Last 24 hours"),
          QStringLiteral("Controller: controller"),
          QStringLiteral("Made: ") + QDate::currentDate().toString(Qt::ISODate),
          QStringLiteral("9 events"), QStringLiteral("Überhitzung Motor"), QStringLiteral("Pump 2"),
          QStringLiteral("unreachable")})
        EXPECT_TRUE(Text.contains(Part)) << Part.toStdString() << "\n" << Text.toStdString();
    // The first mention of each is compared, so this rests on the flags not being named in another
    // order further up.
    EXPECT_LT(Text.indexOf("E003"), Text.indexOf("E017")) << "the most raised first";
    // On A4 where this machine has no printer: 595 x 842 points.
    if (!QPrinterInfo::defaultPrinter().isNull())
        return;
    QProcess Info;
    Info.start(QStringLiteral("pdfinfo"), {File});
    ASSERT_TRUE(Info.waitForFinished(30000));
    const QString Page = QString::fromUtf8(Info.readAllStandardOutput());
    EXPECT_TRUE(Page.contains("(A4)")) << Page.toStdString();
}

} // namespace
