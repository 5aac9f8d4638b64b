#include "History_Store.h"

#include "History_Draft.h"
#include "History_File.h"
#include "History_Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

using namespace History_Sqlite;

namespace {
constexpr std::int64_t Day_Ms = 86400000;
constexpr std::int64_t First_Retry_Ms = 1000;
constexpr std::int64_t Last_Retry_Ms = 10000;
constexpr int Prune_Chunk = 500;
constexpr auto Prune_Budget = std::chrono::milliseconds(10);

std::filesystem::path File_Path(const std::string& Utf8) {
    return std::filesystem::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string Utf8(const std::filesystem::path& Path) {
    const std::u8string Text = Path.u8string();
    return std::string(Text.begin(), Text.end());
}

void Remove_Quietly(const std::string& Path) {
    std::error_code Ignored;
    for (const char* Suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(File_Path(Path + Suffix), Ignored);
}
} // namespace

struct History_Store::Statements {
    Statement Begin, Commit, Insert_Watch, Update_Watch, Insert_Event;
};

History_Store::History_Store(std::string Path, int Keep_Days, std::int64_t Fault_Ms)
    : Path_(std::move(Path)), Place_(Path_), Keep_Days_(Keep_Days), Fault_Ms_(Fault_Ms) {}

History_Store::~History_Store() { Close(); }

void History_Store::Close() {
    if (Db_ != nullptr) {
        const History_Place::Change What = Place_.Look(Db_);
        if (What != History_Place::Change::None) {
            Let_Go(What);
            return;
        }
    }
    Statements_.reset();
    sqlite3_close_v2(Db_);
    Db_ = nullptr;
    Place_.Closed();
}

void History_Store::Let_Go(History_Place::Change What) {
    Statements_.reset();
    // The last connection to close checkpoints the -wal into the file it holds. Where that is
    // the file at the path with another's content, it must not: the -wal is dropped instead,
    // with the events of the file that was replaced. Where the path holds another file, the one
    // held is still ours (moved away or removed), and the checkpoint goes there.
    if (History_Place::In_Place(What))
        sqlite3_db_config(Db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(Db_);
    Db_ = nullptr;
    Place_.Remove_Leftovers();
    Place_.Closed();
    Displaced_ = true;
}

void History_Store::Create() {
    const std::filesystem::path Folder = File_Path(Path_).parent_path();
    std::error_code Why;
    if (!Folder.empty() && !std::filesystem::is_directory(Folder, Why)) {
        std::filesystem::create_directories(Folder, Why);
        if (Why)
            throw Error("the folder " + Utf8(Folder) + " cannot be made (" + Why.message() + ")");
    }
    // Made whole under a name of its own, then put in place only where nothing is: the file
    // at the path is always either a complete history or not ours.
    const std::string Temporary = Draft_Path(Path_);
    sqlite3* New = nullptr;
    try {
        New = History_Sqlite::Open(Temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        Statement Mode(New, "PRAGMA journal_mode = WAL");
        if (!Mode.Step() || Mode.Text(0) != "wal")
            throw Error("the folder does not allow SQLite's write-ahead log");
        Mode = Statement();
        Execute(New, "BEGIN IMMEDIATE");
        Execute(New, Schema_Sql);
        Execute(New, "COMMIT");
        Execute(New, "PRAGMA wal_checkpoint(TRUNCATE)");
        const int Closed = sqlite3_close(New);
        New = nullptr;
        if (Closed != SQLITE_OK)
            throw Error(sqlite3_errstr(Closed));
        bool Exists = false;
        std::string Failure;
        if (!Place_New_File(Temporary, Path_, Exists, Failure) && !Exists)
            throw Error(Failure);
        // Another watch may have made it first: its file is used, as any file that is there.
        Remove_Quietly(Temporary);
    } catch (...) {
        sqlite3_close_v2(New);
        Remove_Quietly(Temporary);
        throw;
    }
}

void History_Store::Open(int Wait_Ms) {
    if (Db_ != nullptr) {
        sqlite3_busy_timeout(Db_, Wait_Ms);
        return;
    }
    if (Refused_)
        throw Error(*Refused_, Error::Fault::Corrupt);
    // What a start killed as it made the history left beside it, once a watch.
    if (!Drafts_Removed_) {
        Remove_Dead_Drafts(Path_);
        Drafts_Removed_ = true;
    }
    File_Check Check = Check_File(Path_);
    if (Check.What == File_Check::Kind::Missing) {
        Create();
        Displaced_ = false;
        Check = Check_File(Path_);
    }
    // What was put in the history's place is another's file, history or not.
    if (Displaced_)
        throw Error("another file is in its place");
    if (Check.What == File_Check::Kind::Missing)
        throw Error("the file vanished as it was made");
    // A link to no file is left as the site made it: the history is not made wherever it
    // points, which another user may have chosen.
    const bool Not_Ours =
        Check.What == File_Check::Kind::Foreign || Check.What == File_Check::Kind::Broken_Link;
    if (Check.What != File_Check::Kind::Ours)
        throw Error(Check.Reason, Not_Ours ? Error::Fault::Foreign : Error::Fault::Other);
    // Never SQLITE_OPEN_CREATE here: a file gone meanwhile is not made anew behind the check.
    Db_ = History_Sqlite::Open(Path_, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(Db_, Wait_Ms);
    try {
        if (sqlite3_db_readonly(Db_, "main") == 1)
            throw Error("the file is read-only");
        Check_Schema(Db_);
        // A site's own tool may have taken it out of WAL: two watches need it back.
        Statement Mode(Db_, "PRAGMA journal_mode = WAL");
        if (!Mode.Step() || Mode.Text(0) != "wal")
            throw Error("it cannot be put in write-ahead log mode");
        Mode = Statement();
        // Readers who may not write the folder (the service's group) need the -wal and -shm
        // there to read at all: they stay when the watch ends, the -wal emptied, so that
        // nothing of it is played again into whatever file is later put in the history's place.
        int Keep_Wal = 1;
        sqlite3_file_control(Db_, "main", SQLITE_FCNTL_PERSIST_WAL, &Keep_Wal);
        Execute(Db_, "PRAGMA journal_size_limit = 4194304");
        // What a user was shown is on disk, power cut included.
        Execute(Db_, "PRAGMA synchronous = FULL");
        Statements_ = std::make_unique<Statements>(Statements{
            {Db_, "BEGIN IMMEDIATE"},
            {Db_, "COMMIT"},
            {Db_, "INSERT INTO watches (started_utc_ms, seen_utc_ms) VALUES (?1, ?2)"},
            {Db_, "UPDATE watches SET seen_utc_ms = max(seen_utc_ms, ?2), stopped_utc_ms = ?3 "
                  "WHERE id = ?1"},
            {Db_, "INSERT INTO events (utc_ms, offset_s, controller, kind, flag, text, watch) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"},
        });
        // The same file again after a fault keeps this watch's row; a file made anew has none.
        if (Watch_Id_ != 0) {
            Statement Known(Db_, "SELECT 1 FROM watches WHERE id = ?1");
            if (!Known.Bind(1, Watch_Id_).Step())
                Watch_Id_ = 0;
        }
        Place_.Opened(Db_);
    } catch (...) {
        Close();
        throw;
    }
}

History_Store::Outcome History_Store::Write(std::int64_t Now_Ms, Attempt When) {
    if (Failing_ && When == Attempt::When_Due && Now_Ms < Next_Try_Ms_)
        return {};
    std::int64_t New_Watch = 0;
    try {
        if (Db_ != nullptr) {
            const History_Place::Change What = Place_.Look(Db_);
            if (What != History_Place::Change::None) {
                Let_Go(What);
                throw Error(History_Place::Words(What));
            }
        }
        Open(When == Attempt::Last ? Last_Wait_Ms : Try_Wait_Ms);
        Statements& S = *Statements_;
        S.Begin.Step();
        S.Begin.Reset();
        try {
            std::int64_t Seen = Now_Ms;
            for (const History_Event& Event : Held_)
                Seen = std::max(Seen, Event.Utc_Ms);
            if (Watch_Id_ == 0) {
                S.Insert_Watch.Bind(1, Started_Ms_.value_or(Seen)).Bind(2, Seen).Step();
                S.Insert_Watch.Reset();
                New_Watch = sqlite3_last_insert_rowid(Db_);
            }
            const std::int64_t Watch = Watch_Id_ != 0 ? Watch_Id_ : New_Watch;
            for (const History_Event& Event : Held_) {
                S.Insert_Event.Bind(1, Event.Utc_Ms)
                    .Bind(2, std::int64_t{Event.Offset_S})
                    .Bind(3, Event.Controller)
                    .Bind(4, std::string(Kind_Word(Event.What)))
                    .Bind(6, Event.Text)
                    .Bind(7, Watch);
                if (Event.What == History_Event::Kind::Raised ||
                    Event.What == History_Event::Kind::Cleared)
                    S.Insert_Event.Bind(5, Flag_Name(Event.Flag));
                else
                    S.Insert_Event.Bind_Null(5);
                S.Insert_Event.Step();
                S.Insert_Event.Reset();
            }
            S.Update_Watch.Bind(1, Watch).Bind(2, Seen);
            if (Stopped_Ms_)
                S.Update_Watch.Bind(3, *Stopped_Ms_);
            S.Update_Watch.Step();
            S.Update_Watch.Reset();
            S.Commit.Step();
            S.Commit.Reset();
        } catch (...) {
            if (sqlite3_get_autocommit(Db_) == 0)
                sqlite3_exec(Db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const Error& Failure) {
        // The connection is made afresh at the next try: the file may be replaced, remounted
        // or made writable meanwhile.
        Close();
        if (Failure.Why == Error::Fault::Corrupt)
            Refused_ = Failure.what();
        if (!Failing_)
            Failing_Since_Ms_ = Now_Ms;
        const bool Locked = Failure.Why == Error::Fault::Busy;
        const std::int64_t Locked_Ms = Now_Ms - Failing_Since_Ms_;
        // A lock passes in moments: tried at every tick until it has lasted long enough to be
        // a fault; then, as any fault, less and less often.
        Retry_Delay_Ms_ = Locked && !Warned_ ? First_Retry_Ms
                          : Failing_         ? std::min(Retry_Delay_Ms_ * 2, Last_Retry_Ms)
                                             : First_Retry_Ms;
        Next_Try_Ms_ = Now_Ms + Retry_Delay_Ms_;
        Failing_ = true;
        if (Warned_ || (Locked && When != Attempt::Last && Locked_Ms < Fault_Ms_))
            return {};
        Warned_ = true;
        const std::string Reason = !Locked ? std::string(Failure.what())
                                   : When == Attempt::Last
                                       ? "another program kept it locked for more than " +
                                             std::to_string(Last_Wait_Ms / 1000) +
                                             " s as the watch ended"
                                       : "another program has kept it locked for " +
                                             std::to_string(Locked_Ms / 1000) + " s";
        const std::string Then = When == Attempt::Last ? ""
                                 : Refused_ ? "; left as it is, the watch goes on without a history"
                                 : Displaced_ ? "; the watch writes no more to that file, holds "
                                                "its events, and makes a new history once nothing "
                                                "is at the path"
                                 : Failure.Why == Error::Fault::Foreign
                                     ? "; left as it is, the watch goes on and looks again later"
                                     : "; the watch goes on, and writing is tried again later";
        return {false, Path_ + ": cannot write the alarm history: " + Reason + Then};
    }
    Place_.Written(Db_);
    if (New_Watch != 0)
        Watch_Id_ = New_Watch;
    Held_.clear();
    Last_Write_Ms_ = Now_Ms;
    Failing_ = false;
    Warned_ = false;
    Outcome Done{true, std::nullopt};
    if (Dropped_ != 0) {
        Done.Warning = Path_ + ": " + std::to_string(Dropped_) +
                       " events were lost while the alarm history could not be written";
        Dropped_ = 0;
    }
    return Done;
}

History_Store::Outcome History_Store::Watch_Started(std::int64_t Utc_Ms) {
    Started_Ms_ = Utc_Ms;
    return Write(Utc_Ms, Attempt::Now);
}

History_Store::Outcome History_Store::Watch_Stopped(std::int64_t Utc_Ms) {
    Stopped_Ms_ = Utc_Ms;
    return Write(Utc_Ms, Attempt::Last);
}

History_Store::Outcome History_Store::Append(std::span<const History_Event> Events,
                                             std::int64_t Now_Ms) {
    for (const History_Event& Event : Events) {
        if (Held_.size() == Max_Held) {
            Held_.pop_front();
            ++Dropped_;
        }
        Held_.push_back(Event);
    }
    return Write(Now_Ms, Attempt::When_Due);
}

History_Store::Outcome History_Store::Tick(std::int64_t Now_Ms) {
    if (Failing_)
        return Write(Now_Ms, Attempt::When_Due);
    // Seen within a second, events or not, and before pruning writes anything.
    if (Db_ != nullptr && Place_.Look(Db_) != History_Place::Change::None)
        return Write(Now_Ms, Attempt::Now);
    Outcome Done;
    if (!Held_.empty() || Now_Ms - Last_Write_Ms_ >= Heartbeat_Ms)
        Done = Write(Now_Ms, Attempt::Now);
    if (!Failing_)
        Prune_Step(Now_Ms);
    return Done;
}

void History_Store::Prune_Step(std::int64_t Now_Ms) {
    if (Keep_Days_ <= 0 || Db_ == nullptr)
        return;
    if (!Prune_Before_Ms_) {
        if (Last_Prune_Ms_ != 0 && Now_Ms - Last_Prune_Ms_ < Day_Ms)
            return;
        Last_Prune_Ms_ = Now_Ms;
        const std::int64_t Before = Now_Ms - std::int64_t{Keep_Days_} * Day_Ms;
        // Mostly there is nothing that old: one look at the index, and no write.
        try {
            Statement Oldest(Db_, "SELECT min(utc_ms) < ?1 OR EXISTS (SELECT 1 FROM watches "
                                  "WHERE seen_utc_ms < ?1 AND id != ?2) FROM events");
            if (!Oldest.Bind(1, Before).Bind(2, Watch_Id_).Step() || Oldest.Integer(0) == 0)
                return;
        } catch (const Error&) {
            return;
        }
        Prune_Before_Ms_ = Before;
    }
    // Small transactions within a small budget: a read of the watch never waits on pruning,
    // and another writer waits at most one chunk.
    const auto Start = std::chrono::steady_clock::now();
    try {
        Statement Events(Db_, "DELETE FROM events WHERE id IN (SELECT id FROM events "
                              "WHERE utc_ms < ?1 ORDER BY utc_ms LIMIT ?2)");
        while (std::chrono::steady_clock::now() - Start < Prune_Budget) {
            Events.Bind(1, *Prune_Before_Ms_).Bind(2, std::int64_t{Prune_Chunk}).Step();
            Events.Reset();
            if (sqlite3_changes(Db_) < Prune_Chunk) {
                Statement Watches(Db_, "DELETE FROM watches WHERE seen_utc_ms < ?1 AND id != ?2 "
                                       "AND NOT EXISTS (SELECT 1 FROM events "
                                       "WHERE events.watch = watches.id)");
                Watches.Bind(1, *Prune_Before_Ms_).Bind(2, Watch_Id_).Step();
                Prune_Before_Ms_.reset();
                return;
            }
        }
    } catch (const Error&) {
        // Pruning waits for the next tick; a lasting fault shows in the writes.
    }
}
