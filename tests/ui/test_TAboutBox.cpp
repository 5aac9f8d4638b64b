/*
 * Opens the about box from its menu item and checks its texts, the ways to close it, its scaled
 * layout and its place on the screen. The checks made while the box is up run in a Modal_Watcher
 * callback, so a watcher has to exist before Open is called. What the callback copies out is
 * compared after Open, once Seen confirms that a box came. One box object serves every opening
 * within a test, which is why its position can carry over.
 */
#include "System_Fonts.h"
#include "Ui_Test_Support.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

struct About_Box : ::testing::Test, App_Fixture {
    About_Box() { Show(); }
    void Open() { Find<QAction>("About1")->trigger(); }
    static QString Label(QWidget& Box, const char* Name) {
        return Box.findChild<QLabel*>(QString::fromLatin1(Name))->text();
    }
};

TEST_F(About_Box, MenuOpensItModallyWithItsFourLines) {
    QStringList Lines;
    bool Modal = false;
    Modal_Watcher Watch([&](QWidget& Box) {
        Modal = Box.isModal() && Box.windowTitle() == "About";
        Lines = {Label(Box, "Ostrel"), Label(Box, "Version"), Label(Box, "Software"),
                 Label(Box, "Copyright")};
        // The OK button has to hold the focus from the start, as the Return key below goes to
        // whatever widget has it.
        EXPECT_EQ(QApplication::focusWidget(), Box.findChild<QPushButton*>("OKButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    Open();
    ASSERT_TRUE(Watch.Seen());
    EXPECT_TRUE(Modal);
    ASSERT_EQ(Lines.size(), 4);
    EXPECT_EQ(Lines[0], "OSTREL Errormessage Decoder");
    EXPECT_EQ(Lines[1], "");
    EXPECT_TRUE(Lines[2].contains("Qt")) << Lines[2].toStdString();
    EXPECT_TRUE(Lines[3].startsWith("Copyright")) << Lines[3].toStdString();
    EXPECT_FALSE(App.AboutBox.isVisible()) << "Enter closes the box";
}

// The same box is opened once per closer, so the second round also shows that it opens again after
// being closed.
TEST_F(About_Box, SpaceAndTheCloseButtonCloseItToo) {
    const std::function<void(QWidget&)> Closers[] = {
        [](QWidget& Box) {
            QTest::keyClick(Box.findChild<QPushButton*>("OKButton"), Qt::Key_Space);
        },
        [](QWidget& Box) { Box.close(); },
    };
    for (const auto& Close : Closers) {
        Modal_Watcher Watch([&](QWidget& Box) {
            Close(Box);
            EXPECT_FALSE(Box.isVisible());
        });
        Open();
        EXPECT_TRUE(Watch.Seen());
        EXPECT_FALSE(App.AboutBox.isVisible());
    }
}

TEST_F(About_Box, ScaledFromItsDesignAndCentredOnlyTheFirstTime) {
    // Laid out at 120 pixels per inch with a text height of 16: on this 96-dpi screen the
    // window font is 11 pixels and everything scales by its measured height over 16.
    QFont Font(QStringLiteral("MS Sans Serif"));
    // Size and hinting have to be those of the window's own font, or the measured height and each
    // expected size below would differ.
    Font.setPixelSize(11);
    Font.setHintingPreference(Layout_Font_Hinting());
    const int M = Design_Text_Height(Font);
    // Adding 8, half of 16, rounds to the nearest pixel. With M = 13, a width of 518 gives 6742 /
    // 16 = 421, where plain division would give 420.
    const auto Scale = [M](int V) { return (V * M + 8) / 16; };
    // Both edges are scaled and the size follows from them, which can differ by a pixel from
    // scaling the size. With M = 13, top 324 and height 41 give edges 263 and 297, so 34 pixels,
    // while Scale(41) is 33. The 1 is taken off because a QRect made from two points includes the
    // second.
    const auto Edges = [&](int L, int T, int W, int H) {
        return QRect(QPoint(Scale(L), Scale(T)), QPoint(Scale(L + W) - 1, Scale(T + H) - 1));
    };

    QPoint First, Second;
    Modal_Watcher Watch([&](QWidget& Box) {
        First = Box.pos();
        EXPECT_EQ(Box.font().pixelSize(), 11);
        EXPECT_EQ(Box.size(), QSize(Scale(518), Scale(373)));
        EXPECT_EQ(Box.findChild<QWidget*>("OKButton")->geometry(), Edges(59, 324, 80, 41));
        EXPECT_EQ(Box.findChild<QWidget*>("Panel1")->geometry(), Edges(20, 156, 474, 150));
        EXPECT_EQ(Box.findChild<QWidget*>("Image1")->geometry(), Edges(108, 10, 307, 139));
        EXPECT_EQ(Box.findChild<QWidget*>("Ostrel")->font().pixelSize(), Scale(20));
        EXPECT_EQ(Box.findChild<QWidget*>("Copyright")->font().pixelSize(), Scale(17));
        // Moves the box off the centre, so that the next opening tells a kept position from a new
        // centring.
        Box.move(Box.pos() + QPoint(40, -30));
    });
    Open();
    ASSERT_TRUE(Watch.Seen());
    const QRect Screen = QApplication::primaryScreen()->geometry();
    EXPECT_EQ(First, QPoint((Screen.width() - App.AboutBox.width()) / 2,
                            (Screen.height() - App.AboutBox.height()) / 2));

    Modal_Watcher Again([&](QWidget& Box) { Second = Box.pos(); });
    Open();
    ASSERT_TRUE(Again.Seen());
    EXPECT_EQ(Second, First + QPoint(40, -30));
}

} // namespace
