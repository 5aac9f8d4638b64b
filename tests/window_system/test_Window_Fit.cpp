// The decode window on a desktop whose panel reserves the screen's bottom, at the screen size
// (ALARM_SCREEN) and scale (QT_SCALE_FACTOR, or Xft.dpi) the test's entry gives: read back with
// xprop and xwininfo, in the screen's pixels.
#include "Ui_Test_Support.h"
#include "X_Properties.h"

#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

constexpr int Wait_Ms = 5000;

// The area the window manager leaves free on the first desktop.
QRect Work_Area() {
    const QList<quint32> Area = Numbers(Root_Property("_NET_WORKAREA"));
    if (Area.size() < 4)
        return {};
    return QRect(static_cast<int>(Area[0]), static_cast<int>(Area[1]), static_cast<int>(Area[2]),
                 static_cast<int>(Area[3]));
}

struct Panel_Desktop : ::testing::Test, App_Fixture {
    Panel_Desktop() {
        std::ofstream(Dir.Path() / "HelpStr_01.txt") << "Desktop help\r\nline 1\r\n";
        Show();
        // Framed, then fitted with its frame: inside the free area, as a user sees it settle.
        (void)QTest::qWaitFor(
            [this] {
                return !Property(Form().winId(), "_NET_FRAME_EXTENTS").isEmpty() &&
                       Work_Area().contains(Outer_Rect(Form().winId()));
            },
            Wait_Ms);
        QTest::qWait(0);
    }
    qreal Scale() const { return App.Decode_Error_Form.devicePixelRatioF(); }
    int Scaled(int Pixels) const { return static_cast<int>(std::lround(Pixels * Scale())); }
    // A control's rectangle on the screen, in the screen's pixels.
    QRect On_Screen(const QWidget& Control) const {
        const QPoint Top_Left = Control.mapToGlobal(QPoint(0, 0));
        return {Scaled(Top_Left.x()), Scaled(Top_Left.y()), Scaled(Control.width()),
                Scaled(Control.height())};
    }
};

TEST_F(Panel_Desktop, DecodeWindowInsideTheFreeAreaAtItsPlaceOrJustShortEnough) {
    const QString Screen = qEnvironmentVariable("ALARM_SCREEN");
    const QRect Work = Work_Area();
    ASSERT_FALSE(Work.isEmpty());
    ASSERT_LT(Work.height(), Screen.section(u'x', 1).toInt()) << "the panel reserves its room";
    // Qt's scale times the one Xft.dpi asks for.
    EXPECT_DOUBLE_EQ(Scale(), qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble() *
                                  qEnvironmentVariableIntValue("ALARM_TEST_DPI") / 96.0);

    const WId Id = Form().winId();
    const QRect Outer = Outer_Rect(Id);
    const QRect Client = Client_Rect(Id);
    EXPECT_TRUE(Work.contains(Outer))
        << "outer " << Outer.x() << "," << Outer.y() << " " << Outer.width() << "x"
        << Outer.height() << " in " << Work.width() << "x" << Work.height();
    EXPECT_NEAR(Client.width(), Scaled(587), 1);
    // At the laid-out place (530, 0), or as far right as the area lets it be.
    EXPECT_NEAR(Outer.x(), std::min(Scaled(530), Work.right() + 1 - Outer.width()), 1);
    EXPECT_EQ(Outer.y(), Work.top());
    // The client area is the menu bar and the layout's client below it.
    const int Own_Height = Scaled(Form().menuBar()->height() + 647);
    const int Frame = Outer.height() - Client.height();
    if (Frame + Own_Height <= Work.height())
        EXPECT_NEAR(Client.height(), Own_Height, 1) << "its own height where it fits";
    else
        EXPECT_NEAR(Outer.bottom(), Work.bottom(), 2) << "just short enough to fit";

    // The input column and the status field whole inside the window, and so on the screen.
    Type_Into(Edit("E_Code_low32"), "4294967295");
    Type_Into(Edit("E_Code_high32"), "x");
    QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
    EXPECT_EQ(Edit("E_message")->text(), "Invalid Input!");
    for (const char* Name : {"E_Code_low32", "E_Code_high32", "E_message", "Button1"}) {
        QWidget* Control = Find<QWidget>(Name);
        EXPECT_TRUE(Control->isVisible()) << Name;
        EXPECT_TRUE(Client.contains(On_Screen(*Control))) << Name;
    }
    Type_Into(Edit("E_Code_high32"), "0");
    QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);

    // The lists end inside the window; where they are shorter than their 32 rows, they scroll
    // to the last.
    for (const char* Name : {"Error_Box_low", "Error_Box_high"}) {
        QListWidget* Flags = List(Name);
        ASSERT_EQ(Flags->count(), 32) << Name;
        EXPECT_TRUE(Client.contains(On_Screen(*Flags))) << Name;
        const bool All_Rows =
            Flags->viewport()->rect().contains(Flags->visualItemRect(Flags->item(31)));
        EXPECT_EQ(Flags->verticalScrollBar()->isVisible(), !All_Rows) << Name;
        Flags->scrollToBottom();
        EXPECT_TRUE(Flags->viewport()->rect().contains(Flags->visualItemRect(Flags->item(31))))
            << Name;
    }
}

} // namespace
