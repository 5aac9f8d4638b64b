// The Alarm History window on a history of a million events (a flag chattering at 100 ms up to
// now): opened and first drawn, one zoom or pan step repainted, and the memory it takes.
#include "History_Store.h"
#include "Process_Memory.h"
#include "THistory_Form.h"
#include "Temp_Dir.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>

namespace {
constexpr std::size_t Million = 1'000'000;

History_Event Event(std::int64_t At, int Flag, bool Raised) {
    return {0,
            At,
            3600,
            "controller",
            Raised ? History_Event::Kind::Raised : History_Event::Kind::Cleared,
            Flag,
            "Door open"};
}

// Made once: the million events end now, so that the window's default period shows them.
const QString& Million_Event_History() {
    static Temp_Dir Dir;
    static const QString Path = [] {
        const std::string File = (Dir.Path() / "history.sqlite").string();
        History_Store Store(File, 0);
        const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
        const std::int64_t Start = Now - static_cast<std::int64_t>(Million / 2) * 100;
        Store.Watch_Started(Start);
        std::vector<History_Event> Events;
        Events.reserve(Million);
        for (std::int64_t At = Start; Events.size() < Million; At += 100) {
            Events.push_back(Event(At, 9, true));
            Events.push_back(Event(At + 50, 9, false));
        }
        for (std::size_t At = 0; At < Events.size(); At += 10000) {
            const std::size_t End = std::min(Events.size(), At + 10000);
            Store.Append(std::span(Events).subspan(At, End - At), Events[End - 1].Utc_Ms);
        }
        return QString::fromStdString(File);
    }();
    return Path;
}

struct Window_Under_Test {
    QWidget Owner;
    THistory_Form Form{Owner, Million_Event_History(), [](QWidget&, const QString& Message) {
                           std::fprintf(stderr, "error box: %s\n", qPrintable(Message));
                       }};
    Timeline_View& Timeline() {
        return *Form.findChild<Timeline_View*>(QStringLiteral("Timeline"));
    }
    // Shown, the report read and the timeline drawn from its spans.
    bool Open() {
        Form.Bring_To_Front();
        return QTest::qWaitFor(
            [&] {
                return !Timeline().Waiting() && !Timeline().Rows().empty() &&
                       Form.findChild<QWidget*>(QStringLiteral("Save_Report_Button"))->isEnabled();
            },
            60000);
    }
};

void History_Window_Open_Million(benchmark::State& State) {
    Million_Event_History();
    for (auto _ : State) {
        Window_Under_Test Window;
        if (!Window.Open())
            State.SkipWithError("not drawn within a minute");
        Window.Timeline().repaint();
    }
}
BENCHMARK(History_Window_Open_Million)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One step as a user makes it, repainted at once with the spans at hand; the finer spans come
// from the reader's thread meanwhile and are taken between steps.
void Step_Repaint(benchmark::State& State, bool Zoom) {
    Window_Under_Test Window;
    if (!Window.Open())
        State.SkipWithError("not drawn within a minute");
    Timeline_View& View = Window.Timeline();
    const QPoint At = View.Geometry().Plot().center() + QPoint(View.width() / 8, 0);
    int Step = 0;
    for (auto _ : State) {
        const bool Forward = (Step++ / 8) % 2 == 0;
        if (Zoom) {
            QWheelEvent Wheel(At, View.mapToGlobal(At), QPoint(), QPoint(0, Forward ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&View, &Wheel);
        } else {
            QTest::keyClick(&View, Forward ? Qt::Key_Right : Qt::Key_Left);
        }
        View.repaint();
        State.PauseTiming();
        QApplication::processEvents();
        State.ResumeTiming();
    }
}
void History_Window_Zoom_Repaint(benchmark::State& State) { Step_Repaint(State, true); }
void History_Window_Pan_Repaint(benchmark::State& State) { Step_Repaint(State, false); }
BENCHMARK(History_Window_Zoom_Repaint)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(History_Window_Pan_Repaint)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// The peak memory the window adds: opened, zoomed in and out, panned, and its events scrolled.
void History_Window_Memory(benchmark::State& State) {
    Million_Event_History();
    for (auto _ : State) {
        // What making the history left free is given back first: the window must not be
        // measured as reusing it.
        malloc_trim(0);
        const Peak_Growth Memory;
        {
            Window_Under_Test Window;
            Window.Open();
            Timeline_View& View = Window.Timeline();
            const QPoint At = View.Geometry().Plot().center();
            for (int Step = 0; Step < 40; ++Step) {
                QWheelEvent Wheel(At, View.mapToGlobal(At), QPoint(),
                                  QPoint(0, Step < 20 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(&View, &Wheel);
                QTest::keyClick(&View, Qt::Key_Right);
                (void)QTest::qWaitFor([&] { return !View.Waiting(); }, 10000);
            }
        }
        State.counters["peak_MB"] = static_cast<double>(Memory.Kb()) / 1024.0;
    }
}
BENCHMARK(History_Window_Memory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
