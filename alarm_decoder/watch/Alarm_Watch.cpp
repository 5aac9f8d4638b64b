#include "Alarm_Watch.h"

#include <QDateTime>

#include <exception>

namespace {
constexpr int Sink_Tick_Ms = 1000;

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
        connect(Reader, &Controller_Reader::Read_Done, this,
                [this, W](Alarm_Words Words) { Guarded([&] { Read_Done(*W, Words); }); });
        connect(Reader, &Controller_Reader::Read_Failed, this,
                [this, W](const QString& Reason) { Guarded([&] { Read_Failed(*W, Reason); }); });
        Controllers_.push_back(std::move(Controller));
    }
    Sink_Ticks_.setInterval(Sink_Tick_Ms);
    connect(&Sink_Ticks_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
            for (Watch_Sink* Sink : Sinks_)
                Sink->Tick(Now);
        });
    });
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
    for (const auto& Controller : Controllers_) {
        Controller->Ticks.start();
        Controller->Reader.Read();
    }
}

void Alarm_Watch::Stop() {
    if (!Running_)
        return;
    Running_ = false;
    for (const auto& Controller : Controllers_)
        Controller->Ticks.stop();
    Sink_Ticks_.stop();
    const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
    for (Watch_Sink* Sink : Sinks_)
        Sink->Stopped(Now);
}

void Alarm_Watch::Hand_Over(Watch_Read& Read) {
    if (!Running_)
        return;
    for (Watch_Sink* Sink : Sinks_)
        Sink->Read(Read);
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
    Hand_Over(Read);
}

void Alarm_Watch::Read_Failed(Watched& Controller, const QString& Reason) {
    Watch_Read Read = Read_Now(Controller.Name);
    if (!Controller.Unreachable) {
        Controller.Unreachable = true;
        Read.Events.push_back({0, Read.Utc_Ms, Read.Offset_S, Controller.Name,
                               Alarm_Event::Kind::Unreachable, 0, Reason.toStdString()});
    }
    Hand_Over(Read);
}
