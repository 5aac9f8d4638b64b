// Runs the benchmarks; with --check-limits, only those with limits, failing when one is over.
#include "Application_Windows.h"
#include "Bench_Support.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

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
                                                 {"Decode_Request_Help_111", 1000},
                                                 {"Help_Load", 5000},
                                                 {"Page_Render", 50000},
                                                 {"Page_Print_600dpi", 50000}};

// With --check-limits, runs the benchmarks that have limits and fails when a median exceeds
// its limit.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const auto Child_Status = Run_Start_Up_Child(argc, argv))
        return *Child_Status;

    const bool Check = argc > 1 && std::strcmp(argv[1], "--check-limits") == 0;
    if (!Check)
        Register_Start_Up_Benchmarks(argv[0]);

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
        std::printf("%-23s median %9.1f us, limit %7.0f us: %s\n", Name.c_str(), Median, Limit,
                    Ok ? "ok" : "TOO SLOW");
        Within = Within && Ok;
    }
    Within = Long_Session_Within_Limits() && Within;
    return Within ? 0 : 1;
}
