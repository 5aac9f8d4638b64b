#include "Ui_Test_Support.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct Bad_Input : ::testing::Test, App_Fixture {
    Bad_Input() { Show(); }
    QListWidget* Help_List() { return App.Help_Form.findChild<QListWidget*>("Help_Box1"); }
    void Ask_For_Help() { Find<QAction>("Ostrel_Help")->trigger(); }
};

TEST_F(Bad_Input, HugeNumberPastedShowsTheErrorBoxAndTheWindowGoesOn) {
    // No field limits its length: more than Qt's default of 32767 characters stays whole.
    Edit("E_Code_low32")->setText(QString(40000, u'9'));
    ASSERT_EQ(Edit("E_Code_low32")->text().size(), 40000);
    QString Text;
    Modal_Watcher Watch([&](QWidget& Box) { Text = dynamic_cast<QMessageBox&>(Box).text(); });
    QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
    ASSERT_TRUE(Watch.Seen());
    EXPECT_EQ(Text, "'" + QString(40000, u'9') + "' is not a valid integer value.");
    Edit("E_Code_low32")->setText("1\n2");
    QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(Edit("E_message")->text(), "Invalid Input!");
}

TEST_F(Bad_Input, BinaryAndBrokenHelpFilesAreShownAsText) {
    const char Bytes[] = "<img src=x>\r\nA\0B\r\n\xff\xfe\xc3(\r\n<b>b</b>\r\n";
    Dir.Write("HelpStr_01.txt", std::string(Bytes, sizeof Bytes - 1));
    Ask_For_Help();
    EXPECT_EQ(App.Help_Form.windowTitle(), "<img src=x>");
    EXPECT_EQ(Items(*Help_List()),
              (QStringList{QString("A") + QChar(0) + "B", "\u00ff\u00fe\u00c3(", "<b>b</b>"}));
}

TEST_F(Bad_Input, TenMegabyteLineShowsWithinASecondAndStaysResponsive) {
    Dir.Write("HelpStr_01.txt", "Long\r\n" + std::string(10 * 1024 * 1024, 'x'));
    QElapsedTimer Clock;
    Clock.start();
    Ask_For_Help();
    QApplication::processEvents();
    App.Help_Form.repaint();
    EXPECT_LT(Clock.elapsed(), 1000);
    EXPECT_TRUE(App.Help_Form.isVisible());
    Clock.restart();
    QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
    App.Help_Form.repaint();
    EXPECT_LT(Clock.elapsed(), 200);
}

TEST_F(Bad_Input, HundredThousandLinesKeepOnly111) {
    Dir.Write("HelpStr_01.txt", Numbered_Lines(100000));
    Ask_For_Help();
    EXPECT_EQ(Help_List()->count(), 110);
    EXPECT_EQ(Help_List()->item(109)->text(), "L111");
    EXPECT_EQ(App.Help_Lines.Help_Last(), 110);
}

} // namespace
