#include "History_Sink.h"

#include <vector>

History_Sink::History_Sink(std::string Path, int Keep_Days,
                           std::function<void(const std::string&)> Warn)
    : Store_(std::move(Path), Keep_Days), Warn_(std::move(Warn)) {}

void History_Sink::Tell(const History_Store::Outcome& Outcome) {
    if (Outcome.Warning)
        Warn_(*Outcome.Warning);
}

void History_Sink::Started(std::int64_t Utc_Ms) { Tell(Store_.Watch_Started(Utc_Ms)); }

void History_Sink::Read(const Watch_Read& Read) { Reads({&Read, 1}); }

// Reads that ended together are synced to disk once: a burst of controllers answering in the
// same moment costs one sync, not one each.
void History_Sink::Reads(std::span<const Watch_Read> Reads) {
    std::vector<History_Event> Events;
    for (const Watch_Read& Each : Reads)
        Events.insert(Events.end(), Each.Events.begin(), Each.Events.end());
    if (!Events.empty())
        Tell(Store_.Append(Events, Reads.back().Utc_Ms));
}

void History_Sink::Tick(std::int64_t Utc_Ms) { Tell(Store_.Tick(Utc_Ms)); }

void History_Sink::Stopped(std::int64_t Utc_Ms) {
    Tell(Store_.Watch_Stopped(Utc_Ms));
    if (Store_.Held() != 0)
        Warn_(Store_.Path() + ": " + std::to_string(Store_.Held()) +
              " events could not be written to the alarm history before the watch ended");
}
