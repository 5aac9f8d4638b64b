// Read from Controller in the decode window, against an independent Modbus server on loopback.
#include "Modbus_Server.h"
#include "Noisy_Serial_Line.h"
#include "Ui_Test_Support.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

struct Read_Controller : ::testing::Test {
    std::optional<Modbus_Server> Server;
    std::optional<App_Fixture> Site;

    // Starts the program in a folder whose controller file names the server, plus More.
    void Start(const std::string& More = "") {
        const std::string Ini =
            "[Controller]\nHost=127.0.0.1\nPort=" + std::to_string(Server->Port()) +
            "\nAlarm_Register=100\nAlarm_E_Register=102\n" + More;
        Site.emplace([&](const Temp_Dir& Dir) { Dir.Write("Controller.ini", Ini); });
        Site->Show();
    }
    TDecode_Error_Form& Form() { return Site->Form(); }
    QLineEdit* Edit(const char* Name) { return Site->Edit(Name); }
    // As a user does: in the window once it takes keys. Offscreen, nothing gives it the keys
    // back after a box closed, as a window manager does: the user's click into it stands in.
    void Press_Ctrl_R() {
        Site->Show();
        QTest::keyClick(&Form(), Qt::Key_R, Qt::ControlModifier);
    }
    // The error box's text once it takes keys, or "" where none came.
    QString Error_Box_After(const std::function<void()>& Action) {
        QString Text;
        Modal_Watcher Watch([&](QWidget& Box) { Text = dynamic_cast<QMessageBox&>(Box).text(); });
        Action();
        (void)QTest::qWaitFor([&] { return Watch.Seen(); }, 30000);
        return Text;
    }
};

QStringList File_Items(TDecode_Error_Form& Form) {
    QStringList Items;
    for (QAction* Item : Form.menuBar()->actions().value(0)->menu()->actions())
        Items.append(Item->text() + u' ' + Item->shortcut().toString());
    return Items;
}

TEST(Read_Controller_Item, OnlyWhereTheStartFolderHasAControllerFile) {
    App_Fixture Plain;
    Plain.Show();
    EXPECT_EQ(File_Items(Plain.Form()), QStringList{"&Exit "});
    EXPECT_EQ(Plain.App.Controller, nullptr);
    QTest::keyClick(&Plain.Form(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Plain.Edit("E_Code_low32")->text(), "0");
}

// The package's controller file in the menu entry's folder, every line commented: the window
// is as it is without one, until a site names its controller there.
TEST(Read_Controller_Item, NotForTheSampleThatNamesNoController) {
    std::ifstream Sample(ALARM_SITE_CONTROLLER_FILE, std::ios::binary);
    ASSERT_TRUE(Sample) << ALARM_SITE_CONTROLLER_FILE;
    const std::string Text{std::istreambuf_iterator<char>(Sample), {}};
    App_Fixture Site([&](const Temp_Dir& Dir) { Dir.Write("Controller.ini", Text); });
    Site.Show();
    EXPECT_EQ(File_Items(Site.Form()), QStringList{"&Exit "});
    EXPECT_EQ(Site.App.Controller, nullptr);
    EXPECT_EQ(Site.App.Watch, nullptr);
    EXPECT_EQ(Site.Form().findChild<QStatusBar*>(), nullptr);

    // A header alone is no controller yet: its address names one.
    std::string Named = Text;
    Named.replace(Named.find(";[Controller]"), 1, "");
    App_Fixture Header_Only([&](const Temp_Dir& Dir) { Dir.Write("Controller.ini", Named); });
    Header_Only.Show();
    EXPECT_EQ(File_Items(Header_Only.Form()), QStringList{"&Exit "});
    Named.replace(Named.find(";Host=192.168.0.10"), 1, "");
    App_Fixture Edited([&](const Temp_Dir& Dir) { Dir.Write("Controller.ini", Named); });
    Edited.Show();
    EXPECT_EQ(File_Items(Edited.Form()),
              (QStringList{"&Read from Controller Ctrl+R", "&Watch Controller Ctrl+Shift+R",
                           "&Alarm History... ", "&Exit "}));
}

TEST_F(Read_Controller, PutsTheWordsIntoTheFieldsAndDecodesThem) {
    Server.emplace();
    Server->Command("set 1 holding 100 0 5 0 1");
    Start();
    EXPECT_EQ(File_Items(Form()),
              (QStringList{"&Read from Controller Ctrl+R", "&Watch Controller Ctrl+Shift+R",
                           "&Alarm History... ", "&Exit "}));

    Press_Ctrl_R();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Edit("E_Code_low32")->text() == "5"; }, 30000));
    EXPECT_EQ(Edit("E_Code_high32")->text(), "1");
    EXPECT_EQ(Edit("E_32bit_low")->text(), "00000000000000000000000000000101");
    EXPECT_EQ(Items(*Site->List("Error_Box_low")).filter("active"),
              (QStringList{"E001:      active", "E003:      active"}));
    EXPECT_EQ(Items(*Site->List("Error_Box_high")).filter("active"),
              QStringList{"E033:      active"});
    EXPECT_EQ(Edit("E_message")->text(), " ");

    // Again from the menu, by its access letter: what the controller holds now.
    Server->Command("set 1 holding 100 65535 65535 0 0");
    QTest::keyClick(&Form(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_R);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Edit("E_Code_low32")->text() == "4294967295"; }, 30000));
    EXPECT_EQ(Edit("E_Code_high32")->text(), "0");
    EXPECT_EQ(Items(*Site->List("Error_Box_low")).filter("active").size(), 32);
    EXPECT_EQ(Server->Requests(), (QStringList{"3:1:100:4", "3:1:100:4"}));
}

TEST_F(Read_Controller, AFailureShowsTheErrorBoxAndLeavesTheFields) {
    Server.emplace();
    const int Port = Server->Port();
    Start();
    Server->Command("drop");
    Type_Into(Edit("E_Code_low32"), "7");
    EXPECT_EQ(Error_Box_After([&] { Press_Ctrl_R(); }),
              QStringLiteral("cannot read the controller at 127.0.0.1:%1 (unit 1): TCP socket "
                             "error (Connection refused).")
                  .arg(Port));
    EXPECT_EQ(Edit("E_Code_low32")->text(), "7");
    EXPECT_EQ(Site->List("Error_Box_low")->count(), 0);

    // The file is read anew at each request; one at fault sends nothing.
    Server->Command("restore");
    const std::string Path = Site->Dir.Write("Controller.ini", "[Controller]\nHost=127.0.0.1\n"
                                                               "Alarm_Register=100\n");
    EXPECT_EQ(Error_Box_After([&] { Press_Ctrl_R(); }),
              QString::fromStdString(Path) + ": [Controller] Alarm_E_Register is missing.");
    EXPECT_EQ(Server->Requests(), QStringList{});
}

// A key of the file that nothing reads is told where a watch's warnings are, and the rest of the
// file is read; where it is why the file is refused, the box tells the refusal and the bar
// the key meant.
TEST_F(Read_Controller, AKeyNothingReadsIsToldInTheStatusBar) {
    Server.emplace();
    Server->Command("set 1 holding 100 0 5 0 1");
    Start("Pol_Ms=500\n");
    auto* Warning = Site->Find<QLabel>("Watch_Warning");
    EXPECT_EQ(Warning->accessibleName(), "");
    Press_Ctrl_R();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Edit("E_Code_low32")->text() == "5"; }, 30000));
    const QString Path = QString::fromStdString((Site->Dir.Path() / "Controller.ini").string());
    EXPECT_TRUE(Warning->accessibleName().endsWith(
        Path + ": line 6: [Controller] Pol_Ms is no key of this section, and is not read: did "
               "you mean Poll_Ms?"))
        << Warning->accessibleName().toStdString();
    EXPECT_EQ(Warning->toolTip(), Warning->accessibleName());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    Site->Dir.Write("Controller.ini",
                    "[Controller]\nHost=127.0.0.1\nAlarm_Registr=100\nAlarm_E_Register=102\n");
    EXPECT_EQ(Error_Box_After([&] { Press_Ctrl_R(); }),
              Path + ": [Controller] Alarm_Register is missing.");
    EXPECT_TRUE(Warning->accessibleName().endsWith(
        Path + ": line 3: [Controller] Alarm_Registr is no key of this section, and is not "
               "read: did you mean Alarm_Register?"))
        << Warning->accessibleName().toStdString();
    EXPECT_EQ(Server->Requests(), QStringList{"3:1:100:4"});
}

// What alarm_decode says is the message, never a line Qt wrote before it: a serial line whose
// answers all have a wrong CRC makes Qt's RTU client warn at each, and a user debugging may let
// such lines through to the window's child.
TEST_F(Read_Controller, TheBoxShowsTheProgramsOwnMessageNotQtsWarnings) {
    Noisy_Serial_Line Line;
    Server.emplace();
    const int Port = Server->Port();
    Server->Command("drop");
    const struct {
        std::string Controller;
        QString Message;
    } Cases[] = {
        {"Serial_Port=" + Line.Path() + "\nBaud=19200\nParity=none\nTimeout_Ms=500\n",
         QString::fromStdString("cannot read the controller at " + Line.Path() +
                                " (unit 1): no answer within 500 ms.")},
        {"Host=127.0.0.1:" + std::to_string(Port) + "\n",
         QStringLiteral("cannot read the controller at 127.0.0.1:%1 (unit 1): TCP socket error "
                        "(Connection refused).")
             .arg(Port)},
    };
    for (const char* Rules : {static_cast<const char*>(nullptr), "qt.modbus*=true"}) {
        const Scoped_Logging_Rules Logging(Rules);
        for (const auto& Case : Cases) {
            Site.reset();
            Site.emplace([&](const Temp_Dir& Dir) {
                Dir.Write("Controller.ini", "[Controller]\n" + Case.Controller +
                                                "Alarm_Register=100\nAlarm_E_Register=102\n");
            });
            Site->Show();
            EXPECT_EQ(Error_Box_After([&] { Press_Ctrl_R(); }), Case.Message)
                << (Rules != nullptr ? Rules : "no rules") << " " << Case.Controller;
        }
    }
    EXPECT_GT(Line.Answers(), 0);
}

TEST_F(Read_Controller, TheWindowAnswersWhileASilentControllerHoldsTheRead) {
    Server.emplace(QStringLiteral("silent"));
    Start("Timeout_Ms=8000\n");
    Press_Ctrl_R();
    ASSERT_NE(Site->App.Controller, nullptr);
    EXPECT_TRUE(Site->App.Controller->Pending());
    // A second request while one is pending starts nothing.
    Press_Ctrl_R();

    // Meanwhile the window decodes as ever.
    Type_Into(Edit("E_Code_low32"), "42");
    QTest::mouseClick(Site->Find<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(Items(*Site->List("Error_Box_low")).filter("active"),
              (QStringList{"E002:      active", "E004:      active", "E006:      active"}));
    EXPECT_TRUE(Site->App.Controller->Pending());

    EXPECT_EQ(Error_Box_After([] {}),
              QStringLiteral("cannot read the controller at 127.0.0.1:%1 (unit 1): no answer "
                             "within 8000 ms.")
                  .arg(Server->Port()));
    EXPECT_EQ(Edit("E_Code_low32")->text(), "42");
    EXPECT_EQ(Server->Requests(), (QStringList{"connect", "raw"}));
}

// Opens File, then the submenu and its item by their access letters, as a user does.
void Choose(App_Fixture& Site, Qt::Key Submenu, Qt::Key Item) {
    Site.Show();
    QTest::keyClick(&Site.Form(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget* File = QApplication::activePopupWidget();
    QTest::keyClick(File, Submenu);
    ASSERT_TRUE(QTest::qWaitFor([File] {
        return QApplication::activePopupWidget() != nullptr &&
               QApplication::activePopupWidget() != File;
    }));
    QTest::keyClick(QApplication::activePopupWidget(), Item);
}

TEST(Several_Controllers, EachOfferedByNameReadAndWatchedAlone) {
    Modbus_Server Press;
    Modbus_Server Pump;
    Press.Command("set 1 holding 100 0 5 0 0");
    Pump.Command("set 1 holding 100 0 2 0 1");
    const auto Section = [](const char* Name, int Port) {
        return std::string("[Controller.") + Name +
               "]\nHost=127.0.0.1\nPort=" + std::to_string(Port) +
               "\nAlarm_Register=100\nAlarm_E_Register=102\nPoll_Ms=100\n";
    };
    App_Fixture Site([&](const Temp_Dir& Dir) {
        Dir.Write("Controller.ini", Section("press", Press.Port()) + Section("pump", Pump.Port()) +
                                        "[Watch]\nHistory=history.sqlite\n");
    });
    Site.Show();
    // Submenus without shortcuts: a key would not say which controller.
    EXPECT_EQ(File_Items(Site.Form()), (QStringList{"&Read from Controller ", "&Watch Controller ",
                                                    "&Alarm History... ", "&Exit "}));
    QStringList Names;
    for (QAction* Item : Site.Find<QMenu>("Watch_Controller_Menu")->actions())
        Names.append(Item->text());
    EXPECT_EQ(Names, (QStringList{"&press", "p&ump"}));
    QLabel* Watch_State = Site.Find<QLabel>("Watch_State");
    QLabel* Controller_State = Site.Find<QLabel>("Controller_State");

    Choose(Site, Qt::Key_R, Qt::Key_U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Site.Edit("E_Code_low32")->text() == "2"; }, 30000));
    EXPECT_EQ(Site.Edit("E_Code_high32")->text(), "1");
    EXPECT_TRUE(Controller_State->text().startsWith("Read from pump at "))
        << Controller_State->text().toStdString();
    Choose(Site, Qt::Key_R, Qt::Key_P);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Site.Edit("E_Code_low32")->text() == "5"; }, 30000));
    EXPECT_TRUE(Controller_State->text().startsWith("Read from press at "));
    // Each read asked its own controller only.
    EXPECT_EQ(Press.Requests(), QStringList{"3:1:100:4"});
    EXPECT_EQ(Pump.Requests(), QStringList{"3:1:100:4"});

    // Watching one, then the other: checking a name ends the watch of the one before.
    Choose(Site, Qt::Key_W, Qt::Key_U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Site.Edit("E_Code_low32")->text() == "2"; }, 30000));
    EXPECT_TRUE(Watch_State->text().startsWith("Watching pump since "))
        << Watch_State->text().toStdString();
    Choose(Site, Qt::Key_W, Qt::Key_P);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Site.Edit("E_Code_low32")->text() == "5"; }, 30000));
    EXPECT_TRUE(Watch_State->text().startsWith("Watching press since "))
        << Watch_State->text().toStdString();
    const QList<QAction*> Items = Site.Find<QMenu>("Watch_Controller_Menu")->actions();
    EXPECT_TRUE(Items[0]->isChecked());
    EXPECT_FALSE(Items[1]->isChecked());
    // The watch follows the press.
    Press.Command("set 1 holding 100 0 7 0 0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Site.Edit("E_Code_low32")->text() == "7"; }, 30000));

    Choose(Site, Qt::Key_W, Qt::Key_P);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Watch_State->text() == "Not watching"; }, 30000));
    EXPECT_FALSE(Items[0]->isChecked());
    EXPECT_FALSE(Site.Edit("E_Code_low32")->isReadOnly());
}

} // namespace
