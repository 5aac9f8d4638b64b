// The windows as a window manager (openbox) and the X server see them, at the resolution the
// wrapper set with Xft.dpi.
#include "Ui_Test_Support.h"
#include "X_Properties.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>

namespace {

constexpr int Wait_Ms = 3000;

struct On_Desktop : ::testing::Test, App_Fixture {
    On_Desktop() {
        std::ofstream(Dir.Path() / "HelpStr_01.txt") << "Desktop help\r\nline 1\r\nline 2\r\n";
        Show();
        (void)QTest::qWaitFor([this] { return Framed(Form().winId()); }, Wait_Ms);
    }
    static bool Framed(WId Window) { return !Property(Window, "_NET_FRAME_EXTENTS").isEmpty(); }
    qreal Scale() const { return App.Decode_Error_Form.devicePixelRatioF(); }
    int Scaled(int Pixels) const { return static_cast<int>(std::lround(Pixels * Scale())); }
    QWidget& Help() { return App.Help_Form; }
    void Open_Help() {
        QTest::keyClick(&Form(), Qt::Key_H, Qt::AltModifier);
        QTest::keyClick(Form().menuBar()->activeAction()->menu(), Qt::Key_O);
        (void)QTest::qWaitFor([this] { return Framed(Help().winId()); }, Wait_Ms);
        // Settled where the layout puts it, as a user waits for; the assertions say if not.
        (void)QTest::qWaitFor([this] { return Help_Settled(); }, Wait_Ms);
    }
    // Window Maker adds its 1-pixel border to the place Qt asks for when it shows a window
    // again, at times: there, a place that far off is taken as that window manager's.
    static int Place_Slack() {
        return qEnvironmentVariable("ALARM_TEST_WM") == QLatin1String("wmaker") ? 1 : 0;
    }
    // The help window's frame at the top left with the layout's outer size.
    bool Help_Settled(int Slack = 0) {
        const QRect Outer = Outer_Rect(Help().winId());
        return Outer.x() <= Slack && Outer.y() <= Slack && Outer.x() >= 0 && Outer.y() >= 0 &&
               std::abs(Outer.width() - 493 * Scale()) <= Scale() &&
               std::abs(Outer.height() - 509 * Scale()) <= Scale();
    }
};

TEST_F(On_Desktop, DecodeWindowKeepsItsPlaceCaptionAndSize) {
    const WId Id = Form().winId();
    EXPECT_EQ(Property(Id, "WM_NAME"), "WM_NAME(STRING) = \"Decode Errormessage   V3-04.2013  \"");
    const QRect Outer = Outer_Rect(Id);
    EXPECT_EQ(Outer.topLeft(), QPoint(Scaled(530), 0));
    EXPECT_NEAR(Client_Rect(Id).width(), 587 * Scale(), 1);
    // Fixed frame: the least and greatest sizes are the same.
    const Size_Bounds Bounds = Size_Hints(Id);
    ASSERT_FALSE(Bounds.Least.isEmpty()) << Bounds.Text.toStdString();
    EXPECT_EQ(Bounds.Least, Bounds.Greatest);
}

TEST_F(On_Desktop, HelpWindowOuterEdgeAtTopLeftOwnedAndBesideTheDecodeWindow) {
    Open_Help();
    const WId Id = Help().winId();
    const QRect Outer = Outer_Rect(Id);
    EXPECT_EQ(Outer.topLeft(), QPoint(0, 0));
    // The outer size is laid out in layout pixels; the frame is drawn in screen pixels.
    EXPECT_NEAR(Outer.width(), 493 * Scale(), Scale());
    EXPECT_NEAR(Outer.height(), 509 * Scale(), Scale());
    EXPECT_LE(Outer.right(), Outer_Rect(Form().winId()).left());
    EXPECT_EQ(Numbers(Property(Id, "WM_TRANSIENT_FOR")), QList<quint32>{quint32(Form().winId())});
    EXPECT_EQ(Taskbar_Entries(), 1);
    // The keyboard focus came back to the decode window.
    EXPECT_EQ(Numbers(Root_Property("_NET_ACTIVE_WINDOW")).value(0), quint32(Form().winId()));

    // Shown again after OK, it is still owned and keeps its place and size: its client area
    // has the right size from the start, whether or not the window manager told the frame
    // before the first showing.
    const QSize Client = Client_Rect(Id).size();
    QTest::mouseClick(Help().findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    (void)QTest::qWaitFor([this] { return !Help().isVisible(); }, Wait_Ms);
    QTest::keyClick(&Form(), Qt::Key_H, Qt::AltModifier);
    QTest::keyClick(Form().menuBar()->activeAction()->menu(), Qt::Key_O);
    EXPECT_NEAR(Help().width() * Scale(), Client.width(), 1);
    EXPECT_NEAR(Help().height() * Scale(), Client.height(), 1);
    (void)QTest::qWaitFor([this] { return Framed(Help().winId()) && Help_Settled(Place_Slack()); },
                          Wait_Ms);
    const QRect Again = Outer_Rect(Id);
    EXPECT_EQ(Again.size(), Outer.size());
    EXPECT_LE((Again.topLeft() - Outer.topLeft()).manhattanLength(), 2 * Place_Slack())
        << "at (" << Again.x() << ", " << Again.y() << ")";
    EXPECT_EQ(Taskbar_Entries(), 1);
}

TEST_F(On_Desktop, AboutBoxOffersOnlyMovingAndClosing) {
    QString Type, Motif, State, Allowed, Owner;
    Size_Bounds Bounds;
    const Modal_Watcher Watcher([&](QWidget& Box) {
        const WId Id = Box.winId();
        (void)QTest::qWaitFor([&] { return Framed(Id); }, Wait_Ms);
        Type = Property(Id, "_NET_WM_WINDOW_TYPE");
        Motif = Property(Id, "_MOTIF_WM_HINTS");
        Bounds = Size_Hints(Id);
        State = Property(Id, "_NET_WM_STATE");
        Allowed = Property(Id, "_NET_WM_ALLOWED_ACTIONS");
        Owner = Property(Id, "WM_TRANSIENT_FOR");
        QTest::keyClick(&Box, Qt::Key_Return);
    });
    QTest::keyClick(&Form(), Qt::Key_H, Qt::AltModifier);
    QTest::keyClick(Form().menuBar()->activeAction()->menu(), Qt::Key_A);
    ASSERT_TRUE(Watcher.Seen());

    EXPECT_TRUE(Type.contains(QLatin1String("_NET_WM_WINDOW_TYPE_UTILITY")) ||
                Type.contains(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG")))
        << Type.toStdString();
    // Flags, functions, decorations: move and close; border, title and window menu.
    const QList<quint32> Hints = Numbers(Motif);
    ASSERT_GE(Hints.size(), 3) << Motif.toStdString();
    EXPECT_EQ(Hints[0] & 0x3U, 0x3U);
    EXPECT_EQ(Hints[1], 0x4U | 0x20U);
    EXPECT_EQ(Hints[2] & (0x1U | 0x4U | 0x20U | 0x40U), 0U) << "no resize, minimise, maximise";
    ASSERT_FALSE(Bounds.Least.isEmpty()) << Bounds.Text.toStdString();
    EXPECT_EQ(Bounds.Least, Bounds.Greatest);
    // Once the box is mapped its state is the window manager's: Window Maker keeps no modal
    // state there (it still keeps the box above its owner).
    if (qEnvironmentVariable("ALARM_TEST_WM") != QLatin1String("wmaker")) {
        EXPECT_TRUE(State.contains(QLatin1String("_NET_WM_STATE_MODAL"))) << State.toStdString();
    }
    EXPECT_FALSE(Allowed.contains(QLatin1String("RESIZE"))) << Allowed.toStdString();
    EXPECT_FALSE(Allowed.contains(QLatin1String("MAXIMIZE"))) << Allowed.toStdString();
    EXPECT_EQ(Numbers(Owner), QList<quint32>{quint32(Form().winId())});
}

// At every resolution the windows scale as a whole: what the layout shows still fits.
TEST_F(On_Desktop, EverythingFitsAtThisResolution) {
    // The resolution the desktop asked for, as the X resources give it.
    ASSERT_TRUE(qEnvironmentVariableIsSet("ALARM_TEST_DPI"));
    EXPECT_DOUBLE_EQ(Scale(), qEnvironmentVariableIntValue("ALARM_TEST_DPI") / 96.0);
    Type_Into(Edit("E_Code_low32"), "4294967295");
    Type_Into(Edit("E_Code_high32"), "2863311530");
    QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);

    for (const char* Name : {"E_32bit_low", "E_32bit_high"}) {
        QLineEdit* Bits = Edit(Name);
        ASSERT_EQ(Bits->text().size(), 32);
        // QLineEdit's text area: inside the frame and its two-pixel margins.
        QStyleOptionFrame Option;
        Option.initFrom(Bits);
        const QRect Area =
            Bits->style()->subElementRect(QStyle::SE_LineEditContents, &Option, Bits);
        EXPECT_LE(QFontMetricsF(Bits->font(), Bits).horizontalAdvance(Bits->text()),
                  Area.width() - 4)
            << Name;
    }
    for (const char* Name : {"Error_Box_low", "Error_Box_high"}) {
        QListWidget* Flags = List(Name);
        EXPECT_FALSE(Flags->verticalScrollBar()->isVisible()) << Name;
        EXPECT_TRUE(Flags->viewport()->rect().contains(Flags->visualItemRect(Flags->item(31))))
            << Name;
    }
    auto Not_Cut = [](const QWidget& Window) {
        for (const QLabel* Label : Window.findChildren<QLabel*>()) {
            if (Label->text().isEmpty() || !Label->isVisibleTo(&Window))
                continue;
            EXPECT_GE(Label->width(), Label->fontMetrics().horizontalAdvance(Label->text()))
                << Label->objectName().toStdString();
            EXPECT_GE(Label->height(), Label->fontMetrics().height())
                << Label->objectName().toStdString();
        }
    };
    Not_Cut(Form());
    QPixmap About_Logo;
    const Modal_Watcher Watcher([&](QWidget& Box) {
        Not_Cut(Box);
        About_Logo = Box.findChild<QLabel*>("Image1")->pixmap();
    });
    QTest::keyClick(&Form(), Qt::Key_H, Qt::AltModifier);
    QTest::keyClick(Form().menuBar()->activeAction()->menu(), Qt::Key_A);
    ASSERT_TRUE(Watcher.Seen());

    // The logos carry as many pixels as the screen shows in their place.
    const QPixmap Small_Logo = Find<QLabel>("Ostrel_Logo")->pixmap();
    for (const auto& [Logo, Size] :
         {std::pair{Small_Logo, QSize(115, 53)}, std::pair{About_Logo, QSize(231, 107)}}) {
        EXPECT_EQ(Logo.deviceIndependentSize().toSize(), Size);
        EXPECT_EQ(Logo.size(), (QSizeF(Size) * Scale()).toSize());
    }
}

} // namespace
