#include "Ui_Test_Support.h"

#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr int Row = 17;
// The list sits at (8, 8) with a two-pixel frame; rows start inside it.
constexpr int Rows_Left = 10;
constexpr int Rows_Top = 10;

struct Help_Printing : ::testing::Test, App_Fixture {
    Help_Printing() { Show(); }
    THelp_Form& Help() { return App.Help_Form; }
    QListWidget* Help_List() { return Help().findChild<QListWidget*>("Help_Box1"); }
    void Load(const std::string& Bytes) {
        Dir.Write("HelpStr_01.txt", Bytes);
        Find<QAction>("Ostrel_Help")->trigger();
    }
    void Print() {
        QTest::mouseClick(Help().findChild<QPushButton*>("Print_Button"), Qt::LeftButton);
    }

    // Whether a printed row holds any ink, across the list's inner width.
    static bool Has_Ink(const QImage& Page, int Index) {
        const QColor Base = Page.pixelColor(Rows_Left + 1, Rows_Top + 1);
        for (int Y = Rows_Top + Index * Row; Y < Rows_Top + (Index + 1) * Row; ++Y)
            for (int X = Rows_Left; X < 8 + 469 - 2; ++X)
                if (Page.pixelColor(X, Y) != Base)
                    return true;
        return false;
    }
    static QString Ink(const QImage& Page) {
        QString Pattern;
        for (int I = 0; I < 57; ++I)
            Pattern += Has_Ink(Page, I) ? u'#' : u'.';
        return Pattern;
    }
    static QString Expected(int Text_Rows) {
        return QString(Text_Rows, u'#') + QString(56 - Text_Rows, u'.') + u'#';
    }
    void Expect_Restored(int Help_Last) {
        EXPECT_EQ(Help().frameGeometry().size(), QSize(493, 509));
        EXPECT_EQ(Help_List()->height(), 393);
        EXPECT_TRUE(Help().findChild<QPushButton*>("OK_Button")->isVisible());
        EXPECT_TRUE(Help().findChild<QPushButton*>("Print_Button")->isVisible());
        ASSERT_EQ(Help_List()->count(), Help_Last + 1);
        EXPECT_EQ(Help_List()->item(0)->text(),
                  QString::fromStdString(App.Help_Lines.Help_Lines()[0]));
    }
};

TEST_F(Help_Printing, PageCountAndRowsFollowTheStore) {
    const struct {
        int Text_Lines;
        std::vector<QString> Pages;
    } Cases[] = {
        {30, {Expected(31)}},
        {55, {Expected(56)}},
        {56, {Expected(56), Expected(1)}},
        {110, {Expected(56), Expected(55) + ""}},
    };
    for (const auto& C : Cases) {
        Printer.Pages.clear();
        Load(Numbered_Lines(C.Text_Lines + 1));
        Print();
        ASSERT_EQ(Printer.Pages.size(), C.Pages.size()) << C.Text_Lines;
        for (std::size_t P = 0; P < C.Pages.size(); ++P) {
            EXPECT_EQ(Printer.Pages[P].size(), QSize(Help().width(), 1102)) << "the client area";
            QString Want = C.Pages[P];
            if (P == 1)
                Want = QString(C.Text_Lines - 55, u'#') + QString(110 - C.Text_Lines, u'.') + u'#' +
                       u'.';
            EXPECT_EQ(Ink(Printer.Pages[P]), Want) << C.Text_Lines << " lines, page " << P + 1;
        }
        EXPECT_EQ(Printer.Screen_Ppi, 96);
        Expect_Restored(C.Text_Lines);
    }
}

TEST_F(Help_Printing, LabelRowsAndButtonsOnThePage) {
    Load(Numbered_Lines(57));
    Print();
    ASSERT_EQ(Printer.Pages.size(), 2u);
    // The buttons are hidden: below the list there is only the window's background.
    const QImage& First = Printer.Pages[0];
    const QColor Face = First.pixelColor(2, 2);
    for (int Y = 8 + 986; Y < 1102; ++Y)
        for (int X = 0; X < First.width(); ++X)
            ASSERT_EQ(First.pixelColor(X, Y), Face) << X << "," << Y;
    // The two labels differ in their last character only.
    const int Label_Top = Rows_Top + 56 * Row;
    EXPECT_NE(First.copy(0, Label_Top, 493, Row),
              Printer.Pages[1].copy(0, Rows_Top + 55 * Row, 493, Row));
}

TEST_F(Help_Printing, LongLinesAreCutAndTabsAreNotExpanded) {
    Load("T\r\n" + std::string(400, 'W') + "\r\nA\tB\r\nA B\r\n");
    Print();
    ASSERT_EQ(Printer.Pages.size(), 1u);
    const QImage& Page = Printer.Pages[0];
    const QColor Face = Page.pixelColor(2, 2);
    for (int Y = Rows_Top + Row; Y < Rows_Top + 2 * Row; ++Y)
        for (int X = 8 + 469; X < Page.width(); ++X)
            ASSERT_EQ(Page.pixelColor(X, Y), Face) << "ink beyond the list at " << X;
    EXPECT_EQ(Page.copy(0, Rows_Top + 2 * Row, 493, Row),
              Page.copy(0, Rows_Top + 3 * Row, 493, Row));
}

// A printer's painter is scaled from screen pixels; shrunk back, its page is the screen page.
TEST_F(Help_Printing, AFinerDeviceGetsTheScreenPageAtItsResolution) {
    Load(Numbered_Lines(40) + std::string(400, 'W') + "\r\n");
    Print();
    ASSERT_EQ(Printer.Sent.size(), 1u);
    const QImage& Screen = Printer.Pages[0];
    constexpr int Times = 4;
    QImage Fine(Screen.size() * Times, QImage::Format_RGB32);
    Fine.fill(Qt::red);
    QPainter Painter(&Fine);
    Printer.Sent[0].Draw(Painter, Printer.Screen_Ppi * Times);
    Painter.end();
    const QImage Shrunk =
        Fine.scaled(Screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_EQ(Ink(Shrunk), Ink(Screen));
    // Outside the rows' text: background, frame and the list's white, colour for colour. The
    // frame's lines meet in bevels that leave a sliver of a corner pixel at a finer resolution.
    const QRect Text_Area(Rows_Left, Rows_Top, 469 - 4, 57 * Row);
    const auto Frame_Corner = [](int X, int Y) {
        return (X == 8 || X == 9 || X == 8 + 469 - 2 || X == 8 + 469 - 1) &&
               (Y == 8 || Y == 9 || Y == 8 + 986 - 2 || Y == 8 + 986 - 1);
    };
    for (int Y = 0; Y < Screen.height(); ++Y) {
        for (int X = 0; X < Screen.width(); ++X) {
            if (!Text_Area.adjusted(0, 0, 1, 1).contains(X, Y) && !Frame_Corner(X, Y)) {
                ASSERT_LE(std::abs(qGray(Shrunk.pixel(X, Y)) - qGray(Screen.pixel(X, Y))), 8)
                    << X << "," << Y;
            }
        }
    }
}

TEST(Fit_To_Sheet, KeepsScreenSizeWhereItFitsAndShrinksJustEnoughWhereNot) {
    // A printed help page: the client area at 96 pixels an inch, 11.48 inches high.
    const QSize Page(477, 1102);
    const struct {
        const char* Sheet;
        Printable_Area Area;
        qreal Fit; // of the page's size on screen
    } Cases[] = {
        {"A4, no margins, 600 dpi", {{4961, 7016}, 600, 600}, 1},
        {"A4, 300 x 600 dpi", {{2480, 7016}, 300, 600}, 1},
        {"exactly the page", {{477 * 6.25, 1102 * 6.25}, 600, 600}, 1},
        {"US Letter, no margins, 600 dpi", {{5100, 6600}, 600, 600}, 11 * 96 / 1102.0},
        {"US Letter, 1200 x 300 dpi", {{10200, 3300}, 1200, 300}, 11 * 96 / 1102.0},
        {"A4 with 1-inch margins, 300 dpi", {{1881, 2908}, 300, 300}, 2908 / 300.0 * 96 / 1102},
        {"a sheet narrower than the page", {{1200, 7016}, 300, 600}, 4 * 96 / 477.0},
    };
    for (const auto& C : Cases) {
        const Page_Scale Scale = Fit_To_Sheet(Page, 96, C.Area);
        EXPECT_NEAR(Scale.X, C.Fit * C.Area.Ppi_X / 96, 1e-9) << C.Sheet;
        EXPECT_NEAR(Scale.Y, C.Fit * C.Area.Ppi_Y / 96, 1e-9) << C.Sheet;
        EXPECT_LE(Page.width() * Scale.X, C.Area.Size.width() + 1e-6) << C.Sheet;
        EXPECT_LE(Page.height() * Scale.Y, C.Area.Size.height() + 1e-6) << C.Sheet;
    }
}

// A Letter sheet at screen resolution is 1056 pixels high: the page shrinks to it, label and
// all; an A4 sheet takes the page as it is.
TEST_F(Help_Printing, OnTheSheetThePageFitsFromTheTopLeft) {
    Load(Numbered_Lines(57));
    Print();
    ASSERT_EQ(Printer.Sent.size(), 2u);
    const Help_Page& Page = Printer.Sent[0];
    for (const QSize Sheet : {QSize(816, 1056), QSize(794, 1123)}) {
        QImage Image(Sheet, QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        Page.Draw_On_Sheet(Painter, {Sheet, 96, 96});
        Painter.end();
        const qreal Fit = std::min(1.0, Sheet.height() / 1102.0);
        QRect Page_Box;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                if (Image.pixel(X, Y) != qRgb(255, 255, 255))
                    Page_Box |= QRect(X, Y, 1, 1);
        EXPECT_EQ(Page_Box.topLeft(), QPoint(0, 0)) << Sheet.height();
        EXPECT_NEAR(Page_Box.width(), Page.Layout.Client.width() * Fit, 1) << Sheet.height();
        EXPECT_NEAR(Page_Box.height(), 1102 * Fit, 1) << Sheet.height();
        // The label row, the list's last, holds text.
        const int Row_Height = Page.Layout.Row_Height;
        const int Label_Top = qRound((Page.Layout.List.top() + 2 + 56 * Row_Height) * Fit);
        bool Label_Ink = false;
        for (int Y = Label_Top; Y < Label_Top + qRound(Row_Height * Fit); ++Y)
            for (int X = qRound((Page.Layout.List.left() + 2) * Fit); X < qRound(100 * Fit); ++X)
                Label_Ink = Label_Ink || qGray(Image.pixel(X, Y)) < 128;
        EXPECT_TRUE(Label_Ink) << Sheet.height();
    }
}

TEST_F(Help_Printing, AfterAFailedLoadPrintsTheKeptStore) {
    Load(Numbered_Lines(4));
    std::filesystem::remove(Dir.Path() / "HelpStr_01.txt");
    Find<QAction>("Ostrel_Help")->trigger();
    ASSERT_EQ(App.Help_Lines.Help_Last(), 0);
    Print();
    ASSERT_EQ(Printer.Pages.size(), 1u);
    EXPECT_EQ(Ink(Printer.Pages[0]), Expected(4));
    EXPECT_EQ(Items(*Help_List()), QStringList{"L1"});
}

TEST_F(Help_Printing, FailureShowsTheErrorBoxAndPutsTheWindowBack) {
    Load(Numbered_Lines(70));
    Printer.Before_Each = [] {
        throw Printer_Error("There is no default printer currently selected");
    };
    QString Text;
    Modal_Watcher Watch([&](QWidget& Box) { Text = dynamic_cast<QMessageBox&>(Box).text(); });
    Print();
    ASSERT_TRUE(Watch.Seen());
    EXPECT_EQ(Text, "There is no default printer currently selected.");
    EXPECT_TRUE(Printer.Pages.empty());
    Expect_Restored(69);
}

} // namespace
