// The alarm history: one read's changes written (each commit synced to disk), and the report,
// the timeline and a page of events of a history of a million events: a flag chattering at
// 100 ms for a day.
#include "History_Place.h"
#include "History_Query.h"
#include "History_Store.h"
#include "Temp_Dir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

namespace {
constexpr std::int64_t T0 = 1800000000000;
constexpr std::int64_t Day_Ms = 86400000;

History_Event Event(std::int64_t At, int Flag, bool Raised) {
    return {0,
            At,
            3600,
            "controller",
            Raised ? History_Event::Kind::Raised : History_Event::Kind::Cleared,
            Flag,
            "Door open"};
}

void Append_One_Read(benchmark::State& State) {
    Temp_Dir Dir;
    History_Store Store((Dir.Path() / "history.sqlite").string(), 400);
    Store.Watch_Started(T0);
    std::int64_t At = T0;
    for (auto _ : State) {
        At += 100;
        const History_Event Read[] = {Event(At, 3, true), Event(At, 7, false)};
        if (!Store.Append(Read, At).Written)
            State.SkipWithError("not written");
    }
}
BENCHMARK(Append_One_Read)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// What the store adds to each write to see the file replaced: a look before, a note after.
void Look_At_Place(benchmark::State& State) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite").string();
    History_Store(Path, 400).Watch_Started(T0);
    sqlite3* Db = nullptr;
    sqlite3_open(Path.c_str(), &Db);
    sqlite3_exec(Db, "SELECT count(*) FROM events", nullptr, nullptr, nullptr);
    History_Place Place(Path);
    Place.Opened(Db);
    for (auto _ : State) {
        if (Place.Look(Db) != History_Place::Change::None)
            State.SkipWithError("seen as changed");
        Place.Written(Db);
    }
    sqlite3_close(Db);
}
BENCHMARK(Look_At_Place)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Made once for the benchmarks below.
const std::string& Million_Event_History() {
    static Temp_Dir Dir;
    static const std::string Path = [] {
        const std::string File = (Dir.Path() / "history.sqlite").string();
        History_Store Store(File, 0);
        Store.Watch_Started(T0);
        std::vector<History_Event> Events;
        for (std::int64_t At = T0; At < T0 + Day_Ms && Events.size() < 1000000 - 2; At += 100) {
            Events.push_back(Event(At, 9, true));
            Events.push_back(Event(At + 50, 9, false));
        }
        Events.push_back(Event(T0 + Day_Ms, 3, true));
        Events.push_back(Event(T0 + Day_Ms + 10, 3, false));
        // In reads of many changes each: the store holds at most Max_Held at once.
        for (std::size_t At = 0; At < Events.size(); At += 10000) {
            const std::size_t End = std::min(Events.size(), At + 10000);
            Store.Append(std::span(Events).subspan(At, End - At), Events[End - 1].Utc_Ms);
        }
        Store.Watch_Stopped(T0 + Day_Ms + 20);
        return File;
    }();
    return Path;
}

void Report_Million(benchmark::State& State) {
    std::string Error;
    auto Query = History_Query::Open(Million_Event_History(), Error);
    for (auto _ : State) {
        const History_Report Report = Query->Report({}, T0 + Day_Ms + 60000);
        benchmark::DoNotOptimize(Report.Flags.size());
        State.counters["events"] = static_cast<double>(Report.Events);
    }
}
BENCHMARK(Report_Million)->Unit(benchmark::kMillisecond)->Iterations(3);

void Timeline_Million(benchmark::State& State) {
    std::string Error;
    auto Query = History_Query::Open(Million_Event_History(), Error);
    for (auto _ : State) {
        // A day across 1000 pixels.
        const auto Spans = Query->Timeline({}, Day_Ms / 1000, T0 + Day_Ms + 60000);
        State.counters["spans"] = static_cast<double>(Spans.size());
    }
}
BENCHMARK(Timeline_Million)->Unit(benchmark::kMillisecond)->Iterations(3);

void Events_Page_Million(benchmark::State& State) {
    std::string Error;
    auto Query = History_Query::Open(Million_Event_History(), Error);
    for (auto _ : State) {
        const auto Page = Query->Events({T0 + Day_Ms / 2, std::nullopt}, 200, 0, true);
        benchmark::DoNotOptimize(Page.size());
    }
}
BENCHMARK(Events_Page_Million)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
