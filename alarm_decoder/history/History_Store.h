#pragma once

#include "History_Event.h"
#include "History_Place.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct sqlite3;

// The writing side of the alarm history: one watch's connection to the file. A file at the
// path that is not our database is never written to or replaced. Times are UTC ms.
//
// The watch calls this from its event loop, and a lock wait inside SQLite blocks that loop: so
// each try waits only Try_Wait_Ms for another writer, and a write that finds the file locked
// is held and tried again at the next tick, quietly, as long as that lasts less than
// Lock_Fault_Ms. Only the last write of a watch waits longer (Last_Wait_Ms): nothing is left
// for the loop to do then, and what is not written then is not written at all.
class History_Store {
public:
    // Events held while the file cannot be written; past that the oldest are dropped.
    static constexpr std::size_t Max_Held = 100000;
    // While nothing else is written, the watch says at most this often that it still runs.
    static constexpr std::int64_t Heartbeat_Ms = 60000;
    // Another watch's write takes milliseconds, a few hundred on a loaded machine's disk:
    // most waits end within one try, and the loop is never held for more than a moment.
    static constexpr int Try_Wait_Ms = 250;
    // SQLite's users' usual busy timeout (Python's sqlite3 waits 5 s), for the last write.
    static constexpr int Last_Wait_Ms = 5000;
    // Locked for this long, the file is not waiting for another watch's write but held by a
    // program that keeps a transaction open: a fault the user is told about.
    static constexpr std::int64_t Lock_Fault_Ms = 30000;

    // Keep_Days: events older than that are pruned, at most once a day; 0 keeps everything.
    // Fault_Ms: how long writing may find the file locked before it is a fault.
    History_Store(std::string Path, int Keep_Days, std::int64_t Fault_Ms = Lock_Fault_Ms);
    ~History_Store();
    History_Store(const History_Store&) = delete;
    History_Store& operator=(const History_Store&) = delete;

    const std::string& Path() const { return Path_; }

    // What one call came to. Warning is set only when the user must be told now: the first
    // failure after a success (or after the start), naming the file and the reason, where a
    // locked file counts as failing only once it has been locked for Fault_Ms (or at the
    // watch's last write); or, once written again, how many events were dropped meanwhile.
    struct Outcome {
        bool Written = false;
        std::optional<std::string> Warning;
    };
    // A watch's start and end, so that spans still open when a watch ended end there.
    Outcome Watch_Started(std::int64_t Utc_Ms);
    Outcome Watch_Stopped(std::int64_t Utc_Ms);
    // Writes the events of one read in one transaction, after any held from before. After a
    // failure, new events are only held until the next try is due (Tick).
    Outcome Append(std::span<const History_Event> Events, std::int64_t Now_Ms);
    // Called about once a second: writes what is held when a try is due, says the watch still
    // runs every Heartbeat_Ms, and prunes in small steps.
    Outcome Tick(std::int64_t Now_Ms);

    std::size_t Held() const { return Held_.size(); }
    bool Failing() const { return Failing_; }

private:
    enum class Attempt { When_Due, Now, Last };
    Outcome Write(std::int64_t Now_Ms, Attempt When);
    void Open(int Wait_Ms);
    void Create();
    void Close();
    // Stops writing a file that is no longer the history at the path, never checkpointing
    // into another file.
    void Let_Go(History_Place::Change What);
    void Prune_Step(std::int64_t Now_Ms);

    std::string Path_;
    History_Place Place_;
    // The file at the path is not the one written: a new history only where nothing is.
    bool Displaced_ = false;
    bool Drafts_Removed_ = false;
    int Keep_Days_;
    std::int64_t Fault_Ms_;
    sqlite3* Db_ = nullptr;
    struct Statements;
    std::unique_ptr<Statements> Statements_;
    std::int64_t Watch_Id_ = 0;
    std::optional<std::int64_t> Started_Ms_;
    std::optional<std::int64_t> Stopped_Ms_;
    std::deque<History_Event> Held_;
    std::size_t Dropped_ = 0;
    std::int64_t Last_Write_Ms_ = 0;
    bool Failing_ = false;
    std::int64_t Failing_Since_Ms_ = 0;
    bool Warned_ = false;
    std::int64_t Retry_Delay_Ms_ = 0;
    std::int64_t Next_Try_Ms_ = 0;
    std::optional<std::string> Refused_; // corrupt: never tried again
    std::int64_t Last_Prune_Ms_ = 0;
    std::optional<std::int64_t> Prune_Before_Ms_;
};
