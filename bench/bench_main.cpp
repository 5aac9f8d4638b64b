// Speed of the program as a user meets it: a decode request through the real window, and
// the time from starting a process to its main window being painted.
#include "Application_Windows.h"
#include "Default_Printer_Sink.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct No_Printer : Page_Sink {
    void Print_Page(const Help_Page&) override {}
};

// The decode window's inputs and button, as a user reaches them.
struct Decode_Controls {
    explicit Decode_Controls(QWidget& Form)
        : Low(Form.findChild<QLineEdit*>(QStringLiteral("E_Code_low32"))),
          High(Form.findChild<QLineEdit*>(QStringLiteral("E_Code_high32"))),
          Button(Form.findChild<QPushButton*>(QStringLiteral("Button1"))) {}
    QLineEdit* Low;
    QLineEdit* High;
    QPushButton* Button;
};

void Decode_Request(benchmark::State& State) {
    No_Printer Printer;
    Application_Windows App(QStringLiteral("Alarm"), Printer);
    App.Decode_Error_Form.show();
    const auto [Low, High, Button] = Decode_Controls(App.Decode_Error_Form);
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

// Loading a full help file (caption and 110 lines) into the help window.
void Help_Load(benchmark::State& State) {
    const std::string Name = "/tmp/alarm_bench_help_" + std::to_string(getpid()) + ".txt";
    if (std::FILE* File = std::fopen(Name.c_str(), "wb")) {
        for (int Line = 0; Line <= 110; ++Line)
            std::fprintf(File, "Help line %d\twith a tab and some ordinary words\r\n", Line);
        std::fclose(File);
    }
    No_Printer Printer;
    Application_Windows App(QStringLiteral("Alarm"), Printer);
    for (auto _ : State) {
        App.Help_Form.Show_Help_File(false, App.Decode_Error_Form, QString::fromStdString(Name));
        QApplication::processEvents();
    }
    std::remove(Name.c_str());
}
BENCHMARK(Help_Load)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Drawing one printed page image of 57 full rows.
void Page_Render(benchmark::State& State) {
    Help_Page_Layout Layout;
    Layout.Client = QSize(485, 1102);
    Layout.List = QRect(8, 8, 469, 986);
    Layout.List_Font = QFont(QStringLiteral("Arial"));
    Layout.List_Font.setPixelSize(15);
    Layout.Palette = QApplication::palette();
    QStringList Rows;
    for (int Row = 0; Row < 57; ++Row)
        Rows.append(
            QStringLiteral("Row %1 of a printed help page, long enough to fill the list").arg(Row));
    for (auto _ : State)
        benchmark::DoNotOptimize(Render_Help_Page(Layout, Rows));
}
BENCHMARK(Page_Render)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Drawing the same page for a 600-dpi printer, as one finished PDF document in memory: the
// form the printer's driver is handed.
void Page_Print_600dpi(benchmark::State& State) {
    Help_Page Page;
    Page.Layout.Client = QSize(485, 1102);
    Page.Layout.List = QRect(8, 8, 469, 986);
    Page.Layout.List_Font = QFont(QStringLiteral("Arial"));
    Page.Layout.List_Font.setPixelSize(15);
    Page.Layout.Palette = QApplication::palette();
    for (int Row = 0; Row < 57; ++Row)
        Page.Rows.append(
            QStringLiteral("Row %1 of a printed help page, long enough to fill the list").arg(Row));
    for (auto _ : State) {
        QBuffer Document;
        Document.open(QIODevice::WriteOnly);
        QPdfWriter Printer(&Document);
        Printer.setResolution(600);
        QPainter Painter(&Printer);
        Page.Draw(Painter, Printer.resolution());
        Painter.end();
        benchmark::DoNotOptimize(Document.size());
    }
}
BENCHMARK(Page_Print_600dpi)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
long Resident_Kb() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0)
            return std::stol(Line.substr(6));
    return -1;
}

long Open_Handles() {
    long Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++Count;
    return Count;
}

// What the last long session left, for the limit check.
struct Session_Result {
    bool Ran = false;
    long Growth_Kb = 0;
    long Handles_Later = 0;
    long Pages = 0;
} Last_Session;

struct Counting_Printer : Page_Sink {
    long Pages = 0;
    void Print_Page(const Help_Page&) override { ++Pages; }
};

// One long session through the windows: 10,000 decode requests, 1,000 help loads and 100
// printed pages through the Print button, in 100 rounds. Memory and open handles are read
// before, after the first round and after the last.
void Long_Session(benchmark::State& State) {
    const auto Folder = std::filesystem::temp_directory_path() /
                        ("alarm_bench_session_" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    if (std::FILE* File = std::fopen((Folder / "HelpStr_01.txt").c_str(), "wb")) {
        for (int Line = 0; Line <= 110; ++Line)
            std::fprintf(File, "Help line %d\twith a tab and some ordinary words\r\n", Line);
        std::fclose(File);
    }
    const QString Previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(Folder.string()));
    for (auto _ : State) {
        Counting_Printer Printer;
        Application_Windows App(QStringLiteral("Alarm"), Printer);
        App.Decode_Error_Form.show();
        const auto [Low, High, Button] = Decode_Controls(App.Decode_Error_Form);
        auto* Help = App.Decode_Error_Form.findChild<QAction*>(QStringLiteral("Ostrel_Help"));
        auto* Print = App.Help_Form.findChild<QPushButton*>(QStringLiteral("Print_Button"));
        const long Handles_Before = Open_Handles();
        long Handles_After_First = 0;
        long After_First_Round = 0;
        long Peak_Growth = 0;
        for (int Round = 0; Round < 100; ++Round) {
            for (int Request = 0; Request < 100; ++Request) {
                Low->setText(QString::number(Request * 40503u));
                High->setText(QString::number(4294967295u - Request));
                Button->click();
                QApplication::processEvents();
            }
            for (int Load = 0; Load < 10; ++Load) {
                Help->trigger();
                QApplication::processEvents();
            }
            if (Round % 2 == 0) // two pages each
                Print->click();
            QApplication::processEvents();
            if (Round == 0) {
                After_First_Round = Resident_Kb();
                Handles_After_First = Open_Handles();
            }
            Peak_Growth = std::max(Peak_Growth, Resident_Kb() - After_First_Round);
        }
        Last_Session = {true, Resident_Kb() - After_First_Round,
                        Open_Handles() - Handles_After_First, Printer.Pages};
        State.counters["growth_kB"] = static_cast<double>(Last_Session.Growth_Kb);
        State.counters["peak_growth_kB"] = static_cast<double>(Peak_Growth);
        // Qt starts two worker threads, each with an event handle, at the first help load.
        State.counters["handles_first"] = static_cast<double>(Handles_After_First - Handles_Before);
        State.counters["handles_later"] = static_cast<double>(Open_Handles() - Handles_After_First);

        State.counters["pages"] = static_cast<double>(Printer.Pages);
    }
    QDir::setCurrent(Previous);
    std::filesystem::remove_all(Folder);
}
BENCHMARK(Long_Session)->Unit(benchmark::kSecond)->Iterations(1);

// Memory flat within 1 MB after the first round, no handle left open, every page printed.
bool Long_Session_Within_Limits() {
    const bool Ok = Last_Session.Ran && Last_Session.Growth_Kb < 1024 &&
                    Last_Session.Handles_Later == 0 && Last_Session.Pages == 100;
    std::printf("%-15s growth %6ld kB, handles left %ld, pages %ld: %s\n", "Long_Session",
                Last_Session.Growth_Kb, Last_Session.Handles_Later, Last_Session.Pages,
                Ok ? "ok" : "NOT FLAT");
    return Ok;
}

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
void Start_Up_Pairs(benchmark::State& State, const char* Self) {
    std::vector<double> Ours_Ms, Text_Ms, Ours_Mb, Text_Mb;
    bool Ours_First = true;
    for (auto _ : State) {
        Child_Run Ours{}, Text{};
        if (Ours_First) {
            Ours = Run_Child(Self, "--start-up-child");
            Text = Run_Child(Self, "--text-window-child");
        } else {
            Text = Run_Child(Self, "--text-window-child");
            Ours = Run_Child(Self, "--start-up-child");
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

// Keeps the medians for the speed check, and the start-up runs for the
// comparison with the empty windows.
class Median_Capture : public benchmark::ConsoleReporter {
public:
    Median_Capture() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> Medians_Us;
    std::map<std::string, std::pair<double, double>> Start_Ups; // ms, peak MB
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& R : Runs) {
            const std::string& Name = R.run_name.function_name;
            if (R.aggregate_name == "median")
                Medians_Us[Name] =
                    R.GetAdjustedRealTime() * (R.time_unit == benchmark::kMillisecond ? 1000 : 1);
            if (Name.ends_with("-child"))
                Start_Ups[Name] = {R.GetAdjustedRealTime(), R.counters.at("peak_MB")};
        }
        ConsoleReporter::ReportRuns(Runs);
    }
    void Print_Start_Up_Comparison() const {
        const auto Ours = Start_Ups.find("start-up-child");
        if (Ours == Start_Ups.end())
            return;
        for (const char* Floor : {"empty-window-child", "text-window-child"}) {
            const auto It = Start_Ups.find(Floor);
            if (It != Start_Ups.end())
                std::printf("start-up against %s: %.2f times the time, %+.1f MB peak memory\n",
                            Floor, Ours->second.first / It->second.first,
                            Ours->second.second - It->second.second);
        }
    }
};

} // namespace

// The medians the program must keep, in microseconds.
const std::map<std::string, double> Limits_Us = {{"Decode_Request", 1000},
                                                 {"Help_Load", 5000},
                                                 {"Page_Render", 50000},
                                                 {"Page_Print_600dpi", 50000}};

// With --check-limits, runs the benchmarks that have limits and fails when a median exceeds
// its limit.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--start-up-child") == 0)
        return Start_Up_Child(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--empty-window-child") == 0)
        return Empty_Window_Child(argc, argv, false);
    if (argc > 1 && std::strcmp(argv[1], "--text-window-child") == 0)
        return Empty_Window_Child(argc, argv, true);

    const bool Check = argc > 1 && std::strcmp(argv[1], "--check-limits") == 0;
    if (!Check)
        for (const char* Mode : {"--start-up-child", "--empty-window-child", "--text-window-child"})
            benchmark::RegisterBenchmark(Mode + 2, Start_Up, argv[0], Mode)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20);
    if (!Check)
        benchmark::RegisterBenchmark("start-up-against-text-window", Start_Up_Pairs, argv[0])
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(60);

    QApplication App(argc, argv);
    Prepare_Application(App, QStringLiteral("Alarm"));
    int Bench_Argc = Check ? 1 : argc;
    benchmark::Initialize(&Bench_Argc, argv);
    Median_Capture Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    if (!Check) {
        Reporter.Print_Start_Up_Comparison();
        return 0;
    }
    bool Within = true;
    for (const auto& [Name, Limit] : Limits_Us) {
        const auto Found = Reporter.Medians_Us.find(Name);
        const double Median = Found == Reporter.Medians_Us.end() ? -1 : Found->second;
        const bool Ok = Median >= 0 && Median <= Limit;
        std::printf("%-15s median %9.1f us, limit %7.0f us: %s\n", Name.c_str(), Median, Limit,
                    Ok ? "ok" : "TOO SLOW");
        Within = Within && Ok;
    }
    Within = Long_Session_Within_Limits() && Within;
    return Within ? 0 : 1;
}
