#pragma once

#include "History_Event.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct sqlite3;

// The writing side of the alarm history: one watch's connection to the file. Every call is
// bounded (busy timeout); nothing here waits for another writer longer than that.
class History_Store {
public:
    // Keep_Days: events older than that are pruned, at most once a day.
    History_Store(std::string Path, int Keep_Days);
    ~History_Store();
    History_Store(const History_Store&) = delete;
    History_Store& operator=(const History_Store&) = delete;

    const std::string& Path() const { return Path_; }

    // What one Append came to. Warning is set only when the user must be told now: the first
    // failure after a success (or after the start), naming the file and the reason. Events
    // that could not be written are held and written first at the next Append (Retry).
    struct Outcome {
        bool Written = false;
        std::optional<std::string> Warning;
    };
    // Writes the events of one read in one transaction, after any held from before.
    Outcome Append(std::span<const History_Event> Events);
    // Writes what is held, if anything: called on a timer while nothing new comes.
    Outcome Retry();
    std::size_t Held() const { return Held_.size(); }

    // A watch's start and end, so that spans still open when a watch ended end there.
    Outcome Watch_Started(std::int64_t Utc_Ms);
    Outcome Watch_Stopped(std::int64_t Utc_Ms);

private:
    std::string Path_;
    int Keep_Days_;
    sqlite3* Db_ = nullptr;
    std::int64_t Watch_Id_ = 0;
    std::deque<History_Event> Held_;
    bool Warned_ = false;
};
