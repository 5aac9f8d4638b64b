// Reading a site's controller file of many controllers: once, every section's keys from the
// one reading, so that the time grows with the file and not with its square.
#include "Controller_Settings.h"
#include "Ini_File.h"
#include "Temp_Dir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Controllers(int Count) {
    std::string Text = "; a plant of many controllers\n[Watch]\nHistory=plant.sqlite\n";
    for (int I = 0; I < Count; ++I) {
        const std::string N = std::to_string(I);
        Text += "\n[Controller.c" + N + "]\nHost = 127.0.0." + std::to_string(I % 250 + 1) +
                "\nPort=" + std::to_string(1024 + I % 60000) +
                "\nUnit=1\nAlarm_Register=100 ; the first word\nAlarm_E_Register=102\n"
                "Poll_Ms=1000\n";
    }
    return Text;
}

void Controller_File_Read(benchmark::State& State) {
    Temp_Dir Dir;
    const QString Path = QString::fromStdString(
        Dir.Write("Controller.ini", Controllers(static_cast<int>(State.range(0)))));
    for (auto _ : State) {
        const Controller_File File = Read_Controller_File(Path, {});
        if (!File.Ok() || File.Controllers.size() != static_cast<std::size_t>(State.range(0))) {
            State.SkipWithError("the file was not read whole");
            break;
        }
        benchmark::DoNotOptimize(File);
    }
}
BENCHMARK(Controller_File_Read)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reading alone, without the keys' checks.
void Controller_File_Parse(benchmark::State& State) {
    Temp_Dir Dir;
    const QString Path = QString::fromStdString(
        Dir.Write("Controller.ini", Controllers(static_cast<int>(State.range(0)))));
    for (auto _ : State)
        benchmark::DoNotOptimize(Ini_File::Read(Path));
}
BENCHMARK(Controller_File_Parse)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
