// The timeline widget on fixture spans: rows and bars, zoom and pan by real key, wheel and
// mouse events around the pointer, the spans asked for and shown meanwhile, tooltips.
#include "Timeline_View.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QTimer>

#include <QToolTip>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::int64_t T0 = 1'797'379'200'000; // 2026-12-17T00:00Z
constexpr std::int64_t Minute = 60'000;

Timeline_Span Span(int Flag, std::int64_t Start_Min, std::int64_t End_Min, bool Open = false) {
    return {Flag, "controller", T0 + Start_Min * Minute, T0 + End_Min * Minute, Open, 1};
}

// Answers each request later, as the reader does, with the fixture's spans that overlap it;
// Hold keeps the answers back.
struct Fixture_Source : Timeline_Source {
    std::vector<Timeline_Span> All;
    std::vector<Timeline_Request> Asked;
    std::vector<Timeline_Request> Held;
    bool Hold = false;
    Timeline_View* View = nullptr;

    void Request_Spans(const Timeline_Request& Request) override {
        Asked.push_back(Request);
        if (Hold)
            Held.push_back(Request);
        else
            QTimer::singleShot(0, View, [this, Request] { Answer(Request); });
    }
    void Answer(const Timeline_Request& Request) {
        std::vector<Timeline_Span> Spans;
        for (const Timeline_Span& Each : All)
            if (Each.End_Ms >= Request.From_Ms && Each.Start_Ms < Request.Until_Ms)
                Spans.push_back(Each);
        View->Take_Spans(Request.Id, Spans);
    }
    void Release() {
        Hold = false;
        for (const Timeline_Request& Request : std::exchange(Held, {}))
            Answer(Request);
    }
};

struct Timeline : ::testing::Test {
    Fixture_Source Source;
    Timeline_View View{Source};

    Timeline() {
        Source.View = &View;
        Source.All = {Span(3, 10, 20), Span(3, 30, 31), Span(17, 40, 50), Span(0, 55, 58),
                      Span(17, 59, 60, true)};
        View.resize(800, 300);
        View.show();
        View.activateWindow();
        (void)QTest::qWaitForWindowExposed(&View);
        View.Set_Extent(T0, T0 + 60 * Minute);
        Settle();
    }
    void Settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !View.Waiting(); }, 10000));
    }
    int Row_Of(int Flag) const {
        for (std::size_t Row = 0; Row < View.Rows().size(); ++Row)
            if (View.Rows()[Row].Flag == Flag)
                return static_cast<int>(Row);
        return -1;
    }
    QColor Pixel(const QImage& Image, QPoint At) const {
        const qreal Ratio = Image.devicePixelRatio();
        return Image.pixelColor(At * Ratio);
    }
    bool Bar_At(double Minute_Time, int Flag) {
        const QImage Image = View.grab().toImage();
        const QColor Colour = Pixel(
            Image, View.Point_At(static_cast<double>(T0 + Minute_Time * Minute), Row_Of(Flag)));
        return Colour.red() > 150 && Colour.green() < 80;
    }
    double Width() const { return View.View_Until() - View.View_From(); }
    double Time_Under(QPoint At) const { return View.Geometry().Time_At(At.x()); }
    void Wheel(QPoint At, int Delta, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QWheelEvent Event(At, View.mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton,
                          Modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View, &Event);
    }
};

TEST_F(Timeline, ARowPerFlagAndABarForEverySpan) {
    ASSERT_EQ(View.Rows().size(), 3u);
    EXPECT_EQ(View.Rows()[0].Flag, 0) << "the controller unreachable, on top";
    EXPECT_EQ(View.Rows()[1].Flag, 3);
    EXPECT_EQ(View.Rows()[2].Flag, 17);
    for (double At : {10.5, 15.0, 19.5, 30.5})
        EXPECT_TRUE(Bar_At(At, 3)) << At;
    for (double At : {5.0, 25.0, 35.0, 45.0})
        EXPECT_FALSE(Bar_At(At, 3)) << At;
    EXPECT_TRUE(Bar_At(45, 17));
    EXPECT_TRUE(Bar_At(59.5, 17)) << "a span still open reaches the period's end";
    // The controller unreachable: grey in its row, hatched over the others.
    const QColor Lost = Pixel(View.grab().toImage(),
                              View.Point_At(static_cast<double>(T0 + 56 * Minute), Row_Of(0)));
    EXPECT_EQ(Lost, QColor(90, 90, 90));
    // The first request was for the whole period, one pixel's time at a time.
    ASSERT_FALSE(Source.Asked.empty());
    const Timeline_Request& First = Source.Asked.back();
    EXPECT_EQ(First.From_Ms, T0);
    EXPECT_EQ(First.Until_Ms, T0 + 60 * Minute);
    EXPECT_NEAR(static_cast<double>(First.Resolution_Ms),
                60.0 * Minute / View.Geometry().Plot().width(), 1.0);
}

TEST_F(Timeline, TheWheelZoomsAroundThePointerAndAsksForTheFinerSpans) {
    const QPoint Pointer = View.Point_At(static_cast<double>(T0 + 15 * Minute), Row_Of(3));
    const double Before = Time_Under(Pointer);
    const std::size_t Asked_Before = Source.Asked.size();
    Source.Hold = true;
    Wheel(Pointer, 120);
    EXPECT_NEAR(Width(), 60.0 * Minute * 0.8, 1.0);
    EXPECT_NEAR(Time_Under(Pointer), Before, Width() / View.Geometry().Plot().width());
    // Until the finer spans come, the ones at hand are shown at the new scale.
    EXPECT_TRUE(Bar_At(19.5, 3));
    EXPECT_FALSE(Bar_At(21, 3));
    Wheel(Pointer, 3 * 120);
    EXPECT_NEAR(Width(), 60.0 * Minute * std::pow(0.8, 4), 1.0);
    EXPECT_NEAR(Time_Under(Pointer), Before, Width() / View.Geometry().Plot().width());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Source.Asked.size() > Asked_Before; }));
    // One request for the steps that came together: the view and a view's width either side.
    const Timeline_Request Detail = Source.Asked.back();
    EXPECT_EQ(Source.Asked.size(), Asked_Before + 1);
    EXPECT_FALSE(Detail.Overview);
    EXPECT_NEAR(static_cast<double>(Detail.From_Ms),
                std::max<double>(T0, View.View_From() - Width()), 1);
    EXPECT_NEAR(static_cast<double>(Detail.Until_Ms), View.View_Until() + Width(), 1);
    EXPECT_NEAR(static_cast<double>(Detail.Resolution_Ms), Width() / View.Geometry().Plot().width(),
                1);
    EXPECT_TRUE(View.Waiting());
    Source.Release();
    EXPECT_FALSE(View.Waiting());
    EXPECT_TRUE(Bar_At(15, 3));

    // Out again, past the whole period: it stops there.
    for (int Step = 0; Step < 10; ++Step)
        Wheel(Pointer, -120);
    EXPECT_EQ(View.View_From(), static_cast<double>(T0));
    EXPECT_EQ(View.View_Until(), static_cast<double>(T0 + 60 * Minute));
}

TEST_F(Timeline, CtrlPlusAndMinusZoomAroundThePointerOrTheMiddle) {
    const QPoint Pointer = View.Point_At(static_cast<double>(T0 + 45 * Minute), Row_Of(17));
    QTest::mouseMove(&View, Pointer);
    const double Before = Time_Under(Pointer);
    QTest::keyClick(&View, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(Width(), 60.0 * Minute * 0.8, 1.0);
    EXPECT_NEAR(Time_Under(Pointer), Before, Width() / View.Geometry().Plot().width());
    QTest::keyClick(&View, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(Width(), 60.0 * Minute * 0.64, 1.0);
    EXPECT_NEAR(Time_Under(Pointer), Before, Width() / View.Geometry().Plot().width());
    QTest::keyClick(&View, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(Width(), 60.0 * Minute * 0.8, 1.0);
    EXPECT_NEAR(Time_Under(Pointer), Before, Width() / View.Geometry().Plot().width());

    // With the pointer gone, around the middle.
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(&View, &Leave);
    const QRect Plot = View.Geometry().Plot();
    const double Middle = Time_Under(Plot.center());
    QTest::keyClick(&View, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(Time_Under(Plot.center()), Middle, Width() / Plot.width());
    Settle();
}

TEST_F(Timeline, ArrowKeysAndDraggingPanWithinThePeriod) {
    const QPoint Pointer = View.Point_At(static_cast<double>(T0 + 30 * Minute), Row_Of(3));
    Wheel(Pointer, 2 * 120); // 64 % of the hour, around its middle
    const double From = View.View_From();
    const double W = Width();
    QTest::keyClick(&View, Qt::Key_Right);
    EXPECT_NEAR(View.View_From(), From + W / 10, 1);
    QTest::keyClick(&View, Qt::Key_Left);
    QTest::keyClick(&View, Qt::Key_Left);
    EXPECT_NEAR(View.View_From(), From - W / 10, 1);
    EXPECT_NEAR(Width(), W, 1) << "panning keeps the scale";
    for (int Step = 0; Step < 20; ++Step)
        QTest::keyClick(&View, Qt::Key_Left);
    EXPECT_EQ(View.View_From(), static_cast<double>(T0)) << "not before the period";
    QTest::keyClick(&View, Qt::Key_End);
    EXPECT_EQ(View.View_Until(), static_cast<double>(T0 + 60 * Minute));

    // Dragging 100 pixels to the right shows what was 100 pixels to the left.
    QTest::keyClick(&View, Qt::Key_Home);
    QTest::keyClick(&View, Qt::Key_Right);
    const double Dragged_From = View.View_From();
    const double Per_Pixel = Width() / View.Geometry().Plot().width();
    const QPoint Start = View.Geometry().Plot().center();
    QTest::mousePress(&View, Qt::LeftButton, Qt::NoModifier, Start);
    QTest::mouseMove(&View, Start + QPoint(50, 0));
    QTest::mouseMove(&View, Start + QPoint(100, 0));
    QTest::mouseRelease(&View, Qt::LeftButton, Qt::NoModifier, Start + QPoint(100, 0));
    EXPECT_NEAR(View.View_From(), std::max<double>(T0, Dragged_From - 100 * Per_Pixel), Per_Pixel);
    // Shift and the wheel, or a sideways wheel, pan too.
    const double Now_From = View.View_From();
    Wheel(Start, -120, Qt::ShiftModifier);
    EXPECT_NEAR(View.View_From(), Now_From + Width() / 10, 1);
    Settle();
}

TEST_F(Timeline, UpAndDownMoveTheSelectedRow) {
    EXPECT_EQ(View.Selected_Flag(), -1);
    EXPECT_TRUE(View.Select_Flag(3));
    EXPECT_EQ(View.Selected_Flag(), 3);
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(View.Selected_Flag(), 17);
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(View.Selected_Flag(), 17) << "stays on the last row";
    QTest::keyClick(&View, Qt::Key_Up);
    QTest::keyClick(&View, Qt::Key_Up);
    EXPECT_EQ(View.Selected_Flag(), 0);
    EXPECT_FALSE(View.Select_Flag(40));
}

TEST_F(Timeline, ABarsTooltipGivesFlagMeaningTimesAndDuration) {
    View.Set_Meanings({{3, QStringLiteral("Pump <b>2</b> & dry run")}});
    const auto Local = [](std::int64_t Minutes) {
        return QDateTime::fromMSecsSinceEpoch(T0 + Minutes * Minute)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    const struct {
        double At;
        int Flag;
        QString Text;
    } Cases[] = {
        {15, 3,
         "E003: Pump <b>2</b> & dry run\nRaised " + Local(10) + "\nCleared " + Local(20) +
             "\nDuration 10 min 00 s"},
        {45, 17, "E017\nRaised " + Local(40) + "\nCleared " + Local(50) + "\nDuration 10 min 00 s"},
        {59.5, 17, "E017\nRaised " + Local(59) + "\nCleared not yet\nDuration 1 min 00 s so far"},
        {56, 0,
         "controller unreachable\nLost " + Local(55) + "\nBack " + Local(58) +
             "\nDuration 3 min 00 s"},
        {25, 3, ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(View.Tooltip_At(
                      View.Point_At(static_cast<double>(T0 + Case.At * Minute), Row_Of(Case.Flag))),
                  Case.Text)
            << Case.At;

    // Shown as plain text where the pointer rests.
    const QPoint Over = View.Point_At(static_cast<double>(T0 + 15 * Minute), Row_Of(3));
    QTest::mouseMove(&View, Over);
    QHelpEvent Help(QEvent::ToolTip, Over, View.mapToGlobal(Over));
    QApplication::sendEvent(&View, &Help);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().contains("Pump &lt;b&gt;2&lt;/b&gt; &amp; dry run"))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST_F(Timeline, AnOutageAcrossAFlagsBarIsUnknownNotRedAndItsTooltipSaysHowLong) {
    // E003 from 10 to 40 min with the controller lost from 20 to 25; E004's watch ended while
    // it was active, at 45.
    Timeline_Span E003 = Span(3, 10, 40);
    E003.Unknown_Ms = 5 * Minute;
    Timeline_Span Unknown = Span(3, 20, 25);
    Unknown.What = Timeline_Span::Kind::Unknown;
    Timeline_Span E004 = Span(4, 30, 45);
    E004.Cleared = false;
    Source.All = {Span(0, 20, 25), E003, Unknown, E004};
    View.Set_Extent(T0, T0 + 60 * Minute);
    Settle();
    for (double At : {12.0, 19.0, 26.0, 39.0})
        EXPECT_TRUE(Bar_At(At, 3)) << At;
    for (double At : {21.0, 24.0}) {
        EXPECT_FALSE(Bar_At(At, 3)) << At;
        EXPECT_EQ(Pixel(View.grab().toImage(),
                        View.Point_At(static_cast<double>(T0 + At * Minute), Row_Of(3))),
                  QColor(90, 90, 90))
            << "drawn as the controller's own row: " << At;
    }
    const auto Local = [](std::int64_t Minutes) {
        return QDateTime::fromMSecsSinceEpoch(T0 + Minutes * Minute)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    const QString Whole = "E003\nRaised " + Local(10) + "\nCleared " + Local(40) +
                          "\nDuration 30 min 00 s\nUnknown 5 min 00 s of it: the controller "
                          "could not be read";
    const struct {
        double At;
        int Flag;
        QString Text;
    } Cases[] = {
        {15, 3, Whole},
        {22, 3, Whole + "\nUnknown here: " + Local(20) + " to " + Local(25)},
        {40, 4,
         "E004\nRaised " + Local(30) + "\nActive at the last read, " + Local(45) +
             ": the watch ended\nDuration 15 min 00 s"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(View.Tooltip_At(
                      View.Point_At(static_cast<double>(T0 + Case.At * Minute), Row_Of(Case.Flag))),
                  Case.Text)
            << Case.At;
}

TEST_F(Timeline, SpansMergedAtThisScaleSayHowMany) {
    Source.All = {{5, "controller", T0 + Minute, T0 + 3 * Minute, false, 12}};
    View.Set_Extent(T0, T0 + 60 * Minute);
    Settle();
    EXPECT_EQ(View.Tooltip_At(View.Point_At(static_cast<double>(T0 + 2 * Minute), 0)),
              QStringLiteral("E005\n12 spans from %1 to %2; zoom in to tell them apart")
                  .arg(QDateTime::fromMSecsSinceEpoch(T0 + Minute)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                       QDateTime::fromMSecsSinceEpoch(T0 + 3 * Minute)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
}

TEST_F(Timeline, APeriodWithoutSpansSaysSo) {
    Source.All.clear();
    View.Set_Extent(T0, T0 + 60 * Minute);
    Settle();
    EXPECT_TRUE(View.Rows().empty());
    EXPECT_EQ(View.Tooltip_At(View.rect().center()), "");
}

} // namespace

namespace {

// An axis label 40 pixels wide, in an area whose last column is 499.
TEST(Timeline_Axis, ALabelNearTheRightEndMovesInRatherThanBeCut) {
    const struct {
        const char* What;
        int Tick_X, Previous_End;
        std::optional<int> Left;
    } Cases[] = {
        {"room to its right: just right of the tick", 300, 250, 303},
        {"just fits", 457, 400, 460},
        {"would be cut: ends at the last column", 470, 400, 460},
        {"at the very edge", 499, 400, 460},
        {"moved in, it would touch the label before", 470, 458, std::nullopt},
        {"too close to the label before it anyway", 300, 301, std::nullopt},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Label_Left(Case.Tick_X, 40, Case.Previous_End, 499), Case.Left) << Case.What;
}

} // namespace
