#include "Alarm_Watch.h"

#include <QDateTime>

#include <exception>

namespace {
constexpr int Sink_Tick_Ms = 1000;

// The moment of a read as the history keeps it and every output shows it.
Watch_Read Read_Now() {
    const QDateTime Now = QDateTime::currentDateTime();
    Watch_Read Read;
    Read.Utc_Ms = Now.toMSecsSinceEpoch();
    Read.Offset_S = Now.offsetFromUtc();
    return Read;
}
} // namespace

Alarm_Watch::Alarm_Watch(Controller_Reader& Reader, std::string Help_File, std::string Controller,
                         std::vector<Watch_Sink*> Sinks)
    : Reader_(Reader), Help_File_(std::move(Help_File)), Controller_(std::move(Controller)),
      Sinks_(std::move(Sinks)) {
    Ticks_.setInterval(Reader.Settings().Poll_Ms);
    // Precise ticks: a read every Poll_Ms, not every Poll_Ms plus the read's own time.
    Ticks_.setTimerType(Qt::PreciseTimer);
    connect(&Ticks_, &QTimer::timeout, this, [this] { Guarded([this] { Poll(); }); });
    Sink_Ticks_.setInterval(Sink_Tick_Ms);
    connect(&Sink_Ticks_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
            for (Watch_Sink* Sink : Sinks_)
                Sink->Tick(Now);
        });
    });
    connect(&Reader_, &Controller_Reader::Read_Done, this,
            [this](Alarm_Words Words) { Guarded([&] { Read_Done(Words); }); });
    connect(&Reader_, &Controller_Reader::Read_Failed, this,
            [this](const QString& Reason) { Guarded([&] { Read_Failed(Reason); }); });
}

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
    Ticks_.start();
    Sink_Ticks_.start();
    Poll();
}

void Alarm_Watch::Stop() {
    if (!Running_)
        return;
    Running_ = false;
    Ticks_.stop();
    Sink_Ticks_.stop();
    const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
    for (Watch_Sink* Sink : Sinks_)
        Sink->Stopped(Now);
}

void Alarm_Watch::Poll() {
    // A read that takes longer than a tick is waited for, not stacked.
    Reader_.Read();
}

void Alarm_Watch::Hand_Over(Watch_Read& Read) {
    if (!Running_)
        return;
    Read.Controller = Controller_;
    for (Watch_Sink* Sink : Sinks_)
        Sink->Read(Read);
}

void Alarm_Watch::Read_Done(Alarm_Words Words) {
    Watch_Read Read = Read_Now();
    Read.Words = Words;
    Read.Words_Changed = !Last_ || *Last_ != Words;
    if (Unreachable_) {
        Unreachable_ = false;
        Read.Events.push_back(
            {0, Read.Utc_Ms, Read.Offset_S, Controller_, Alarm_Event::Kind::Reachable, 0, {}});
    }
    const std::vector<Flag_Change> Changes = Flag_Changes(Last_, Words);
    Last_ = Words;
    // The help file as it is now, read only when there is something to say.
    if (!Changes.empty())
        Meanings_.Read_Help_File(Help_File_);
    for (const Flag_Change& Change : Changes)
        Read.Events.push_back(
            {0, Read.Utc_Ms, Read.Offset_S, Controller_,
             Change.Raised ? Alarm_Event::Kind::Raised : Alarm_Event::Kind::Cleared, Change.Flag,
             Meanings_.Meaning(Change.Flag)});
    Hand_Over(Read);
}

void Alarm_Watch::Read_Failed(const QString& Reason) {
    Watch_Read Read = Read_Now();
    if (!Unreachable_) {
        Unreachable_ = true;
        Read.Events.push_back({0, Read.Utc_Ms, Read.Offset_S, Controller_,
                               Alarm_Event::Kind::Unreachable, 0, Reason.toStdString()});
    }
    Hand_Over(Read);
}
