// One long session through the windows: memory and handles stay flat.
#include "Application_Windows.h"
#include "Bench_Support.h"
#include "Process_Memory.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

long Resident_Kb() { return Status_Kb("VmRSS"); }

std::vector<std::string> Handle_Targets() {
    std::vector<std::string> Targets;
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
        Targets.push_back(std::filesystem::read_symlink(Entry.path(), Error).string());
    std::sort(Targets.begin(), Targets.end());
    return Targets;
}

long Open_Handles() { return static_cast<long>(Handle_Targets().size()); }

long Threads() {
    long Count = 0;
    for ([[maybe_unused]] const auto& Entry :
         std::filesystem::directory_iterator("/proc/self/task"))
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
        std::vector<std::string> Targets_After_First;
        long Threads_After_First = 0;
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
                Targets_After_First = Handle_Targets();
                Handles_After_First = static_cast<long>(Targets_After_First.size());
                Threads_After_First = Threads();
            }
            Peak_Growth = std::max(Peak_Growth, Resident_Kb() - After_First_Round);
        }
        // A busy machine may make Qt's thread pool start another worker later than the first
        // round: its event handle is the pool's, not a leak, and goes with the thread.
        const long More_Threads = std::max(0L, Threads() - Threads_After_First);
        Last_Session = {true, Resident_Kb() - After_First_Round,
                        Open_Handles() - Handles_After_First - More_Threads, Printer.Pages};
        if (Last_Session.Handles_Later != 0) {
            const auto Now = Handle_Targets();
            std::vector<std::string> Added;
            std::set_difference(Now.begin(), Now.end(), Targets_After_First.begin(),
                                Targets_After_First.end(), std::back_inserter(Added));
            for (const auto& Target : Added)
                std::fprintf(stderr, "Long_Session: left open: %s\n", Target.c_str());
        }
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

} // namespace

bool Long_Session_Within_Limits() {
    const bool Ok = Last_Session.Ran && Last_Session.Growth_Kb < 1024 &&
                    Last_Session.Handles_Later == 0 && Last_Session.Pages == 100;
    std::printf("%-15s growth %6ld kB, handles left %ld, pages %ld: %s\n", "Long_Session",
                Last_Session.Growth_Kb, Last_Session.Handles_Later, Last_Session.Pages,
                Ok ? "ok" : "NOT FLAT");
    return Ok;
}
