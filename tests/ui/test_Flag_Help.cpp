// What an active flag means, in the decode window: the help file's meaning on the flag line,
// the help at that line, and the active flags copied with their meanings.
#include "Plain_Tooltip.h"
#include "Ui_Test_Support.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

struct Flag_Help : ::testing::Test, App_Fixture {
    Flag_Help() { Show(); }
    void Write_Help(const std::string& Bytes) { Dir.Write("HelpStr_01.txt", Bytes); }
    void Decode(const QString& Low, const QString& High) {
        Type_Into(Edit("E_Code_low32"), Low);
        Type_Into(Edit("E_Code_high32"), High);
        QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
    }
    QListWidget* Help_List() { return App.Help_Form.findChild<QListWidget*>("Help_Box1"); }
    // What a screen reader gets for a flag line: its name and its description. Qt keeps the
    // lines' interfaces until a refill tells them apart, which it does only while a screen
    // reader listens; ask once per test.
    static QString Accessible(QListWidget* List, int Row, QAccessible::Text What) {
        QAccessibleInterface* View = QAccessible::queryAccessibleInterface(List);
        QAccessibleInterface* Line = View != nullptr ? View->child(Row) : nullptr;
        return Line != nullptr ? Line->text(What) : QStringLiteral("<no accessible line>");
    }
    static QString Shown_Tooltip() {
        return QToolTip::isVisible()
                   ? QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText()
                   : QString();
    }
    // Rests the mouse on a flag line and waits up to five seconds for Expected to show as the
    // tooltip's plain text; gives what shows then.
    QString Hover(QListWidget* List, int Row, const QString& Expected) {
        Rest_On(List, Row);
        (void)QTest::qWaitFor([&] { return Shown_Tooltip() == Expected; }, 5000);
        return Shown_Tooltip();
    }
    // The tooltip as a user reads it, one line per row of the box.
    static QStringList Shown_Lines() {
        return QTextDocumentFragment::fromHtml(QToolTip::text())
            .toPlainText()
            .split(QRegularExpression(QStringLiteral("[\n\u2028\u2029]")));
    }
    // The box Qt shows the tooltip in.
    static QWidget* Tip_Box() {
        for (QWidget* Top : QApplication::topLevelWidgets())
            if (Top->objectName() == QStringLiteral("qtooltip_label") && Top->isVisible())
                return Top;
        return nullptr;
    }
    // The mouse onto a flag line from outside the list: a move to where the mouse already is,
    // as a test before may have left it, is no move, and brings no tooltip.
    static void Rest_On(QListWidget* List, int Row) {
        QTest::mouseMove(List->window(), QPoint(1, 1));
        QTest::mouseMove(List->viewport(), List->visualItemRect(List->item(Row)).center());
    }
    static QString Description(QListWidget* List, int Row) {
        return List->item(Row)->data(Qt::AccessibleDescriptionRole).toString();
    }
    // A double-click as the window system delivers it: a click, then the second press.
    static void Double_Click(QListWidget* List, int Row) {
        const QPoint Centre = List->visualItemRect(List->item(Row)).center();
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, Centre);
        QTest::mouseDClick(List->viewport(), Qt::LeftButton, {}, Centre);
    }
    void Close_Help() {
        QTest::mouseClick(App.Help_Form.findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    }
};

TEST_F(Flag_Help, MeaningIsTheTooltipAndAccessibleDescriptionOfItsLine) {
    Write_Help("Help\r\nE001: Mains <b>lost</b> & gone\r\nE002 = Lid open\r\nsee E003\r\n");
    Decode("1", "0");
    QListWidget* Low = List("Error_Box_low");
    EXPECT_EQ(Items(*Low).mid(0, 3),
              (QStringList{"E001:      active", "E002:      ", "E003:      "}))
        << "the lines stay as they were";

    EXPECT_EQ(Hover(Low, 0, "Mains <b>lost</b> & gone"), "Mains <b>lost</b> & gone")
        << "shown as plain text";
    EXPECT_EQ(Accessible(Low, 0, QAccessible::Name), "E001:      active");
    EXPECT_EQ(Accessible(Low, 0, QAccessible::Description), "Mains <b>lost</b> & gone");
    // An inactive flag carries its meaning too.
    EXPECT_EQ(Hover(Low, 1, "Lid open"), "Lid open");
    EXPECT_EQ(Accessible(Low, 1, QAccessible::Description), "Lid open");
    // A flag only mentioned has none: its tooltip goes.
    QTest::mouseMove(Low->viewport(), Low->visualItemRect(Low->item(2)).center());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(Accessible(Low, 2, QAccessible::Description), "");
}

TEST_F(Flag_Help, AnEditedHelpFileIsUsedAtTheNextRequest) {
    QListWidget* High = List("Error_Box_high");
    Decode("0", "0");
    EXPECT_EQ(Description(High, 0), "") << "no help file yet";

    Write_Help("Help\r\nE033: Fan stopped\r\n");
    EXPECT_EQ(Description(High, 0), "") << "read at a request only";
    Decode("0", "0");
    EXPECT_EQ(Description(High, 0), "Fan stopped");

    Write_Help("Help\r\nE033: Fan blocked\r\n");
    Decode("0", "1");
    EXPECT_EQ(Description(High, 0), "Fan blocked");
    EXPECT_EQ(Hover(High, 0, "Fan blocked"), "Fan blocked");

    std::filesystem::remove(Dir.Path() / "HelpStr_01.txt");
    Decode("0", "1");
    EXPECT_EQ(Description(High, 0), "");
    EXPECT_EQ(Edit("E_message")->text(), " ");
}

TEST_F(Flag_Help, DoubleClickAndEnterShowTheFlagsHelpLine) {
    // E040's line far down, below what the list shows without scrolling.
    std::string Text = "Help\r\nE003: Door open\r\n" + Numbered_Lines(58) + "E040: Pump dry\r\n";
    Write_Help(Text + Numbered_Lines(20));
    Decode("0", "128");
    QListWidget* High = List("Error_Box_high");
    QListWidget* Help = Help_List();

    Double_Click(High, 7); // E040
    ASSERT_TRUE(App.Help_Form.isVisible());
    EXPECT_EQ(App.Help_Form.windowTitle(), "Help");
    ASSERT_EQ(Help->currentRow(), 59) << "help text line 60; the caption is not in the list";
    EXPECT_EQ(Help->currentItem()->text(), "E040: Pump dry");
    EXPECT_TRUE(Help->currentItem()->isSelected());
    EXPECT_TRUE(Help->viewport()->rect().contains(Help->visualItemRect(Help->currentItem())))
        << "scrolled into view";
    EXPECT_EQ(QApplication::activeWindow(), &Form()) << "as Help, Ostrel Help: decode in front";
    Close_Help();
    // Help, then Ostrel Help shows the file from its top again.
    Find<QAction>("Ostrel_Help")->trigger();
    EXPECT_EQ(Help->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Help->currentRow(), -1);
    Close_Help();

    // The help window reads the file anew: the line is found where it is now.
    Write_Help("Moved\r\nnew first\r\nnew second\r\n" + Text);
    Double_Click(High, 7);
    EXPECT_EQ(App.Help_Form.windowTitle(), "Moved");
    ASSERT_EQ(Help->currentRow(), 62);
    EXPECT_EQ(Help->currentItem()->text(), "E040: Pump dry");
    Close_Help();

    // Enter on a line of the low list, reached with the keyboard.
    QListWidget* Low = List("Error_Box_low");
    QTest::mouseClick(Edit("E_Code_low32"), Qt::LeftButton);
    QTest::keyClick(Edit("E_Code_low32"), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Low);
    QTest::keyClick(Low, Qt::Key_Down);
    QTest::keyClick(Low, Qt::Key_Down);
    ASSERT_EQ(Low->currentRow(), 2);
    QTest::keyClick(Low, Qt::Key_Return);
    ASSERT_TRUE(App.Help_Form.isVisible());
    ASSERT_EQ(Help->currentRow(), 3);
    EXPECT_EQ(Help->currentItem()->text(), "E003: Door open");
    EXPECT_EQ(QApplication::focusWidget(), Low);

    // A flag without a meaning: the help from its top, nothing selected.
    QTest::keyClick(Low, Qt::Key_Up);
    QTest::keyClick(Low, Qt::Key_Enter);
    EXPECT_EQ(Help->currentRow(), -1);
    EXPECT_TRUE(Help->selectedItems().isEmpty());
    EXPECT_EQ(Help->verticalScrollBar()->value(), 0);
}

TEST_F(Flag_Help, CtrlCCopiesTheWordsActiveFlagsWithTheirMeanings) {
    Write_Help("Help\r\nE001: Mains lost\r\nE004: not active\r\nE033 -\tFan stopped  \r\n");
    Decode("13", "1");
    QListWidget* Low = List("Error_Box_low");
    Low->setFocus(Qt::TabFocusReason);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(Low, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "E001:      active\tMains lost\nE003:      active\nE004:      active\tnot active");

    QListWidget* High = List("Error_Box_high");
    High->setFocus(Qt::TabFocusReason);
    QTest::keyClick(High, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "E033:      active\tFan stopped");

    // No active flag: nothing to take along, and nothing older is left to paste by mistake.
    Decode("13", "0");
    QTest::keyClick(High, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

// Tooltip boxes of a meaning: one line wherever it fits, a long one wrapped at a readable
// measure of 60 average characters of the tooltip's font, never wider than the screen.
struct Flag_Tooltip : Flag_Help {
    // Read before a test's fixture enters its own folder: on Windows a path without a drive
    // is taken on the current folder's drive.
    static void SetUpTestSuite() {
        QFile File(QStringLiteral(ALARM_SAMPLE_HELP_FILE));
        if (File.open(QIODevice::ReadOnly))
            Sample = File.readAll();
    }
    static inline QByteArray Sample;
    QFont Before = QToolTip::font();
    ~Flag_Tooltip() override { QToolTip::setFont(Before); }
    static int Width_Of(const QString& Line) {
        return QFontMetrics(QToolTip::font()).horizontalAdvance(Line);
    }
    static int Measure() { return 60 * Average_Character_Width(QToolTip::font()); }
    // A meaning of Words words, with markup among them, as a long help line might give.
    static QString Long_Meaning(int Words) {
        const QStringList Pool{"pressure", "<b>relief</b>", "valve",    "&amp;", "opened",
                               "at",       "<br>",          "startup;", "check", "the",
                               "line",     "A&B",           "filter"};
        QStringList Meaning;
        for (int Word = 0; Word < Words; ++Word)
            Meaning.append(Pool[Word % Pool.size()]);
        return Meaning.join(QLatin1Char(' '));
    }
    QStringList Hover_Lines(const QString& Meaning) {
        Write_Help("Help\r\nE001: " + Meaning.toStdString() + "\r\n");
        Decode("1", "0");
        QListWidget* Low = List("Error_Box_low");
        Rest_On(Low, 0);
        const auto Unspaced = [](QString Text) { return Text.remove(QLatin1Char(' ')); };
        (void)QTest::qWaitFor(
            [&] { return Unspaced(Shown_Lines().join(QString())) == Unspaced(Meaning); }, 5000);
        return QToolTip::isVisible() ? Shown_Lines() : QStringList();
    }
};

TEST_F(Flag_Tooltip, TheSamplesMeaningShowsOnOneLine) {
    ASSERT_FALSE(Sample.isEmpty());
    Write_Help(Sample.toStdString());
    Decode("1", "0");
    QListWidget* Low = List("Error_Box_low");
    ASSERT_EQ(Hover(Low, 0, "Example - mains supply lost"), "Example - mains supply lost");
    QWidget* Box = Tip_Box();
    ASSERT_NE(Box, nullptr);
    const QFontMetrics Metrics(QToolTip::font());
    EXPECT_LT(Box->height(), 2 * Metrics.lineSpacing()) << "one line high";
    EXPECT_GE(Box->width(), Width_Of("Example - mains supply lost")) << "the whole line shows";
}

TEST_F(Flag_Tooltip, ALongMeaningWrapsAtTheMeasureAndShowsMarkupAsItIs) {
    const QString Meaning = Long_Meaning(80);
    const QStringList Lines = Hover_Lines(Meaning);
    ASSERT_EQ(Lines.join(' '), Meaning) << "every word shown as written, broken at blanks";
    ASSERT_GT(Lines.size(), 2);
    const int Widest_Word = Width_Of(QStringLiteral("<b>relief</b>"));
    for (const QString& Line : Lines) {
        EXPECT_LE(Width_Of(Line), Measure()) << Line.toStdString();
        if (&Line != &Lines.back()) { // filled up to the measure, short of the next word
            EXPECT_GT(Width_Of(Line), Measure() - Widest_Word - Width_Of(" "))
                << Line.toStdString();
        }
    }
    QWidget* Box = Tip_Box();
    ASSERT_NE(Box, nullptr);
    EXPECT_LT(Box->width(), Measure() + 4 * Average_Character_Width(QToolTip::font()));
    EXPECT_LT(Box->height(), (Lines.size() + 1) * QFontMetrics(QToolTip::font()).lineSpacing())
        << "no line wrapped again by the box";
}

TEST_F(Flag_Tooltip, OnASmallScreenTheMeasureNarrowsToIt) {
    // A large tooltip font makes 60 characters wider than the screen. The window's font: it
    // scales, where the tooltip's may be a bitmap font of one size (Courier, offscreen on
    // Windows).
    QFont Large = Form().font();
    Large.setPixelSize(48);
    QToolTip::setFont(Large);
    const QRect Screen = Form().screen()->availableGeometry();
    ASSERT_GT(Measure(), Screen.width());
    // A few lines, so that the box also fits the screen's height.
    const QString Meaning = Long_Meaning(12) + " " + QString(60, QLatin1Char('x'));
    const QStringList Lines = Hover_Lines(Meaning);
    ASSERT_EQ(Lines.join(' ').remove(' '), QString(Meaning).remove(' '))
        << "broken inside the word wider than the screen";
    ASSERT_GT(Lines.size(), 2);
    for (const QString& Line : Lines)
        EXPECT_LE(Width_Of(Line), Screen.width()) << Line.toStdString();
    QWidget* Box = Tip_Box();
    ASSERT_NE(Box, nullptr);
    EXPECT_TRUE(Screen.contains(Box->geometry()))
        << ::testing::PrintToString(Box->geometry()) << " on " << ::testing::PrintToString(Screen);
}

TEST(Plain_Tooltip, BreaksAtBlanksOnlyAndInsideAWordOnlyWhereItIsWiderThanALine) {
    const QFont Font = QToolTip::font();
    const QFontMetrics Metrics(Font);
    const auto Html = [](QStringList Lines) {
        for (QString& Line : Lines)
            Line = Line.toHtmlEscaped();
        return "<p style=\"white-space:pre\">" + Lines.join("<br>") + "</p>";
    };
    const int Word = Metrics.horizontalAdvance("path/to/file");
    // Room for the word, not for the blank and "xx" before it: a break after a '/' would fill
    // the first line better, but breaks the help file's word.
    EXPECT_EQ(Plain_Tooltip("xx path/to/file", Font, Word), Html({"xx", "path/to/file"}));
    EXPECT_EQ(Plain_Tooltip("12-24 V low", Font, Metrics.horizontalAdvance("12-24 V")),
              Html({"12-24 V", "low"}));
    // Blanks inside a line stay as written, those at a break go.
    EXPECT_EQ(Plain_Tooltip("a  b", Font, 1000), Html({"a  b"}));
    EXPECT_EQ(Plain_Tooltip("a  bb", Font, Metrics.horizontalAdvance("bb")), Html({"a", "bb"}));
    // A word wider than a line goes on in the next, broken between characters.
    const QString Long(30, QLatin1Char('w'));
    const QString Tooltip = Plain_Tooltip("x " + Long, Font, Metrics.horizontalAdvance(Long) / 3);
    const QString Start = Html({}).chopped(4);
    ASSERT_TRUE(Tooltip.startsWith(Start) && Tooltip.endsWith("</p>")) << Tooltip.toStdString();
    const QStringList Lines = Tooltip.mid(Start.size()).chopped(4).split("<br>");
    EXPECT_EQ(Lines.value(0), "x");
    EXPECT_EQ(Lines.mid(1).join(QString()), Long);
    EXPECT_GE(Lines.size(), 4);
}

} // namespace
