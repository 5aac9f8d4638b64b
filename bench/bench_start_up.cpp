// Start-up: from starting a process to its main window's first paint, against Qt windows
// of the same build that show nothing, or one line of text.
#include "Application_Windows.h"
#include "Bench_Support.h"
#include "Default_Printer_Sink.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Child_Run {
    double Seconds;
    long Peak_Kb;
    bool Ok;
};

// A child process starts a main window and leaves as soon as it has been painted; the
// parent times it from fork to exit and reads its peak memory.
Child_Run Run_Child(const char* Self, const char* Mode) {
    const auto Begin = std::chrono::steady_clock::now();
    const pid_t Child = fork();
    if (Child == 0) {
        execl(Self, Self, Mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    int Status = 0;
    rusage Usage{};
    wait4(Child, &Status, 0, &Usage);
    const auto Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
    return {Seconds, Usage.ru_maxrss, WIFEXITED(Status) && WEXITSTATUS(Status) == 0};
}

void Start_Up(benchmark::State& State, const char* Self, const char* Mode) {
    long Peak_Kb = 0;
    for (auto _ : State) {
        const Child_Run Run = Run_Child(Self, Mode);
        if (!Run.Ok)
            State.SkipWithError("the start-up child failed");
        State.SetIterationTime(Run.Seconds);
        Peak_Kb = Run.Peak_Kb;
    }
    State.counters["peak_MB"] = static_cast<double>(Peak_Kb) / 1024.0;
}

// Our start-up against the one-line-text window, run in alternating pairs so that the load
// of a shared machine falls on both alike: the ratio of the median times and the difference
// of the median peak memories.
void Start_Up_Pairs(benchmark::State& State, const char* Self, const char* Ours_Mode) {
    std::vector<double> Ours_Ms, Text_Ms, Ours_Mb, Text_Mb;
    bool Ours_First = true;
    for (auto _ : State) {
        Child_Run Ours{}, Text{};
        if (Ours_First) {
            Ours = Run_Child(Self, Ours_Mode);
            Text = Run_Child(Self, "--text-window-child");
        } else {
            Text = Run_Child(Self, "--text-window-child");
            Ours = Run_Child(Self, Ours_Mode);
        }
        Ours_First = !Ours_First;
        if (!Ours.Ok || !Text.Ok)
            State.SkipWithError("a start-up child failed");
        State.SetIterationTime(Ours.Seconds + Text.Seconds);
        Ours_Ms.push_back(Ours.Seconds * 1000);
        Text_Ms.push_back(Text.Seconds * 1000);
        Ours_Mb.push_back(static_cast<double>(Ours.Peak_Kb) / 1024);
        Text_Mb.push_back(static_cast<double>(Text.Peak_Kb) / 1024);
    }
    const auto Median = [](std::vector<double> V) {
        std::sort(V.begin(), V.end());
        return V.empty() ? 0.0 : V[V.size() / 2];
    };
    State.counters["ours_ms"] = Median(Ours_Ms);
    State.counters["text_ms"] = Median(Text_Ms);
    State.counters["time_ratio"] = Median(Ours_Ms) / Median(Text_Ms);
    State.counters["peak_MB_more"] = Median(Ours_Mb) - Median(Text_Mb);
}

// Leaves the process once the window's first paint pass, children included, is done.
class Painted_Watch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                this, [] { std::_Exit(0); }, Qt::QueuedConnection);
        return false;
    }
};

// The floors: an empty main window of the same Qt, built by the same build, and the same
// window showing one line of text, which is what brings up the font database.
int Empty_Window_Child(int Argc, char** Argv, bool With_Text) {
    QApplication App(Argc, Argv);
    QMainWindow Window;
    Window.resize(587, 664);
    if (With_Text)
        Window.setCentralWidget(new QLabel(QStringLiteral("E001:      active")));
    Painted_Watch Watch;
    Window.installEventFilter(&Watch);
    Window.show();
    QApplication::exec();
    return 1;
}

int Start_Up_Child(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    Prepare_Application(App, Application_Title(QApplication::applicationFilePath()));
    Default_Printer_Sink Printer;
    Application_Windows Windows(QApplication::applicationName(), Printer);
    Painted_Watch Watch;
    Windows.Decode_Error_Form.installEventFilter(&Watch);
    Windows.Decode_Error_Form.show();
    QApplication::exec();
    return 1; // the loop ended without a paint
}

} // namespace

// The same in a start folder that has a controller file, as a site with a controller has.
int Start_Up_With_Controller_Child(int Argc, char** Argv) {
    char Folder[] = "/tmp/alarm_bench_XXXXXX";
    if (mkdtemp(Folder) == nullptr || chdir(Folder) != 0)
        return 1;
    if (std::FILE* Ini = std::fopen("Controller.ini", "w")) {
        std::fputs("[Controller]\nHost=127.0.0.1\nAlarm_Register=100\nAlarm_E_Register=102\n",
                   Ini);
        std::fclose(Ini);
    }
    // The child leaves by _Exit at its first paint: the folder goes now, the open window
    // needs none of it.
    QApplication App(Argc, Argv);
    Prepare_Application(App, Application_Title(QApplication::applicationFilePath()));
    Default_Printer_Sink Printer;
    Application_Windows Windows(QApplication::applicationName(), Printer);
    std::remove("Controller.ini");
    (void)chdir("/");
    rmdir(Folder);
    if (Windows.Controller == nullptr)
        return 1;
    Painted_Watch Watch;
    Windows.Decode_Error_Form.installEventFilter(&Watch);
    Windows.Decode_Error_Form.show();
    QApplication::exec();
    return 1;
}

std::optional<int> Run_Start_Up_Child(int Argc, char** Argv) {
    if (Argc > 1 && std::strcmp(Argv[1], "--start-up-child") == 0)
        return Start_Up_Child(Argc, Argv);
    if (Argc > 1 && std::strcmp(Argv[1], "--start-up-controller-child") == 0)
        return Start_Up_With_Controller_Child(Argc, Argv);
    if (Argc > 1 && std::strcmp(Argv[1], "--empty-window-child") == 0)
        return Empty_Window_Child(Argc, Argv, false);
    if (Argc > 1 && std::strcmp(Argv[1], "--text-window-child") == 0)
        return Empty_Window_Child(Argc, Argv, true);
    return std::nullopt;
}

void Register_Start_Up_Benchmarks(const char* Self) {
    for (const char* Mode : {"--start-up-child", "--empty-window-child", "--text-window-child"})
        benchmark::RegisterBenchmark(Mode + 2, Start_Up, Self, Mode)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    for (const char* Ours : {"--start-up-child", "--start-up-controller-child"})
        benchmark::RegisterBenchmark(std::strcmp(Ours, "--start-up-child") == 0
                                         ? "start-up-against-text-window"
                                         : "start-up-with-controller-file-against-text-window",
                                     Start_Up_Pairs, Self, Ours)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(60);
}
