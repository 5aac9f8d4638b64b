// Speed of the program as a user meets it: a decode request through the real window, and
// the time from starting a process to its main window being painted.
#include "Application_Windows.h"
#include "Help_Page.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct No_Printer : Page_Sink {
    void Print_Page(const QImage&, qreal) override {}
};

void Decode_Request(benchmark::State& State) {
    No_Printer Printer;
    Application_Windows App(QStringLiteral("Alarm"), Printer);
    App.Decode_Error_Form.show();
    auto* Low = App.Decode_Error_Form.findChild<QLineEdit*>(QStringLiteral("E_Code_low32"));
    auto* High = App.Decode_Error_Form.findChild<QLineEdit*>(QStringLiteral("E_Code_high32"));
    auto* Button = App.Decode_Error_Form.findChild<QPushButton*>(QStringLiteral("Button1"));
    const QString Values[] = {QStringLiteral("4294967295"), QStringLiteral("5")};
    std::size_t I = 0;
    for (auto _ : State) {
        Low->setText(Values[I % 2]);
        High->setText(Values[(I + 1) % 2]);
        Button->click();
        QApplication::processEvents(); // repaint both columns
        ++I;
    }
}
BENCHMARK(Decode_Request)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// A child process starts the program's windows and leaves as soon as the main window has
// been painted; the parent times it from fork to exit.
void Start_Up(benchmark::State& State, const char* Self) {
    for (auto _ : State) {
        const auto Begin = std::chrono::steady_clock::now();
        const pid_t Child = fork();
        if (Child == 0) {
            execl(Self, Self, "--start-up-child", static_cast<char*>(nullptr));
            _exit(127);
        }
        int Status = 0;
        waitpid(Child, &Status, 0);
        const auto Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
        if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
            State.SkipWithError("the start-up child failed");
        State.SetIterationTime(Seconds);
    }
}

class Painted_Watch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            std::_Exit(0);
        return false;
    }
};

int Start_Up_Child(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    Prepare_Application(App, Application_Title(QApplication::applicationFilePath()));
    Default_Printer_Sink Printer;
    Application_Windows Windows(QApplication::applicationName(), Printer);
    Painted_Watch Watch;
    Windows.Decode_Error_Form.centralWidget()->installEventFilter(&Watch);
    Windows.Decode_Error_Form.show();
    QApplication::exec();
    return 1; // the loop ended without a paint
}

// Keeps the median of the decode request, for the speed check.
class Median_Capture : public benchmark::ConsoleReporter {
public:
    double Decode_Median_Us = -1;
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& R : Runs)
            if (R.aggregate_name == "median" && R.run_name.function_name == "Decode_Request")
                Decode_Median_Us = R.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(Runs);
    }
};

} // namespace

// With --check-decode-median-us=N, runs the decode request alone and fails when its median
// exceeds N microseconds.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--start-up-child") == 0)
        return Start_Up_Child(argc, argv);

    const char* Check_Flag = "--check-decode-median-us=";
    double Limit_Us = -1;
    if (argc > 1 && std::strncmp(argv[1], Check_Flag, std::strlen(Check_Flag)) == 0)
        Limit_Us = std::atof(argv[1] + std::strlen(Check_Flag));
    else
        benchmark::RegisterBenchmark("Start_Up_To_Painted_Window", Start_Up, argv[0])
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);

    QApplication App(argc, argv);
    Prepare_Application(App, QStringLiteral("Alarm"));
    int Bench_Argc = Limit_Us >= 0 ? 1 : argc;
    benchmark::Initialize(&Bench_Argc, argv);
    Median_Capture Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    if (Limit_Us < 0)
        return 0;
    std::printf("decode request median: %.1f us (limit %.0f us)\n", Reporter.Decode_Median_Us,
                Limit_Us);
    return Reporter.Decode_Median_Us >= 0 && Reporter.Decode_Median_Us <= Limit_Us ? 0 : 1;
}
