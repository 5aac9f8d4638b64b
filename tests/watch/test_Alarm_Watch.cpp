// The watch's timing against a Modbus server on loopback (pymodbus): every controller read at
// once, the reads after spread over the poll interval, and a read that has ended handed over
// even when the watch is stopped before the loop comes round to it.
#include "Alarm_Watch.h"
#include "Controller_Reader.h"
#include "Modbus_Server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the watch handed over, each read with the moment it came.
struct Recording_Sink : Watch_Sink {
    void Started(std::int64_t) override {}
    void Read(const Watch_Read& Read) override { Reads[Read.Controller].push_back(Read.Utc_Ms); }
    void Tick(std::int64_t) override {}
    void Stopped(std::int64_t) override { Reads_At_Stop = Count(); }
    std::size_t Count() const {
        std::size_t All = 0;
        for (const auto& [Name, Times] : Reads)
            All += Times.size();
        return All;
    }
    std::map<std::string, std::vector<std::int64_t>> Reads;
    std::size_t Reads_At_Stop = 0;
};

struct Plant {
    explicit Plant(int Poll_Ms) {
        for (int Unit : {1, 2, 17}) {
            Controller_Settings Settings;
            Settings.Name = QStringLiteral("unit-%1").arg(Unit);
            Settings.Host = QStringLiteral("127.0.0.1");
            Settings.Port = Server.Port();
            Settings.Unit = Unit;
            Settings.Alarm_Register = 100;
            Settings.Alarm_E_Register = 102;
            Settings.Poll_Ms = Poll_Ms;
            Settings.Timeout_Ms = 5000;
            Readers.push_back(std::make_unique<Controller_Reader>(Settings, nullptr));
            Pointers.push_back(Readers.back().get());
        }
    }
    Modbus_Server Server;
    std::vector<std::unique_ptr<Controller_Reader>> Readers;
    std::vector<Controller_Reader*> Pointers;
};

// Lets the loop run until Done, for at most a minute.
template <class Condition> bool Until(Condition Done) {
    QElapsedTimer Waited;
    Waited.start();
    while (!Done() && Waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return Done();
}

TEST(Alarm_Watch, ReadsEveryControllerAtOnceThenSpreadsTheReadsOverTheInterval) {
    constexpr int Poll_Ms = 6000;
    Plant Site(Poll_Ms);
    Recording_Sink Sink;
    Alarm_Watch Watch(Site.Pointers, {}, {&Sink});
    const std::int64_t Start = QDateTime::currentMSecsSinceEpoch();
    Watch.Start();
    // The second and third controllers' second reads come after a third and two thirds of
    // the interval; all of them together, a full interval on, was the burst of before.
    ASSERT_TRUE(Until(
        [&] { return Sink.Reads["unit-2"].size() >= 2 && Sink.Reads["unit-17"].size() >= 2; }));
    for (const char* Name : {"unit-1", "unit-2", "unit-17"})
        EXPECT_LT(Sink.Reads[Name].at(0) - Start, Poll_Ms / 3) << Name << " was not read at once";
    const std::int64_t Second_2 = Sink.Reads["unit-2"].at(1) - Start;
    const std::int64_t Second_17 = Sink.Reads["unit-17"].at(1) - Start;
    EXPECT_GE(Second_2, Poll_Ms / 3);
    EXPECT_GE(Second_17, 2 * Poll_Ms / 3);
    EXPECT_LT(Second_17, Poll_Ms) << "the reads were not spread";
    EXPECT_LT(Second_2, Second_17);
    EXPECT_EQ(Sink.Reads["unit-1"].size(), 1u) << "the first controller was read again early";
    Watch.Stop();
}

TEST(Alarm_Watch, AReadThatHasEndedIsHandedOverWhenTheWatchStopsBeforeTheLoopComesRound) {
    Plant Site(60000);
    Recording_Sink Sink;
    Alarm_Watch Watch(Site.Pointers, {}, {&Sink});
    bool Stopped = false;
    int Answered = 0;
    // Connected after the watch's own: the watch has the read, and has not handed it over yet.
    for (const auto& Reader : Site.Readers) {
        QObject::connect(Reader.get(), &Controller_Reader::Read_Done, [&] {
            ++Answered;
            if (!Stopped) {
                Stopped = true;
                Watch.Stop();
            }
        });
        QObject::connect(Reader.get(), &Controller_Reader::Read_Failed, [&] { ++Answered; });
    }
    Watch.Start();
    ASSERT_TRUE(Until([&] { return Answered == 3; }));
    EXPECT_EQ(Sink.Reads_At_Stop, 1u) << "the read that had ended was lost at the stop";
    // The answers that came after the stop are no sink's.
    EXPECT_EQ(Sink.Count(), Sink.Reads_At_Stop);
}

} // namespace

int main(int Argc, char** Argv) {
    QCoreApplication App(Argc, Argv);
    testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
