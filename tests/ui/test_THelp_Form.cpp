/*
 * Drives the help window as a user reaches it, through the decode window's menu action, and checks
 * what it then shows. The tests put a help file, a folder or nothing in the fixture's directory
 * before they trigger the action, since the file is read anew at each request. The file's first
 * line becomes the window title and the rest fill the list. A missing file is told in the list, a
 * folder in its place in a message box.
 */
#include "Ui_Test_Support.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Help_Window : ::testing::Test, App_Fixture {
    Help_Window() { Show(); }
    THelp_Form& Help() { return App.Help_Form; }
    QListWidget* Help_List() { return Help().findChild<QListWidget*>("Help_Box1"); }
    void Write_Help(const std::string& Bytes) { Dir.Write("HelpStr_01.txt", Bytes); }
    void Ask_For_Help() { Find<QAction>("Ostrel_Help")->trigger(); }
};

TEST_F(Help_Window, MenuShowsTheFileFromTheStartDirectory) {
    // The last line is three single bytes that are not UTF-8; they must come out as the umlauts,
    // and the tags as literal text.
    Write_Help("Alarm Decoder Help\r\nfirst\r\n<b>second</b>\r\n\xe4\xf6\xfc\r\n");
    Ask_For_Help();
    EXPECT_TRUE(Help().isVisible());
    EXPECT_EQ(Help().windowTitle(), "Alarm Decoder Help");
    EXPECT_EQ(Items(*Help_List()), (QStringList{"first", "<b>second</b>", "\u00e4\u00f6\u00fc"}));
    EXPECT_EQ(App.Help_Lines.Help_Last(), 3);
    EXPECT_EQ(App.Help_Lines.Help_File_Name(), (Dir.Path() / "HelpStr_01.txt").string());
    EXPECT_EQ(QApplication::activeWindow(), &Form()) << "the decode window comes back to the front";

    QTest::mouseClick(Help().findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    EXPECT_FALSE(Help().isVisible());
    EXPECT_EQ(App.Help_Lines.Help_Lines()[1], "first");

    // Fewer lines than before, so a list that was added to instead of refilled would show up here.
    Write_Help("Edited\r\nnew text\r\n");
    Ask_For_Help();
    EXPECT_EQ(Help().windowTitle(), "Edited");
    EXPECT_EQ(Items(*Help_List()), QStringList{"new text"});
}

TEST_F(Help_Window, MissingFileIsReportedInTheList) {
    Ask_For_Help();
    const QString Path = QString::fromStdString((Dir.Path() / "HelpStr_01.txt").string());
    EXPECT_EQ(Items(*Help_List()), (QStringList{Path, "Help File not found!"}));
    EXPECT_EQ(Help().windowTitle(), "Help");
    EXPECT_TRUE(Help().isVisible());
}

TEST_F(Help_Window, AFolderInPlaceOfTheFileEndsInTheErrorBox) {
    std::filesystem::create_directory(Dir.Path() / "HelpStr_01.txt");
    QString Text;
    // Set up before the action, because a modal box can keep the triggering call from returning
    // until it is closed.
    Modal_Watcher Watch([&](QWidget& Box) { Text = dynamic_cast<QMessageBox&>(Box).text(); });
    Ask_For_Help();
    ASSERT_TRUE(Watch.Seen());
    EXPECT_TRUE(Text.contains("HelpStr_01.txt")) << Text.toStdString();
    EXPECT_TRUE(Text.contains("is a folder, not a regular file")) << Text.toStdString();
    EXPECT_FALSE(Help().isVisible());
}

TEST_F(Help_Window, LayoutMatchesTheDesign) {
    Write_Help(Numbered_Lines(40));
    Ask_For_Help();
    EXPECT_EQ(Help().frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(Help().frameGeometry().size(), QSize(493, 509));
    EXPECT_EQ(Help_List()->geometry(), QRect(8, 8, 469, 393));
    EXPECT_EQ(Help().findChild<QPushButton*>("OK_Button")->geometry(), QRect(8, 420, 75, 25));
    // Its right edge is at 402 + 75 = 477, the same as the list's at 8 + 469.
    EXPECT_EQ(Help().findChild<QPushButton*>("Print_Button")->geometry(), QRect(402, 420, 75, 25));
    EXPECT_EQ(Help_List()->visualItemRect(Help_List()->item(1)).top(), 17);
    EXPECT_EQ(Help_List()->font().pixelSize(), 15);

    auto* Scroll = Help().findChild<QScrollArea*>("Client_Area");
    EXPECT_FALSE(Scroll->verticalScrollBar()->isVisible());
    // Smaller both ways than the 477 by 445 pixels the controls reach to, so both scroll bars are
    // needed.
    Help().resize(300, 200);
    // On Windows the resize comes back from the window system, later on a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return Scroll->verticalScrollBar()->isVisible() &&
               Scroll->horizontalScrollBar()->isVisible();
    }));
}

} // namespace
