#pragma once

#include "Flag_Changes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One change a watch reports: a flag raised or cleared, the controller lost or found again.
// The alarm history keeps it as it is.
struct Alarm_Event {
    enum class Kind { Raised, Cleared, Unreachable, Reachable };

    std::int64_t Id = 0;     // the row's id once stored; 0 before
    std::int64_t Utc_Ms = 0; // milliseconds since 1970-01-01T00:00Z
    int Offset_S = 0;        // the local offset from UTC the watch showed the time with
    std::string Controller;  // as the watch names it ("controller" for a lone one)
    Kind What = Kind::Raised;
    int Flag = 0;     // 1 to 64 for Raised and Cleared, 0 otherwise
    std::string Text; // the flag's meaning then, or the reason it was unreachable

    friend bool operator==(const Alarm_Event&, const Alarm_Event&) = default;
};

// "raised", "cleared", "unreachable", "reachable": the words the history and the outputs use.
const char* Kind_Word(Alarm_Event::Kind What);
std::optional<Alarm_Event::Kind> Kind_From_Word(const char* Word);

// What one read of a watch came to.
struct Watch_Read {
    std::string Controller; // as the watch names it, as its events do
    std::int64_t Utc_Ms = 0;
    int Offset_S = 0;
    std::optional<Alarm_Words> Words; // unset where the read failed
    bool Words_Changed = false;       // the first words read, or others than the read before
    std::vector<Alarm_Event> Events;  // what it reports, in the order it reports it
};

// One consumer of a watch: the alarm history, the printed lines. The reads that end together
// go to every sink in the order the watch was given them, each sink taking them all, in the
// order they ended, before the next.
class Watch_Sink {
public:
    virtual ~Watch_Sink() = default;
    virtual void Started(std::int64_t Utc_Ms) = 0;
    virtual void Read(const Watch_Read& Read) = 0;
    // A sink that does better with them at once (one transaction for the history) says so.
    virtual void Reads(std::span<const Watch_Read> Reads) {
        for (const Watch_Read& Each : Reads)
            Read(Each);
    }
    // About once a second, for what a sink does between reads.
    virtual void Tick(std::int64_t Utc_Ms) = 0;
    virtual void Stopped(std::int64_t Utc_Ms) = 0;
};
