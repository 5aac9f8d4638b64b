/*
 * Drives the decode window with real key and mouse events and checks what it shows. A request
 * starts with two decimal words in E_Code_low32 and E_Code_high32 and a press of Button1; the
 * results are bit texts, 32 rows per word in the two lists, and a message. The message is empty
 * before the first press, one blank after input that passed the check, and "Invalid Input!" after
 * input that did not, so the tests use it to tell whether a press took place. Each test has its
 * own window, but steps within a test build on the fields and results left by earlier ones.
 */
#include "Ui_Test_Support.h"

#include <QClipboard>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

struct Decode_Window : ::testing::Test, App_Fixture {
    Decode_Window() { Show(); }
    QPushButton* Button() { return Find<QPushButton>("Button1"); }
    void Press() { QTest::mouseClick(Button(), Qt::LeftButton); }
    // Gives the codes of the rows that end in "active", cut to four characters: "E001:
    // active" becomes "E001". A row without the word, such as "E064:      ", is left out.
    QStringList Active(const char* List_Name) {
        QStringList Found;
        for (const QString& Line : Items(*List(List_Name)))
            if (Line.endsWith(QLatin1String("active")))
                Found.append(Line.left(4));
        return Found;
    }
};

TEST_F(Decode_Window, StartsWithZeroSelectedAndDecodesZeros) {
    EXPECT_EQ(QApplication::focusWidget(), Edit("E_Code_low32"));
    EXPECT_EQ(Edit("E_Code_low32")->selectedText(), "0");
    Press();
    EXPECT_EQ(Edit("E_32bit_low")->text(), QString(32, u'0'));
    EXPECT_EQ(Edit("E_32bit_high")->text(), QString(32, u'0'));
    EXPECT_EQ(List("Error_Box_low")->count(), 32);
    // Rows count from 0 and the high word goes on after E032, so row 31 is 32 + 31 + 1 = E064.
    EXPECT_EQ(List("Error_Box_high")->item(31)->text(), "E064:      ");
    EXPECT_TRUE(Active("Error_Box_low").isEmpty());
    EXPECT_EQ(Edit("E_message")->text(), " ");
}

TEST_F(Decode_Window, TypedRequestSequence) {
    QTest::keyClicks(Edit("E_Code_low32"), "5"); // replaces the selected "0"
    Press();
    EXPECT_EQ(Edit("E_32bit_low")->text(), "00000000000000000000000000000101");
    EXPECT_EQ(Active("Error_Box_low"), (QStringList{"E001", "E003"}));
    EXPECT_EQ(List("Error_Box_low")->item(0)->text(), "E001:      active");
    EXPECT_TRUE(Active("Error_Box_high").isEmpty());

    // One bad field stops the whole request: the 3 in the high word is not decoded either, and the
    // results of the 5 stay beside the message.
    Type_Into(Edit("E_Code_low32"), "12a");
    Type_Into(Edit("E_Code_high32"), "3");
    Press();
    EXPECT_EQ(Edit("E_message")->text(), "Invalid Input!");
    EXPECT_EQ(Edit("E_32bit_low")->text(), "00000000000000000000000000000101");
    EXPECT_EQ(Active("Error_Box_low"), (QStringList{"E001", "E003"}));

    Type_Into(Edit("E_Code_low32"), "");
    Press();
    EXPECT_EQ(Edit("E_message")->text(), " ");
    // 22 ones followed by 0000011000 is -1000 in 32-bit two's complement. The 22 + 2 ones make the
    // 24 active rows counted below.
    EXPECT_EQ(Edit("E_32bit_low")->text(), "11111111111111111111110000011000");
    // The 3 typed before the refused press is decoded only now: bits 0 and 1 are E033 and E034.
    EXPECT_EQ(Active("Error_Box_high"), (QStringList{"E033", "E034"}));
    EXPECT_EQ(Active("Error_Box_low").size(), 24);
}

TEST_F(Decode_Window, OddInputIsInvalidNeverACrash) {
    // Besides signs, blanks, a point and a hex prefix, these hold digits from other scripts, a
    // character that takes two UTF-16 units, a zero character between digits, and letters. A check
    // by Unicode digit class would let the foreign digits pass; only 0 to 9 may.
    const QString Inputs[] = {"-1",          " 1",     "1.5",        "0x1F",
                              "\u0663",      "\uff11", "\U0001F600", QString("1") + QChar(0) + "2",
                              "\u0430\u0431"};
    for (const QString& Input : Inputs) {
        // The valid 1 puts the message back to a blank first, so "Invalid Input!" can only come
        // from the input under test and not from the round before.
        Type_Into(Edit("E_Code_low32"), "1");
        Press();
        Edit("E_Code_low32")->setText(Input); // as pasted
        Press();
        EXPECT_EQ(Edit("E_message")->text(), "Invalid Input!") << Input.toStdString();
    }
}

TEST_F(Decode_Window, TooLargeNumberShowsTheErrorBoxAndKeepsTheWindow) {
    Type_Into(Edit("E_Code_high32"), "1");
    Press();
    const QStringList Before = Items(*List("Error_Box_high"));
    // Twenty digits pass the character check but exceed even 64 bits, whose largest value is
    // 18446744073709551615. So the failure comes later, in the conversion: the message is already
    // a blank, and the lists keep their rows.
    Type_Into(Edit("E_Code_low32"), "99999999999999999999");
    QString Caption, Text;
    Modal_Watcher Watch([&](QWidget& Modal) {
        Caption = Modal.windowTitle();
        Text = dynamic_cast<QMessageBox&>(Modal).text();
        QTest::keyClick(&Modal, Qt::Key_Return);
    });
    Press();
    ASSERT_TRUE(Watch.Seen());
    EXPECT_EQ(Caption, "Alarm");
    EXPECT_EQ(Text, "'99999999999999999999' is not a valid integer value.");
    EXPECT_EQ(Edit("E_message")->text(), " ");
    EXPECT_EQ(Items(*List("Error_Box_high")), Before);
    // The window goes on working.
    Type_Into(Edit("E_Code_low32"), "2");
    Press();
    EXPECT_EQ(Active("Error_Box_low"), QStringList{"E002"});
}

// A message that is still empty proves that no request ran, as even a refused one would write to
// it.
TEST_F(Decode_Window, OnlyTheButtonStartsARequest) {
    QTest::keyClick(Edit("E_Code_low32"), Qt::Key_Return);
    EXPECT_TRUE(Edit("E_message")->text().isEmpty()) << "Enter in an edit must do nothing";
    Button()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Button(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(Edit("E_message")->text().isEmpty()) << "Shift+Enter must not press";
    QTest::keyClick(Button(), Qt::Key_Return);
    EXPECT_EQ(Edit("E_message")->text(), " ");
    // The message is a blank by now, so a bad letter is typed to make the press by Space visible
    // as a change.
    Type_Into(Edit("E_Code_low32"), "x");
    QTest::keyClick(Button(), Qt::Key_Space);
    EXPECT_EQ(Edit("E_message")->text(), "Invalid Input!");
}

TEST_F(Decode_Window, TabOrderAndKeyboardSelection) {
    const char* Order[] = {"E_Code_low32", "Error_Box_low", "E_message",    "E_32bit_low",
                           "Button1",      "E_Code_high32", "E_32bit_high", "Error_Box_high"};
    // The focus is checked before each Tab, so the eighth Tab has to lead from the last widget
    // back to the first.
    for (const char* Name : Order) {
        EXPECT_EQ(QApplication::focusWidget()->objectName(), Name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "E_Code_low32");
    EXPECT_EQ(Edit("E_Code_low32")->selectedText(), "0") << "entered by keyboard: all selected";

    QLineEdit* High = Edit("E_Code_high32");
    QTest::mouseClick(High, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_EQ(QApplication::focusWidget(), High);
    EXPECT_TRUE(High->selectedText().isEmpty()) << "entered by mouse: nothing selected";
}

TEST_F(Decode_Window, ResultFieldsAreReadOnlyButCopyable) {
    Press();
    QLineEdit* Bits = Edit("E_32bit_low");
    // Focus is given as if by Tab. The typed 1 has to be ignored, while select all and copy still
    // work.
    Bits->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(Bits, "1");
    EXPECT_EQ(Bits->text(), QString(32, u'0'));
    QTest::keyClick(Bits, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Bits, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString(32, u'0'));
}

TEST_F(Decode_Window, LayoutMatchesTheDesign) {
    EXPECT_EQ(Form().windowTitle(), "Decode Errormessage   V3-04.2013  ");
    EXPECT_EQ(Form().pos(), QPoint(530, 0));
    EXPECT_EQ(Form().centralWidget()->size(), QSize(587, 647));
    // Equal minimum and maximum sizes are what fixes the size of the window.
    EXPECT_EQ(Form().minimumSize(), Form().maximumSize()) << "not resizable by dragging";
    EXPECT_EQ(Form().font().pixelSize(), 11);

    // Position within the parent, then width and height, in pixels.
    const struct {
        const char* Name;
        QRect Geometry;
    } Fixed[] = {
        {"E_Code_low32", {16, 231, 97, 26}},  {"E_32bit_low", {144, 56, 201, 21}},
        {"E_message", {16, 352, 97, 26}},     {"Error_Box_low", {144, 99, 201, 526}},
        {"Button1", {16, 408, 97, 41}},       {"E_Code_high32", {16, 303, 97, 26}},
        {"E_32bit_high", {360, 56, 201, 21}}, {"Error_Box_high", {360, 99, 201, 526}},
        {"Ostrel_Logo", {8, 24, 121, 65}},
    };
    for (const auto& C : Fixed)
        EXPECT_EQ(Find<QWidget>(C.Name)->geometry(), C.Geometry) << C.Name;
    EXPECT_EQ(Edit("E_Code_low32")->cursor().shape(), Qt::PointingHandCursor);

    const QColor Green(223, 255, 231);
    for (const char* Name : {"Label1", "Label2", "Label3", "Label4"}) {
        auto* Label = Find<QLabel>(Name);
        EXPECT_TRUE(Label->autoFillBackground()) << Name;
        EXPECT_EQ(Label->palette().color(QPalette::Window), Green) << Name;
        EXPECT_EQ(Label->size(), Label->sizeHint()) << Name << ": sized to its caption";
        EXPECT_EQ(Label->height(), 19) << Name;
    }
    EXPECT_EQ(Find<QLabel>("Label4")->text(), "  Alarm Extended  ");
    EXPECT_EQ(Edit("E_Code_high32")->palette().color(QPalette::Base), Green);

    // All 32 rows of a word show without scrolling, the bit text without clipping.
    Press();
    // The rows exist only after the press above; before it item(0) and item(31) would be null.
    // Rows of 16 pixels take 32 * 16 = 512 of the list's 526, so no scroll bar is needed.
    for (const char* Name : {"Error_Box_low", "Error_Box_high"}) {
        QListWidget* L = List(Name);
        EXPECT_EQ(L->visualItemRect(L->item(0)).size(), QSize(L->viewport()->width(), 16)) << Name;
        EXPECT_LE(L->visualItemRect(L->item(31)).bottom(), L->viewport()->height()) << Name;
        EXPECT_FALSE(L->verticalScrollBar()->isVisible()) << Name;
    }
    const QLineEdit* Bits = Edit("E_32bit_low");
    // The 8 pixels allow for the edit's border and inner margins: the 32 digits have to fit into
    // 201 - 8 = 193.
    EXPECT_LE(Bits->fontMetrics().horizontalAdvance(Bits->text()), Bits->width() - 8);
}

TEST_F(Decode_Window, MenuHasAccessLettersAndExitEndsTheLoop) {
    QStringList Titles;
    for (QAction* Menu : Form().menuBar()->actions()) {
        Titles.append(Menu->text());
        for (QAction* Item : Menu->menu()->actions())
            Titles.append(Item->text());
    }
    EXPECT_EQ(Titles, (QStringList{"&File", "&Exit", "&Help", "&Ostrel Help", "&About Verazazer"}));
    for (QAction* Menu : Form().menuBar()->actions())
        for (QAction* Item : Menu->menu()->actions())
            EXPECT_TRUE(Item->shortcut().isEmpty());

    // Alt+F opens File, E chooses Exit, and the event loop ends with 0.
    QTimer::singleShot(0, &Form(), [this] {
        QTest::keyClick(&Form(), Qt::Key_F, Qt::AltModifier);
        QTimer::singleShot(50, &Form(),
                           [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_E); });
    });
    // Ends the loop with 99 if Exit did not, so a failure shows as a wrong status and not as a
    // test that hangs. The form is the timer's context, so the timer dies with it when the test
    // ends sooner.
    QTimer::singleShot(3000, &Form(), [] { QApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Form().isVisible());
}

} // namespace
