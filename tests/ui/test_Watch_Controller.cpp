// Watch Controller in the decode window, through the build's alarm_decode, against an
// independent Modbus server on loopback.
#include "Controller_Watch.h"
#include "Modbus_Server.h"
#include "Noisy_Serial_Line.h"
#include "Row_Delegate.h"
#include "Ui_Test_Support.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaEnum>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// The processes running Command whose parent is Parent, zombies too.
std::vector<long> Children_Of(long Parent, const std::string& Command) {
    std::vector<long> Found;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc", Error)) {
        std::ifstream Stat(Entry.path() / "stat");
        std::string Line;
        if (!std::getline(Stat, Line))
            continue;
        // "PID (COMMAND) STATE PPID ...", the command possibly holding blanks and parentheses.
        const auto Open = Line.find('(');
        const auto Close = Line.rfind(')');
        if (Open == std::string::npos || Close == std::string::npos)
            continue;
        std::istringstream Rest(Line.substr(Close + 2));
        std::string State;
        long Ppid = 0;
        Rest >> State >> Ppid;
        if (Ppid == Parent && Line.substr(Open + 1, Close - Open - 1) == Command)
            Found.push_back(std::stol(Line));
    }
    return Found;
}

// Whether a process runs: not gone, not a zombie.
bool Running(long Pid) {
    std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string Line;
    if (!std::getline(Stat, Line))
        return false;
    const auto Close = Line.rfind(')');
    return Close != std::string::npos && Line.size() > Close + 2 && Line[Close + 2] != 'Z';
}

// The processes running Command that this test process started and that still exist, zombies
// too.
int Children_Named(const std::string& Command) {
    return static_cast<int>(Children_Of(::getpid(), Command).size());
}

int Reader_Children() { return Children_Named("alarm_decode"); }

struct Watch_Controller : ::testing::Test {
    std::optional<Modbus_Server> Server;
    std::optional<App_Fixture> Site;

    ~Watch_Controller() override {
        Site.reset();
        // Whatever a test left running ends with its window, within the bounded wait.
        EXPECT_EQ(Reader_Children(), 0);
    }

    // Starts the program in a folder whose controller file names the server, read often, and a
    // history in that folder.
    void Start(const std::string& More = "") {
        if (!Server)
            Server.emplace();
        const std::string Ini =
            "[Controller]\nHost=127.0.0.1\nPort=" + std::to_string(Server->Port()) +
            "\nAlarm_Register=100\nAlarm_E_Register=102\nPoll_Ms=100\n"
            "Timeout_Ms=1000\nHistory=history.sqlite\n" +
            More;
        Site.emplace([&](const Temp_Dir& Dir) { Dir.Write("Controller.ini", Ini); });
        Site->Show();
    }
    // The registers behind both words, as a controller changes them.
    void Hold(std::uint32_t Alarm, std::uint32_t Alarm_E) {
        Server->Command(QStringLiteral("set 1 holding 100 %1 %2 %3 %4")
                            .arg(Alarm >> 16)
                            .arg(Alarm & 0xFFFF)
                            .arg(Alarm_E >> 16)
                            .arg(Alarm_E & 0xFFFF));
    }
    TDecode_Error_Form& Form() { return Site->Form(); }
    QLineEdit* Edit(const char* Name) { return Site->Edit(Name); }
    QListWidget* Low() { return Site->List("Error_Box_low"); }
    QListWidget* High() { return Site->List("Error_Box_high"); }
    QAction* Watch_Item() { return Form().findChild<QAction*>("Watch_Controller"); }
    QString Panel(const char* Name) { return Site->Find<QLabel>(Name)->text(); }

    void Press_Ctrl_Shift_R() {
        Site->Show();
        QTest::keyClick(&Form(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // File, then an item by its access letter.
    void Choose_From_File(Qt::Key Letter) {
        Site->Show();
        QTest::keyClick(&Form(), Qt::Key_F, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        QTest::keyClick(QApplication::activePopupWidget(), Letter);
    }
    // Waits as a user watching the window does, up to what a few reads take on a busy machine.
    static bool Until(const std::function<bool()>& Shown) { return QTest::qWaitFor(Shown, 20000); }
    bool Line_Is(QListWidget* List, int Row, const QString& Text) {
        return List->count() > Row && List->item(Row)->text() == Text;
    }
    static QVariant Mark(QListWidget* List, int Row) {
        return List->item(Row)->data(Row_Delegate::Mark_Role);
    }
    // What a screen reader gets for a flag line.
    static QString Description(QListWidget* List, int Row) {
        QAccessibleInterface* View = QAccessible::queryAccessibleInterface(List);
        QAccessibleInterface* Line = View != nullptr ? View->child(Row) : nullptr;
        return Line != nullptr ? Line->text(QAccessible::Description)
                               : QStringLiteral("<no accessible line>");
    }
    // The history's rows as sqlite3 gives them for Query, one a line.
    // Read only: sqlite3 would otherwise make an empty file where the watch has made none yet,
    // which the watch then takes for another program's file.
    QStringList History(const QString& Query) {
        const auto Path = Site->Dir.Path() / "history.sqlite";
        if (!std::filesystem::exists(Path))
            return {QStringLiteral("no history")};
        QProcess Sqlite;
        Sqlite.start(QStringLiteral("sqlite3"),
                     {QStringLiteral("-readonly"), QString::fromStdString(Path.string()), Query});
        if (!Sqlite.waitForFinished(30000) || Sqlite.exitCode() != 0)
            return {QStringLiteral("sqlite3 failed: ") +
                    QString::fromUtf8(Sqlite.readAllStandardError())};
        return QString::fromUtf8(Sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    static QString Description(QWidget* Widget) {
        return QAccessible::queryAccessibleInterface(Widget)->text(QAccessible::Description);
    }
};

QStringList File_Items(TDecode_Error_Form& Form) {
    QStringList Items;
    for (QAction* Item : Form.menuBar()->actions().value(0)->menu()->actions())
        Items.append(Item->text() + u' ' + Item->shortcut().toString());
    return Items;
}

TEST(Watch_Controller_Item, OnlyWhereTheStartFolderHasAControllerFile) {
    QSize Plain_Size;
    {
        App_Fixture Plain;
        Plain.Show();
        EXPECT_EQ(File_Items(Plain.Form()), QStringList{"&Exit "});
        EXPECT_EQ(Plain.App.Watch, nullptr);
        // No status bar at all: the window is as it always was.
        EXPECT_EQ(Plain.Form().findChild<QStatusBar*>(), nullptr);
        QTest::keyClick(&Plain.Form(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(Plain.Edit("E_Code_low32")->isReadOnly());
        EXPECT_EQ(Reader_Children(), 0);
        Plain_Size = Plain.Form().size();
    }

    App_Fixture Site(
        [](const Temp_Dir& Dir) { Dir.Write("Controller.ini", "[Controller]\nHost=127.0.0.1\n"); });
    Site.Show();
    QAction* Watch = Site.Form().findChild<QAction*>("Watch_Controller");
    ASSERT_NE(Watch, nullptr);
    EXPECT_TRUE(Watch->isCheckable());
    EXPECT_FALSE(Watch->isChecked());
    EXPECT_EQ(File_Items(Site.Form()),
              (QStringList{"&Read from Controller Ctrl+R", "&Watch Controller Ctrl+Shift+R",
                           "&Alarm History... ", "&Exit "}));
    // Its key is none of the standard keys here (nor, by Qt's tables, on Windows, KDE or GNOME).
    const QMetaEnum Standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (int I = 0; I < Standard.keyCount(); ++I)
        EXPECT_FALSE(QKeySequence::keyBindings(QKeySequence::StandardKey(Standard.value(I)))
                         .contains(Watch->shortcut()))
            << Standard.key(I);
    // The status bar below the unchanged client area, the same width; not watching yet.
    auto* Bar = Site.Form().findChild<QStatusBar*>();
    ASSERT_NE(Bar, nullptr);
    EXPECT_EQ(Site.Form().width(), Plain_Size.width());
    EXPECT_EQ(Site.Form().height(), Plain_Size.height() + Bar->height());
    EXPECT_EQ(Site.Find<QLabel>("Watch_State")->text(), "Not watching");
}

TEST_F(Watch_Controller, TheListsFollowTheControllerAndMarkWhatChanged) {
    Server.emplace();
    Hold(1, 0); // E001 active from the start
    // The site's broker is left to its service: nothing listens there, and the watch is not
    // troubled by it.
    Start("[MQTT]\nHost=127.0.0.1\nPort=1\n");
    Press_Ctrl_Shift_R();
    ASSERT_TRUE(Until([&] { return Edit("E_Code_low32")->text() == "1"; }));
    EXPECT_TRUE(Watch_Item()->isChecked());
    EXPECT_TRUE(Panel("Watch_State").startsWith("Watching since "));
    EXPECT_EQ(Panel("Controller_State"), "Controller answers");
    EXPECT_EQ(Items(*Low()).filter("active"), QStringList{"E001:      active"});
    // Active when the watch started is no change it saw.
    EXPECT_FALSE(Mark(Low(), 0).isValid());

    // The fields show the controller's words: typing changes nothing, the button rests, and
    // Read from Controller waits for the watch to end.
    QTest::mouseClick(Edit("E_Code_low32"), Qt::LeftButton);
    QTest::keyClicks(Edit("E_Code_low32"), "99");
    EXPECT_EQ(Edit("E_Code_low32")->text(), "1");
    EXPECT_FALSE(Site->Find<QPushButton>("Button1")->isEnabled());
    EXPECT_FALSE(Form().findChild<QAction*>("Read_Controller")->isEnabled());

    // A user has a line selected and a list scrolled (made short enough to scroll).
    High()->setFixedHeight(High()->height() / 3);
    QTest::mouseClick(High()->viewport(), Qt::LeftButton, {},
                      High()->visualItemRect(High()->item(2)).center());
    ASSERT_EQ(High()->currentRow(), 2);
    // Scrolled down a page with a click into the scroll bar's trough, above its lower arrow.
    QScrollBar* Scroll = High()->verticalScrollBar();
    QTest::mouseClick(Scroll, Qt::LeftButton, {},
                      QPoint(Scroll->width() / 2, Scroll->height() - Scroll->width() - 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Scroll->value() > 0; }, 5000));
    const int Scrolled = Scroll->value();

    // E003 and E064 come: the lines follow and are marked, the description tells.
    Hold(5, 0x80000000u);
    ASSERT_TRUE(Until([&] { return Line_Is(High(), 31, "E064:      active"); }));
    EXPECT_EQ(Items(*Low()).filter("active"),
              (QStringList{"E001:      active", "E003:      active"}));
    EXPECT_EQ(Mark(Low(), 2), QVariant(1));
    EXPECT_EQ(Mark(High(), 31), QVariant(1));
    EXPECT_FALSE(Mark(Low(), 0).isValid());
    EXPECT_FALSE(Mark(Low(), 1).isValid());
    // As drawn: the marked line is tinted where a plain one shows the list's background, and
    // carries a dot in a colour of its own.
    const QImage Shot = Low()->viewport()->grab().toImage();
    const auto Colours = [&](int Row) {
        QSet<QRgb> Seen;
        const QRect Line = Low()->visualItemRect(Low()->item(Row));
        for (int X = Line.left() + Line.width() / 2; X <= Line.right(); ++X)
            Seen.insert(Shot.pixel(X, Line.center().y()));
        return Seen;
    };
    const QSet<QRgb> Plain = Colours(3), Marked = Colours(2);
    EXPECT_EQ(Plain, QSet<QRgb>{Low()->palette().color(QPalette::Base).rgb()});
    EXPECT_FALSE(Marked.intersects(Plain));
    EXPECT_GE(Marked.size(), 3); // the tint, the dot, the count
    EXPECT_TRUE(Description(Low(), 2).startsWith("Raised once in this watch, last raised "))
        << Description(Low(), 2).toStdString();
    EXPECT_EQ(High()->currentRow(), 2);
    EXPECT_TRUE(High()->item(2)->isSelected());
    EXPECT_EQ(Scroll->value(), Scrolled);

    // E003 goes and comes back; the mark stays and counts.
    Hold(1, 0x80000000u);
    ASSERT_TRUE(Until([&] { return Line_Is(Low(), 2, "E003:      "); }));
    EXPECT_EQ(Mark(Low(), 2), QVariant(1));
    EXPECT_TRUE(Description(Low(), 2).startsWith("Raised once in this watch, last cleared "));
    Hold(5, 0x80000000u);
    ASSERT_TRUE(Until([&] { return Line_Is(Low(), 2, "E003:      active"); }));
    EXPECT_EQ(Mark(Low(), 2), QVariant(2));
    EXPECT_TRUE(Description(Low(), 2).startsWith("Raised 2 times in this watch, last raised "));
    EXPECT_EQ(Reader_Children(), 1);

    // Unchecked from the menu: the watch ends, the marks go, typing and decoding are back.
    Choose_From_File(Qt::Key_W);
    EXPECT_FALSE(Watch_Item()->isChecked());
    EXPECT_EQ(Panel("Watch_State"), "Not watching");
    EXPECT_FALSE(Mark(Low(), 2).isValid());
    EXPECT_EQ(Description(Low(), 2), "");
    ASSERT_TRUE(Until([] { return Reader_Children() == 0; }));
    // Every change the window showed is in the history, and the watch ended there cleanly.
    EXPECT_EQ(
        History("SELECT kind || ' ' || flag FROM events ORDER BY id"),
        (QStringList{"raised E001", "raised E003", "raised E064", "cleared E003", "raised E003"}));
    EXPECT_EQ(History("SELECT count(*) FROM watches WHERE stopped_utc_ms IS NOT NULL"),
              QStringList{"1"});
    Type_Into(Edit("E_Code_low32"), "2");
    QTest::mouseClick(Site->Find<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(Items(*Low()).filter("active"), QStringList{"E002:      active"});
    EXPECT_TRUE(Form().findChild<QAction*>("Read_Controller")->isEnabled());
}

// The colours of a list's line as the list shows it.
QSet<QRgb> Line_Colours(QListWidget* List, int Row) {
    const QImage Shot = List->viewport()->grab().toImage();
    const QRect Line = List->visualItemRect(List->item(Row));
    QSet<QRgb> Seen;
    for (int Y = Line.top(); Y <= Line.bottom(); ++Y)
        for (int X = Line.left(); X < Line.left() + Line.width() / 2; ++X)
            Seen.insert(Shot.pixel(X, Y));
    return Seen;
}

// Whether the text of a list's line is drawn in Colour, and not in Other, once it is shown.
bool Drawn_In(QListWidget* List, int Row, QRgb Colour, QRgb Other) {
    return QTest::qWaitFor(
        [&] {
            const QSet<QRgb> Seen = Line_Colours(List, Row);
            return Seen.contains(Colour) && !Seen.contains(Other);
        },
        20000);
}

bool Lists_Current(QListWidget* List) {
    return static_cast<Row_Delegate*>(List->itemDelegate())->Current();
}

TEST_F(Watch_Controller, ALostControllerIsShownWithoutABoxAndTheWatchGoesOn) {
    Server.emplace();
    Hold(0, 1);
    Start();
    Press_Ctrl_Shift_R();
    ASSERT_TRUE(Until([&] { return Panel("Controller_State") == "Controller answers"; }));
    ASSERT_TRUE(Until([&] { return Line_Is(High(), 0, "E033:      active"); }));
    const int Windows = QApplication::topLevelWidgets().size();
    const QRgb Text = High()->palette().color(QPalette::Normal, QPalette::Text).rgb();
    const QRgb Greyed = High()->palette().color(QPalette::Disabled, QPalette::Text).rgb();
    ASSERT_NE(Text, Greyed);
    EXPECT_TRUE(Drawn_In(High(), 0, Text, Greyed));
    EXPECT_EQ(Description(High()), "");

    auto* State = Site->Find<QLabel>("Controller_State");
    for (const bool Changed_Meanwhile : {false, true}) {
        Server->Command("drop");
        ASSERT_TRUE(
            Until([&] { return Panel("Controller_State").startsWith("Controller unreachable"); }));
        // Since when, as the watch's moments are shown: close to now.
        const QString Shown = Panel("Controller_State");
        const QDateTime Since =
            QDateTime::fromString(Shown.mid(QStringLiteral("Controller unreachable since ").size()),
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ASSERT_TRUE(Since.isValid()) << Shown.toStdString();
        EXPECT_LE(std::abs(Since.secsTo(QDateTime::currentDateTime())), 60);
        const QString Reason = QStringLiteral("TCP socket error (Connection refused).");
        EXPECT_EQ(State->toolTip(), Reason);
        EXPECT_EQ(Description(State), Reason);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(State)->text(QAccessible::Name), Shown);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), Windows);
        EXPECT_TRUE(Watch_Item()->isChecked());
        // The lists keep the last words read, greyed, and a screen reader hears they are not
        // current and since when.
        EXPECT_TRUE(Line_Is(High(), 0, "E033:      active"));
        for (QListWidget* List : {Low(), High()}) {
            EXPECT_FALSE(Lists_Current(List));
            EXPECT_EQ(Description(List), Shown + ": the last words read, not current");
        }
        EXPECT_TRUE(Drawn_In(High(), 0, Greyed, Text));
        if (Changed_Meanwhile)
            break;

        // Back with the same words: the lists are current again, as they were.
        Server->Command("restore");
        ASSERT_TRUE(Until([&] { return Panel("Controller_State") == "Controller answers"; }));
        for (QListWidget* List : {Low(), High()}) {
            EXPECT_TRUE(Lists_Current(List));
            EXPECT_EQ(Description(List), "");
        }
        EXPECT_TRUE(Drawn_In(High(), 0, Text, Greyed));
        EXPECT_EQ(State->toolTip(), "");
    }

    // It answers again, holding what changed meanwhile.
    Hold(0, 3);
    Server->Command("restore");
    ASSERT_TRUE(Until([&] { return Panel("Controller_State") == "Controller answers"; }));
    EXPECT_EQ(State->toolTip(), "");
    ASSERT_TRUE(Until([&] { return Line_Is(High(), 1, "E034:      active"); }));
    EXPECT_EQ(Mark(High(), 1), QVariant(1));
    EXPECT_EQ(Edit("E_Code_high32")->text(), "3");
    EXPECT_TRUE(Lists_Current(High()));
    EXPECT_EQ(Description(High()), "");
    EXPECT_TRUE(Drawn_In(High(), 1, Text, Greyed));

    // Closing the window ends the watch.
    QTest::keyClick(&Form(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_E);
    EXPECT_FALSE(Form().isVisible());
    EXPECT_FALSE(Watch_Item()->isChecked());
    EXPECT_TRUE(Until([] { return Reader_Children() == 0; }));
}

// Qt's RTU client warns at each answer with a wrong CRC; where a user debugging lets those lines
// through, they still never reach the status bar: the reason is the watch's own.
TEST_F(Watch_Controller, QtsWarningsAtEachReadNeverReachTheStatusBar) {
    Noisy_Serial_Line Line;
    const Scoped_Logging_Rules Logging("qt.modbus*=true");
    Site.emplace([&](const Temp_Dir& Dir) {
        Dir.Write("Controller.ini", "[Controller]\nSerial_Port=" + Line.Path() +
                                        "\nBaud=19200\nParity=none\nTimeout_Ms=300\n"
                                        "Poll_Ms=100\nAlarm_Register=100\nAlarm_E_Register=102\n"
                                        "History=history.sqlite\n");
    });
    Site->Show();
    QSignalSpy Warnings(Site->App.Watch.get(), &Controller_Watch::Warning);
    Press_Ctrl_Shift_R();
    ASSERT_TRUE(
        Until([&] { return Panel("Controller_State").startsWith("Controller unreachable"); }));
    EXPECT_EQ(Site->Find<QLabel>("Controller_State")->toolTip(), "no answer within 300 ms");
    // Several reads, each with its wrong CRC and Qt's lines about it.
    ASSERT_TRUE(Until([&] { return Line.Answers() >= 5; }));
    EXPECT_EQ(Warnings.size(), 0) << Warnings.value(0).value(0).toString().toStdString();
    EXPECT_EQ(Panel("Watch_Warning"), "");
    EXPECT_TRUE(Watch_Item()->isChecked());
    Choose_From_File(Qt::Key_W);
    ASSERT_TRUE(Until([] { return Reader_Children() == 0; }));
}

TEST_F(Watch_Controller, AHistoryThatCannotBeWrittenIsSaidOnceAndTheWatchGoesOn) {
    Server.emplace();
    Start();
    // Another program's file where the history would be.
    const std::string Foreign = "notes of another program, not a database\n";
    const std::string Path = Site->Dir.Write("history.sqlite", Foreign);
    QSignalSpy Warnings(Site->App.Watch.get(), &Controller_Watch::Warning);
    Press_Ctrl_Shift_R();
    auto* Warning = Site->Find<QLabel>("Watch_Warning");
    ASSERT_TRUE(Until([&] { return Warning->accessibleName().contains("history.sqlite"); }));
    EXPECT_TRUE(Warning->toolTip().contains(QString::fromStdString(Path)))
        << Warning->toolTip().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The watch goes on, and says it once only.
    Hold(2, 0);
    ASSERT_TRUE(Until([&] { return Line_Is(Low(), 1, "E002:      active"); }));
    Hold(0, 0);
    ASSERT_TRUE(Until([&] { return Line_Is(Low(), 1, "E002:      "); }));
    EXPECT_EQ(Warnings.size(), 1);
    EXPECT_TRUE(Watch_Item()->isChecked());
    Choose_From_File(Qt::Key_W);
    EXPECT_EQ(Warning->text(), "");
    ASSERT_TRUE(Until([] { return Reader_Children() == 0; }));
    std::ifstream File(Path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(File), {}), Foreign);
}

// Run by the test below as a program of its own: watches the controller file that
// ALARM_KEEPER_DIR holds until it is killed.
TEST(Watch_Keeper, DISABLED_WatchesUntilKilled) {
    const QString Dir = qEnvironmentVariable("ALARM_KEEPER_DIR");
    ASSERT_FALSE(Dir.isEmpty());
    Controller_Watch Watch(Dir + QStringLiteral("/Controller.ini"),
                           QStringLiteral(ALARM_DECODE_PROGRAM), Dir);
    Watch.Start();
    (void)QTest::qWaitFor([] { return false; }, 120000);
}

TEST_F(Watch_Controller, AWindowProgramKilledTakesItsWatchAlong) {
    Server.emplace();
    Start();
    QProcess Keeper;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("ALARM_KEEPER_DIR"),
                       QString::fromStdString(Site->Dir.Path().string()));
    Keeper.setProcessEnvironment(Environment);
    Keeper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=Watch_Keeper.DISABLED_WatchesUntilKilled")});
    ASSERT_TRUE(Keeper.waitForStarted(20000));
    // Killed at the end whatever happens.
    const std::unique_ptr<QProcess, void (*)(QProcess*)> Kill_At_End(&Keeper, [](QProcess* P) {
        P->kill();
        P->waitForFinished(20000);
    });
    std::vector<long> Watch;
    ASSERT_TRUE(Until([&] {
        Watch = Children_Of(Keeper.processId(), "alarm_decode");
        return !Watch.empty();
    }));
    // Its first read is in the history: the watch runs.
    ASSERT_TRUE(Until([&] { return History("SELECT count(*) FROM watches") == QStringList{"1"}; }));

    Keeper.kill();
    Keeper.waitForFinished(20000);
    EXPECT_TRUE(Until([&] { return !Running(Watch.front()); }));
    // Ended as on a stop request, not killed: the history knows the watch ended.
    EXPECT_TRUE(Until([&] {
        return History("SELECT count(*) FROM watches WHERE stopped_utc_ms IS NOT NULL") ==
               QStringList{"1"};
    }));
}

TEST_F(Watch_Controller, AFaultyControllerFileEndsTheWatchWithTheErrorBox) {
    Server.emplace();
    // A fault in [MQTT] too, though the window's watch publishes nothing: the file is refused
    // as the site's service would refuse it.
    // The key meant stays in the status bar beside the box: it is why the file is refused.
    const struct {
        std::string More;
        QString Message;
        QString Warning;
    } Cases[] = {
        {"Word_Order=middle\n",
         "Controller.ini: [Controller] Word_Order must be high_first or low_first, not \"middle\"",
         ""},
        {"[MQTT]\nHost=127.0.0.1\nKeep_Alive_S=2\n",
         "Controller.ini: [MQTT] Keep_Alive_S must be a whole number from 5 to 65535, not \"2\"",
         ""},
        {"Poll_Ms=500\n",
         "Controller.ini: [Controller] Poll_Ms is given on line 6 and again on line 9: once, on "
         "one line (only the last would be read)",
         ""},
        {"Wrd_Order=low_first\nWord_Order=middle\n",
         "Controller.ini: [Controller] Word_Order must be high_first or low_first, not \"middle\"",
         "Controller.ini: line 9: [Controller] Wrd_Order is no key of this section, and is not "
         "read: did you mean Word_Order?"},
    };
    for (const auto& [More, Message, Warned] : Cases) {
        SCOPED_TRACE(More);
        Start(More);
        Type_Into(Edit("E_Code_low32"), "7");
        QString Text;
        Modal_Watcher Box([&](QWidget& Shown) { Text = dynamic_cast<QMessageBox&>(Shown).text(); });
        Press_Ctrl_Shift_R();
        ASSERT_TRUE(Until([&] { return Box.Seen(); }));
        EXPECT_TRUE(Text.contains(Message)) << Text.toStdString();
        const QString Shown = Site->Find<QLabel>("Watch_Warning")->accessibleName();
        EXPECT_TRUE(Warned.isEmpty() ? Shown.isEmpty() : Shown.endsWith(Warned))
            << Shown.toStdString();
        EXPECT_FALSE(Watch_Item()->isChecked());
        EXPECT_EQ(Panel("Watch_State"), "Not watching");
        EXPECT_FALSE(Edit("E_Code_low32")->isReadOnly());
        EXPECT_TRUE(Site->Find<QPushButton>("Button1")->isEnabled());
        EXPECT_EQ(Edit("E_Code_low32")->text(), "7");
        EXPECT_EQ(Server->Requests(), QStringList{});
        EXPECT_TRUE(Until([] { return Reader_Children() == 0; }));
    }
}

TEST_F(Watch_Controller, AKeyNothingReadsIsToldAndTheWatchGoesOn) {
    Start("Timout_Ms=500\n");
    Hold(2, 0);
    Press_Ctrl_Shift_R();
    auto* Warning = Site->Find<QLabel>("Watch_Warning");
    ASSERT_TRUE(Until([&] { return Line_Is(Low(), 1, "E002:      active"); }));
    ASSERT_TRUE(Until([&] { return !Warning->accessibleName().isEmpty(); }));
    EXPECT_TRUE(Warning->accessibleName().endsWith(
        "Controller.ini: line 9: [Controller] Timout_Ms is no key of this section, and is not "
        "read: did you mean Timeout_Ms?"))
        << Warning->accessibleName().toStdString();
    EXPECT_TRUE(Watch_Item()->isChecked());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Choose_From_File(Qt::Key_W);
    EXPECT_EQ(Warning->accessibleName(), "");
    ASSERT_TRUE(Until([] { return Reader_Children() == 0; }));
}

// What a watch reports, with a script in the terminal program's place: the order of its lines
// on two pipes and its end are the script's to choose.
struct Watch_Reports : ::testing::Test {
    Temp_Dir Dir;
    QStringList Warnings, Changes, Ended;
    QList<Alarm_Words> Words;
    QList<Line_Fault> Passed_Over;

    std::unique_ptr<Controller_Watch> Watch_With(const std::string& Script) {
        const std::string Path = Dir.Write("reader.sh", "#!/bin/sh\n" + Script);
        std::filesystem::permissions(Path, std::filesystem::perms::owner_all);
        auto Watch = std::make_unique<Controller_Watch>(
            QStringLiteral("Controller.ini"), QString::fromStdString(Path),
            QString::fromStdString(Dir.Path().string()));
        QObject::connect(Watch.get(), &Controller_Watch::Warning,
                         [this](const QString& Message) { Warnings.append(Message); });
        QObject::connect(Watch.get(), &Controller_Watch::Words_Read,
                         [this](Alarm_Words Read) { Words.append(Read); });
        QObject::connect(Watch.get(), &Controller_Watch::Event_Read,
                         [this](const Alarm_Event& Event) {
                             Changes.append(QStringLiteral("%1 %2 %3 %4")
                                                .arg(QString::fromLatin1(Kind_Word(Event.What)))
                                                .arg(Event.Flag)
                                                .arg(Event.Utc_Ms)
                                                .arg(QString::fromStdString(Event.Text)));
                         });
        QObject::connect(Watch.get(), &Controller_Watch::Line_Passed_Over,
                         [this](Line_Fault Fault) { Passed_Over.append(Fault); });
        QObject::connect(Watch.get(), &Controller_Watch::Ended,
                         [this](const QString& Message) { Ended.append(Message); });
        Watch->Start();
        return Watch;
    }
};

#define T1 "2026-12-16T01:07:41.197+01:00"

TEST_F(Watch_Reports, MessagesWhileWatchingAreWarningsOnceEach) {
    // A warning before the first line and two after it, one of them in two pieces.
    auto Watch = Watch_With(
        "echo 'alarm_decode: cannot write the history h.sqlite: read-only' >&2\n"
        "echo '{\"time\":\"" T1 "\",\"flag\":\"E003\",\"state\":\"raised\",\"meaning\":\"\"}'\n"
        "echo '{\"time\":\"" T1 "\",\"flag\":\"E099\",\"state\":\"raised\",\"meaning\":\"\"}'\n"
        "echo 'not JSON'\n"
        "echo '{\"time\":\"T1\",\"alarm\":4,\"alarm_e\":0}'\n"
        "echo '{\"time\":\"" T1 "\",\"alarm\":4,\"alarm_e\":0}'\n"
        "echo '{\"time\":\"" T1 "\",\"controller\":\"unreachable\",\"reason\":\"gone\"}'\n"
        "printf 'alarm_decode: disk ' >&2; sleep 0.1; echo 'full' >&2\n"
        "echo 'alarm_decode: locked' >&2\n"
        "exec sleep 60\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Warnings.size() == 3; }, 20000)) << Warnings.size();
    EXPECT_EQ(Warnings,
              (QStringList{"cannot write the history h.sqlite: read-only", "disk full", "locked"}));
    EXPECT_EQ(Words, (QList<Alarm_Words>{Alarm_Words{4, 0}}));
    EXPECT_EQ(Changes,
              (QStringList{"raised 3 1797379661197 ", "unreachable 0 1797379661197 gone"}));
    // Each line that is none of the watch's is passed over with its reason.
    EXPECT_EQ(Passed_Over, (QList<Line_Fault>{Line_Fault::Bad_Flag, Line_Fault::Not_Json,
                                              Line_Fault::Bad_Time}));
    EXPECT_EQ(Children_Named("sleep"), 1); // the script, become sleep
    Watch->Stop();
    EXPECT_FALSE(Watch->Watching());
    EXPECT_TRUE(QTest::qWaitFor([] { return Children_Named("sleep") == 0; }, 20000));
    // Stopped by the user: no message about its end.
    Watch.reset();
    EXPECT_EQ(Ended, QStringList{});
}

TEST_F(Watch_Reports, AWatchThatEndsByItselfGivesItsLastMessage) {
    const struct {
        const char* Script;
        QString Ended;
        QStringList Warnings;
    } Cases[] = {
        {"echo 'alarm_decode: Controller.ini: [Controller] Port is missing' >&2; exit 1",
         "Controller.ini: [Controller] Port is missing",
         {}},
        // Two messages before any output: the first was a warning, the last the reason.
        {"echo 'alarm_decode: history locked' >&2; echo 'alarm_decode: out of memory' >&2; "
         "exit 1",
         "out of memory",
         {"history locked"}},
        {"exit 0", "ended the watch (exit status 0)", {}},
        {"kill -KILL $$", "ended the watch unexpectedly", {}},
    };
    for (const auto& C : Cases) {
        Warnings.clear();
        Ended.clear();
        auto Watch = Watch_With(C.Script);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Ended.isEmpty(); }, 20000)) << C.Script;
        EXPECT_EQ(Ended.size(), 1);
        EXPECT_TRUE(Ended.value(0).endsWith(C.Ended)) << Ended.value(0).toStdString();
        EXPECT_EQ(Warnings, C.Warnings) << C.Script;
        EXPECT_FALSE(Watch->Watching());
    }
    Ended.clear();
    auto Missing = std::make_unique<Controller_Watch>(QStringLiteral("Controller.ini"),
                                                      QStringLiteral("/nonexistent/alarm_decode"),
                                                      QString::fromStdString(Dir.Path().string()));
    QObject::connect(Missing.get(), &Controller_Watch::Ended,
                     [this](const QString& Message) { Ended.append(Message); });
    Missing->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Ended.isEmpty(); }, 20000));
    EXPECT_TRUE(Ended.value(0).startsWith("cannot start /nonexistent/alarm_decode: "));
    EXPECT_FALSE(Missing->Watching());
}

} // namespace
