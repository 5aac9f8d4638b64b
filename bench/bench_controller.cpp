// One read of both alarm words from a Modbus server on loopback (pymodbus): the first, which
// connects, and the following ones over the open connection, as --watch makes them.
#include "Controller_Reader.h"
#include "Modbus_Server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <optional>

namespace {

Controller_Settings On_Loopback(int Port) {
    Controller_Settings Settings;
    Settings.Host = QStringLiteral("127.0.0.1");
    Settings.Port = Port;
    Settings.Alarm_Register = 100;
    Settings.Alarm_E_Register = 102;
    return Settings;
}

// Reads once and waits for the end of the read; false where it failed.
bool Read_Once(Controller_Reader& Reader) {
    QEventLoop Loop;
    bool Done = false;
    QObject::connect(&Reader, &Controller_Reader::Read_Done, &Loop, [&] {
        Done = true;
        Loop.quit();
    });
    QObject::connect(&Reader, &Controller_Reader::Read_Failed, &Loop, [&] { Loop.quit(); });
    Reader.Read();
    Loop.exec();
    return Done;
}

void Controller_Read(benchmark::State& State, bool Connect_Each) {
    std::optional<Modbus_Server> Server;
    try {
        Server.emplace();
    } catch (const std::exception& Error) {
        State.SkipWithError(Error.what());
        return;
    }
    Server->Command(QStringLiteral("set 1 holding 100 0 5 0 1"));
    std::optional<Controller_Reader> Reader(std::in_place, On_Loopback(Server->Port()));
    if (!Connect_Each && !Read_Once(*Reader))
        State.SkipWithError("the first read failed");
    for (auto _ : State) {
        if (Connect_Each)
            Reader.emplace(On_Loopback(Server->Port()));
        if (!Read_Once(*Reader))
            State.SkipWithError("a read failed");
    }
}

} // namespace

// A read is an event loop's work: the benchmark runs in one.
int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    for (const bool Connect_Each : {false, true})
        benchmark::RegisterBenchmark(Connect_Each ? "Controller_Read/connecting"
                                                  : "Controller_Read/connected",
                                     Controller_Read, Connect_Each)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
