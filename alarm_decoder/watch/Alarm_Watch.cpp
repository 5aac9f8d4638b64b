#include "Alarm_Watch.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>

#include <algorithm>
#include <exception>
#include <utility>

namespace {
constexpr int Sink_Tick_Ms = 1000;
// The reads are spread in groups at least this far apart. Each time the loop wakes it polls
// every controller's socket: 500 controllers at 1 s, each at a moment of its own, took 17 to
// 20 % of a core, in groups 200 ms apart 9 %, in one burst 5 %: but a burst of 500 requests is
// what a gateway in front of the controllers copes with worst.
constexpr std::int64_t Group_Ms = 200;
// Reads this far apart are not handed over together, even where the loop has not waited: a
// group's answers come within milliseconds, and holding the first longer delays its events.
constexpr std::int64_t Busy_Hand_Over_Ms = 2;

// When, after the start, the N-th of Count controllers read every Interval ms has its ticks.
std::int64_t Share_Of_Interval(std::int64_t N, std::int64_t Count, std::int64_t Interval) {
    const std::int64_t Groups = std::max<std::int64_t>(1, std::min(Count, Interval / Group_Ms));
    return Interval * (N % Groups) / Groups;
}

// The moment of a read as the history keeps it and every output shows it.
Watch_Read Read_Now(const std::string& Controller) {
    const QDateTime Now = QDateTime::currentDateTime();
    Watch_Read Read;
    Read.Controller = Controller;
    Read.Utc_Ms = Now.toMSecsSinceEpoch();
    Read.Offset_S = Now.offsetFromUtc();
    return Read;
}
} // namespace

// One controller's part of the watch.
struct Alarm_Watch::Watched {
    explicit Watched(Controller_Reader& R) : Reader(R), Name(R.Settings().Name.toStdString()) {}
    Controller_Reader& Reader;
    std::string Name;
    QTimer First; // its share of the interval, from the start to its ticks
    QTimer Ticks;
    std::optional<Alarm_Words> Last;
    bool Unreachable = false;
};

Alarm_Watch::Alarm_Watch(const std::vector<Controller_Reader*>& Readers, std::string Help_File,
                         std::vector<Watch_Sink*> Sinks)
    : Help_File_(std::move(Help_File)), Sinks_(std::move(Sinks)) {
    Controllers_.reserve(Readers.size());
    for (Controller_Reader* Reader : Readers) {
        auto Controller = std::make_unique<Watched>(*Reader);
        Watched* W = Controller.get();
        W->Ticks.setInterval(Reader->Settings().Poll_Ms);
        // Precise ticks: a read every Poll_Ms, not every Poll_Ms plus the read's own time. A
        // read that takes longer than a tick is waited for, not stacked.
        W->Ticks.setTimerType(Qt::PreciseTimer);
        connect(&W->Ticks, &QTimer::timeout, this,
                [this, W] { Guarded([W] { W->Reader.Read(); }); });
        W->First.setSingleShot(true);
        W->First.setTimerType(Qt::PreciseTimer);
        connect(&W->First, &QTimer::timeout, this, [this, W] {
            Guarded([W] {
                W->Ticks.start();
                W->Reader.Read();
            });
        });
        connect(Reader, &Controller_Reader::Read_Done, this,
                [this, W](Alarm_Words Words) { Guarded([&] { Read_Done(*W, Words); }); });
        connect(Reader, &Controller_Reader::Read_Failed, this,
                [this, W](const QString& Reason) { Guarded([&] { Read_Failed(*W, Reason); }); });
        Controllers_.push_back(std::move(Controller));
    }
    Sink_Ticks_.setInterval(Sink_Tick_Ms);
    connect(&Sink_Ticks_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            Hand_Over();
            const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
            for (Watch_Sink* Sink : Sinks_)
                Sink->Tick(Now);
        });
    });
    // The reads are handed over once the loop has dealt with every answer that came with them,
    // as it is about to wait. Not with a zero timer: that costs the loop one more pass, and
    // each pass polls every controller's socket (a loop that never waits: see Gather).
    if (QAbstractEventDispatcher* Loop = QAbstractEventDispatcher::instance(thread()))
        connect(Loop, &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { Guarded([this] { Hand_Over(); }); });
}

Alarm_Watch::~Alarm_Watch() = default;

template <class Body> void Alarm_Watch::Guarded(Body&& Run) noexcept {
    try {
        Run();
    } catch (const std::exception& Error) {
        Q_EMIT Failed(QString::fromUtf8(Error.what()));
    } catch (...) {
        Q_EMIT Failed(QStringLiteral("an unexpected error of unknown kind occurred"));
    }
}

void Alarm_Watch::Start() {
    Running_ = true;
    const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
    for (Watch_Sink* Sink : Sinks_)
        Sink->Started(Now);
    Sink_Ticks_.start();
    const auto Count = static_cast<std::int64_t>(Controllers_.size());
    for (std::int64_t N = 0; N < Count; ++N) {
        Watched& Controller = *Controllers_[static_cast<std::size_t>(N)];
        const std::int64_t Share = Share_Of_Interval(N, Count, Controller.Ticks.interval());
        if (Share == 0)
            Controller.Ticks.start();
        else
            Controller.First.start(static_cast<int>(Share));
        Controller.Reader.Read();
    }
}

void Alarm_Watch::Stop() {
    if (!Running_)
        return;
    Hand_Over();
    Running_ = false;
    for (const auto& Controller : Controllers_) {
        Controller->First.stop();
        Controller->Ticks.stop();
    }
    Sink_Ticks_.stop();
    const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
    for (Watch_Sink* Sink : Sinks_)
        Sink->Stopped(Now);
}

void Alarm_Watch::Gather(Watch_Read Read) {
    if (!Running_)
        return;
    Gathered_.push_back(std::move(Read));
    // A loop so busy that it does not wait still hands its reads over within moments.
    if (Gathered_.back().Utc_Ms - Gathered_.front().Utc_Ms >= Busy_Hand_Over_Ms)
        Hand_Over();
}

void Alarm_Watch::Hand_Over() {
    if (Gathered_.empty())
        return;
    const std::vector<Watch_Read> Reads = std::exchange(Gathered_, {});
    for (Watch_Sink* Sink : Sinks_)
        Sink->Reads(Reads);
}

void Alarm_Watch::Read_Done(Watched& Controller, Alarm_Words Words) {
    Watch_Read Read = Read_Now(Controller.Name);
    Read.Words = Words;
    Read.Words_Changed = !Controller.Last || *Controller.Last != Words;
    if (Controller.Unreachable) {
        Controller.Unreachable = false;
        Read.Events.push_back(
            {0, Read.Utc_Ms, Read.Offset_S, Controller.Name, Alarm_Event::Kind::Reachable, 0, {}});
    }
    const std::vector<Flag_Change> Changes = Flag_Changes(Controller.Last, Words);
    Controller.Last = Words;
    // The help file as it is now, read only when there is something to say.
    if (!Changes.empty())
        Meanings_.Read_Help_File(Help_File_);
    for (const Flag_Change& Change : Changes)
        Read.Events.push_back(
            {0, Read.Utc_Ms, Read.Offset_S, Controller.Name,
             Change.Raised ? Alarm_Event::Kind::Raised : Alarm_Event::Kind::Cleared, Change.Flag,
             Meanings_.Meaning(Change.Flag)});
    Gather(std::move(Read));
}

void Alarm_Watch::Read_Failed(Watched& Controller, const QString& Reason) {
    Watch_Read Read = Read_Now(Controller.Name);
    if (!Controller.Unreachable) {
        Controller.Unreachable = true;
        Read.Events.push_back({0, Read.Utc_Ms, Read.Offset_S, Controller.Name,
                               Alarm_Event::Kind::Unreachable, 0, Reason.toStdString()});
    }
    Gather(std::move(Read));
}
