#pragma once

#include "Flag_Changes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A flag's changes in one watch.
struct Flag_Record {
    int Raised = 0;
    bool Last_Raised = false;
    std::string Last_Time; // as the watch gave it
};

// What one watch has seen each flag do since it started: how often it was raised and its last
// change, from the changes and words the watch reports. The flags already active at the first
// read are where the watch started, not changes it saw: their first raise is not counted,
// whether it is reported before or after those words.
class Watch_Tally {
public:
    static constexpr int Flags = Flag_Count;

    // A new watch: nothing seen.
    void Clear();
    void Words_Read(const Alarm_Words& Words);
    // Flag 1 to 64; others are ignored. Time as the watch printed it.
    void Flag_Changed(int Flag, bool Raised, const std::string& Time);

    // The flag's changes in this watch, none where it did not change.
    std::optional<Flag_Record> Record(int Flag) const;
    // "Raised 3 times in this watch, last cleared 2026-12-16 10:04:12.", "" where the flag did
    // not change.
    std::string Summary(int Flag) const;
    // The meaning, then the summary on a line of its own where there is one.
    std::string Description(int Flag, const std::string& Meaning) const;

private:
    struct Pending {
        int Flag;
        bool Raised;
        std::string Time;
    };
    void Count(int Flag, bool Raised, const std::string& Time);

    std::array<std::optional<Flag_Record>, Flags> Records_{};
    // Active at the first read and not yet seen changing.
    std::optional<std::uint64_t> Start_Flags_;
    std::array<bool, Flags> Start_Raise_Seen_{};
    // Changes reported before the first read's words, kept until those come.
    std::vector<Pending> Before_Words_;
};

// "2026-12-16 10:04:12" from the watch's "2026-12-16T10:04:12.345+01:00"; other text as it is.
std::string Shown_Time(const std::string& Watch_Time);
