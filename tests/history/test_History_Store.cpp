#include "History_Fixture.h"
#include "History_Stamp.h"
#include "Temp_Dir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {
std::string Scalar(const std::string& Path, const std::string& Sql) {
    sqlite3* Db = nullptr;
    sqlite3_open_v2(Path.c_str(), &Db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* Row = nullptr;
    sqlite3_prepare_v2(Db, Sql.c_str(), -1, &Row, nullptr);
    std::string Value = "(none)";
    if (sqlite3_step(Row) == SQLITE_ROW)
        Value = reinterpret_cast<const char*>(sqlite3_column_text(Row, 0));
    sqlite3_finalize(Row);
    sqlite3_close(Db);
    return Value;
}

std::string Pragma(const std::string& Path, const char* Name) {
    return Scalar(Path, std::string("PRAGMA ") + Name);
}

void Sql(const std::string& Path, const std::string& Text) {
    sqlite3* Db = nullptr;
    ASSERT_EQ(sqlite3_open(Path.c_str(), &Db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(Db, Text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(Db);
    sqlite3_close(Db);
}

bool Exists(const std::string& Path) { return std::filesystem::exists(Path); }

// Another writer holding the file's write lock, as a second watch does while it writes.
class Lock {
public:
    explicit Lock(const std::string& Path) {
        EXPECT_EQ(sqlite3_open(Path.c_str(), &Db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(Db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(Db_);
    }
    ~Lock() { Release(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void Release() {
        if (Db_ != nullptr) {
            EXPECT_EQ(sqlite3_exec(Db_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(Db_);
        Db_ = nullptr;
    }

private:
    sqlite3* Db_ = nullptr;
};
} // namespace

TEST(History_Store, WritesWhatIsReadBackAndNamesItself) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "deep" / "er" / "history.sqlite").string();
    {
        History_Store Store(Path, 400);
        ASSERT_TRUE(Store.Watch_Started(T0).Written);
        Write(Store,
              {Flag_Event(T0 + 5, 1, true), Flag_Event(T0 + 5, 3, true, "Door \"A\" open, é")});
        Write(Store, {Link_Event(T0 + 2 * S, false, "no answer within 1000 ms")});
        Write(Store, {Link_Event(T0 + 3 * S, true), Flag_Event(T0 + 3 * S, 3, false, "Door")});
        ASSERT_TRUE(Store.Watch_Stopped(T0 + 4 * S).Written);
    }
    EXPECT_EQ(Pragma(Path, "application_id"), std::to_string(0x414C4D48));
    EXPECT_EQ(Pragma(Path, "user_version"), "1");
    EXPECT_EQ(Pragma(Path, "journal_mode"), "wal");
    EXPECT_EQ(Pragma(Path, "integrity_check"), "ok");
    // No file of the making is left beside it.
    for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path() / "deep" / "er"))
        EXPECT_EQ(Entry.path().filename().string().find(".new-"), std::string::npos)
            << Entry.path();

    History_Query Query = Open_Query(Path);
    const std::vector<History_Event> All = Query.Events({}, 100);
    ASSERT_EQ(All.size(), 5u);
    std::vector<History_Event> Expected = {
        Flag_Event(T0 + 5, 1, true), Flag_Event(T0 + 5, 3, true, "Door \"A\" open, é"),
        Link_Event(T0 + 2 * S, false, "no answer within 1000 ms"), Link_Event(T0 + 3 * S, true),
        Flag_Event(T0 + 3 * S, 3, false, "Door")};
    for (std::size_t I = 0; I < All.size(); ++I) {
        Expected[I].Id = All[I].Id;
        EXPECT_EQ(All[I], Expected[I]) << I;
    }
    EXPECT_EQ(Query.Count({}), 5);
    EXPECT_EQ(Query.Count({T0 + 5, T0 + 3 * S}), 3);

    // Pages in either direction, each after the last one given.
    for (const bool Newest_First : {false, true}) {
        std::vector<std::int64_t> Ids;
        std::int64_t After = 0;
        for (;;) {
            const auto Page = Query.Events({}, 2, After, Newest_First);
            if (Page.empty())
                break;
            EXPECT_LE(Page.size(), 2u);
            for (const History_Event& Event : Page)
                Ids.push_back(Event.Id);
            After = Page.back().Id;
        }
        std::vector<std::int64_t> Want;
        for (const History_Event& Event : All)
            Want.push_back(Event.Id);
        if (Newest_First)
            std::reverse(Want.begin(), Want.end());
        EXPECT_EQ(Ids, Want) << Newest_First;
    }
    const auto Late = Query.Events({T0 + 2 * S, std::nullopt}, 10, 0, true);
    ASSERT_EQ(Late.size(), 3u);
    EXPECT_EQ(Late.front().Utc_Ms, T0 + 3 * S);
}

TEST(History_Store, FilesThatAreNotOursAreNeverTouched) {
    Temp_Dir Dir;
    const std::string Foreign_Db = (Dir.Path() / "other.sqlite").string();
    Sql(Foreign_Db, "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    const std::string Newer = (Dir.Path() / "newer.sqlite").string();
    {
        History_Store Store(Newer, 400);
        ASSERT_TRUE(Store.Watch_Started(T0).Written);
    }
    Sql(Newer, "PRAGMA user_version = 2");
    // Our id and tables, but not the version a watch writes with them.
    const std::string Unversioned = (Dir.Path() / "unversioned.sqlite").string();
    {
        History_Store Store(Unversioned, 400);
        ASSERT_TRUE(Store.Watch_Started(T0).Written);
    }
    Sql(Unversioned, "PRAGMA user_version = 0");
    // Our header, then pages of noise.
    const std::string Corrupt = (Dir.Path() / "corrupt.sqlite").string();
    {
        History_Store Store(Corrupt, 400);
        ASSERT_TRUE(Store.Watch_Started(T0).Written);
    }
    std::string Bytes = File_Bytes(Corrupt);
    for (std::size_t At = 100; At < Bytes.size(); ++At)
        Bytes[At] = static_cast<char>(At * 7 + 3);
    Dir.Write("corrupt.sqlite", Bytes);
    std::filesystem::create_directory(Dir.Path() / "folder.sqlite");

    const struct {
        std::string Path;
        std::string Reason;
    } Cases[] = {
        {Dir.Write("notes.txt", "Shift notes: E003 again\n"), "not an SQLite database"},
        {Dir.Write("empty.sqlite", ""), "not an SQLite database"},
        {Foreign_Db, "an SQLite database of another program"},
        {Newer, "a newer release (schema 2"},
        {Unversioned, "no schema version (user_version 0; a watch writes 1), so not made by a "
                      "watch"},
        {Corrupt, "corrupt"},
        {(Dir.Path() / "folder.sqlite").string(), "a folder"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        const std::string Before = File_Bytes(Case.Path);
        {
            History_Store Store(Case.Path, 400);
            const auto Started = Store.Watch_Started(T0);
            EXPECT_FALSE(Started.Written);
            ASSERT_TRUE(Started.Warning);
            EXPECT_NE(Started.Warning->find(Case.Path + ": cannot write the alarm history: "),
                      std::string::npos)
                << *Started.Warning;
            EXPECT_NE(Started.Warning->find(Case.Reason), std::string::npos) << *Started.Warning;
            // Once only, however often it is tried.
            const auto Next = Store.Append(std::vector{Flag_Event(T0 + S, 1, true)}, T0 + 60 * S);
            EXPECT_FALSE(Next.Written);
            EXPECT_FALSE(Next.Warning);
            EXPECT_FALSE(Store.Tick(T0 + 120 * S).Warning);
            EXPECT_EQ(Store.Held(), 1u);
        }
        EXPECT_EQ(File_Bytes(Case.Path), Before);
        EXPECT_FALSE(Exists(Case.Path + "-wal"));
        EXPECT_FALSE(Exists(Case.Path + "-journal"));

        std::string Error;
        EXPECT_FALSE(History_Query::Open(Case.Path, Error));
        EXPECT_EQ(Error.rfind(Case.Path + ": ", 0), 0u) << Error;
        EXPECT_NE(Error.find(Case.Reason), std::string::npos) << Error;
        EXPECT_EQ(File_Bytes(Case.Path), Before);
    }
    std::string Error;
    EXPECT_FALSE(History_Query::Open((Dir.Path() / "none.sqlite").string(), Error));
    EXPECT_EQ(Error,
              (Dir.Path() / "none.sqlite").string() + ": no alarm history there (no such file)");
    EXPECT_FALSE(Exists((Dir.Path() / "none.sqlite").string()));
}

TEST(History_Store, WarnsOnceHoldsAndWritesAgainWhenItCan) {
    Temp_Dir Dir;
    // A file where the history's folder should be: the folder cannot be made until it goes.
    const std::string Blocker = Dir.Write("site", "not a folder");
    const std::string Path = Blocker + "/history.sqlite";
    History_Store Store(Path, 400, 2 * S);
    auto Done = Store.Watch_Started(T0);
    ASSERT_TRUE(Done.Warning);
    EXPECT_EQ(Done.Warning->rfind(Path + ": cannot write the alarm history: the folder " + Blocker +
                                      " cannot be made (",
                                  0),
              0u)
        << *Done.Warning;
    EXPECT_NE(Done.Warning->find("the watch goes on"), std::string::npos);

    // Held meanwhile, and not tried at every read: the next try is a second later.
    Done = Store.Append(std::vector{Flag_Event(T0 + 100, 1, true)}, T0 + 100);
    EXPECT_FALSE(Done.Written || Done.Warning);
    std::filesystem::remove(Blocker);
    Done = Store.Append(std::vector{Flag_Event(T0 + 200, 2, true)}, T0 + 200);
    EXPECT_FALSE(Done.Written || Done.Warning);
    EXPECT_EQ(Store.Held(), 2u);
    EXPECT_FALSE(Exists(Path));
    Done = Store.Tick(T0 + 1200);
    EXPECT_TRUE(Done.Written);
    EXPECT_FALSE(Done.Warning);
    EXPECT_EQ(Store.Held(), 0u);
    EXPECT_EQ(Open_Query(Path).Count({}), 2);

    // Failing again is told again: another writer holds the file locked past the fault time.
    Lock Other(Path);
    Done = Store.Append(std::vector{Flag_Event(T0 + 2 * S, 1, false)}, T0 + 2 * S);
    EXPECT_FALSE(Done.Written || Done.Warning);
    Done = Store.Tick(T0 + 4 * S);
    EXPECT_FALSE(Done.Written);
    ASSERT_TRUE(Done.Warning);
    EXPECT_EQ(*Done.Warning, Path + ": cannot write the alarm history: another program has kept "
                                    "it locked for 2 s; the watch goes on, and writing is tried "
                                    "again later");
    Other.Release();
    EXPECT_TRUE(Store.Tick(T0 + 5 * S).Written);
    EXPECT_EQ(Open_Query(Path).Count({}), 3);
}

TEST(History_Store, WaitingForAnotherWriterIsNoFaultUntilItLasts) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite").string();
    History_Store Store(Path, 400, 10 * S);
    ASSERT_TRUE(Store.Watch_Started(T0).Written);
    {
        // Locked for just under the fault time: held without a word, each try holding the
        // caller's loop only briefly.
        Lock Other(Path);
        const auto Before = std::chrono::steady_clock::now();
        auto Done = Store.Append(std::vector{Flag_Event(T0 + S, 1, true)}, T0 + S);
        EXPECT_LT(std::chrono::steady_clock::now() - Before,
                  std::chrono::milliseconds(History_Store::Last_Wait_Ms));
        EXPECT_FALSE(Done.Written || Done.Warning);
        EXPECT_TRUE(Store.Failing());
        Done = Store.Append(std::vector{Flag_Event(T0 + S + 500, 2, true)}, T0 + S + 500);
        EXPECT_FALSE(Done.Written || Done.Warning);
        for (const std::int64_t At : {T0 + 2 * S, T0 + 6 * S, T0 + 11 * S - 1}) {
            Done = Store.Tick(At);
            EXPECT_FALSE(Done.Written || Done.Warning) << At - T0;
        }
        EXPECT_EQ(Store.Held(), 2u);
        EXPECT_EQ(Open_Query(Path).Count({}), 0);
        Other.Release();
        Done = Store.Tick(T0 + 12 * S);
        EXPECT_TRUE(Done.Written);
        EXPECT_FALSE(Done.Warning);
        EXPECT_EQ(Open_Query(Path).Count({}), 2);
    }
    {
        // The last write waits longer than a try: a lock that passes meanwhile loses nothing.
        Lock Other(Path);
        EXPECT_FALSE(
            Store.Append(std::vector{Flag_Event(T0 + 20 * S, 1, false)}, T0 + 20 * S).Written);
        std::thread Releasing([&Other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(4 * History_Store::Try_Wait_Ms));
            Other.Release();
        });
        const auto Done = Store.Watch_Stopped(T0 + 21 * S);
        Releasing.join();
        EXPECT_TRUE(Done.Written);
        EXPECT_FALSE(Done.Warning);
        EXPECT_EQ(Store.Held(), 0u);
        EXPECT_EQ(Scalar(Path, "SELECT count(*) FROM events"), "3");
        EXPECT_EQ(Scalar(Path, "SELECT stopped_utc_ms - started_utc_ms FROM watches"),
                  std::to_string(21 * S));
    }
    {
        // Still locked then, it is said at once, and what is held is not lost unsaid.
        History_Store Next(Path, 400, 10 * S);
        ASSERT_TRUE(Next.Watch_Started(T0 + 30 * S).Written);
        Lock Other(Path);
        EXPECT_FALSE(
            Next.Append(std::vector{Flag_Event(T0 + 30 * S, 1, true)}, T0 + 30 * S).Written);
        const auto Done = Next.Watch_Stopped(T0 + 31 * S);
        EXPECT_FALSE(Done.Written);
        ASSERT_TRUE(Done.Warning);
        EXPECT_EQ(*Done.Warning, Path + ": cannot write the alarm history: another program kept "
                                        "it locked for more than 5 s as the watch ended");
        EXPECT_EQ(Next.Held(), 1u);
    }
}

TEST(History_Store, HoldsABoundedNumberAndSaysHowManyWereLost) {
    Temp_Dir Dir;
    const std::string Blocker = Dir.Write("site", "not a folder");
    const std::string Path = Blocker + "/history.sqlite";
    History_Store Store(Path, 400);
    ASSERT_TRUE(Store.Watch_Started(T0).Warning);
    std::vector<History_Event> Read;
    for (std::size_t I = 0; I < History_Store::Max_Held + 5; ++I)
        Read.push_back(Flag_Event(T0 + static_cast<std::int64_t>(I), 1, I % 2 == 0));
    EXPECT_FALSE(Store.Append(Read, T0 + 100).Written);
    EXPECT_EQ(Store.Held(), History_Store::Max_Held);
    std::filesystem::remove(Blocker);
    const auto Done = Store.Tick(T0 + 60 * S);
    EXPECT_TRUE(Done.Written);
    ASSERT_TRUE(Done.Warning);
    EXPECT_EQ(*Done.Warning,
              Path + ": 5 events were lost while the alarm history could not be written");
    History_Query Query = Open_Query(Path);
    // The oldest went.
    EXPECT_EQ(Query.Events({}, 1).at(0).Utc_Ms, T0 + 5);
    EXPECT_EQ(Query.Count({}), static_cast<std::int64_t>(History_Store::Max_Held));
}

TEST(History_Store, TwoWatchesOnOneFileKeepEveryEvent) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite").string();
    History_Store First(Path, 400);
    History_Store Second(Path, 400);
    ASSERT_TRUE(First.Watch_Started(T0).Written);
    ASSERT_TRUE(Second.Watch_Started(T0).Written);
    History_Query Query = Open_Query(Path);
    const std::int64_t Version = Query.Data_Version();
    for (int I = 0; I < 200; ++I) {
        Write(First, {Flag_Event(T0 + I * 10, 1 + I % 64, I % 3 == 0)});
        Write(Second, {Flag_Event(T0 + I * 10 + 5, 1 + I % 64, I % 3 != 0)});
    }
    EXPECT_EQ(Query.Count({}), 400);
    EXPECT_GT(Query.Data_Version(), Version);
}

TEST(History_Store, PrunesOldEventsInStepsOnceADay) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite").string();
    const std::int64_t Day = 24 * 60 * Min;
    {
        History_Store Old(Path, 0);
        ASSERT_TRUE(Old.Watch_Started(T0 - 30 * Day).Written);
        std::vector<History_Event> Many;
        for (int I = 0; I < 5000; ++I)
            Many.push_back(Flag_Event(T0 - 30 * Day + I, 1, I % 2 == 0));
        Write(Old, Many);
        ASSERT_TRUE(Old.Watch_Stopped(T0 - 29 * Day).Written);
    }
    History_Store Store(Path, 10);
    ASSERT_TRUE(Store.Watch_Started(T0).Written);
    Write(Store, {Flag_Event(T0 + S, 2, true)});
    // The pass ends with the watches that have no events left.
    for (int Tick = 0; Tick < 1000 && Scalar(Path, "SELECT count(*) FROM watches") != "1"; ++Tick)
        Store.Tick(T0 + 2 * S + Tick);
    EXPECT_EQ(Scalar(Path, "SELECT count(*) FROM watches"), "1");
    History_Query Query = Open_Query(Path);
    EXPECT_EQ(Query.Count({}), 1);
    EXPECT_EQ(Pragma(Path, "integrity_check"), "ok");
    // A day later at the earliest, then again.
    Write(Store, {Flag_Event(T0 + 3 * S - 11 * Day, 3, true)});
    Store.Tick(T0 + 12 * 60 * Min);
    EXPECT_EQ(Query.Count({}), 2);
    Store.Tick(T0 + Day + 3 * S);
    EXPECT_EQ(Query.Count({}), 1);
}

TEST(History_Store, AFileReplacedUnderTheWatchIsLetGoAndNeverWrittenInto) {
    ASSERT_TRUE(Place_Looked_At());
    Temp_Dir Dir;
    // Another site's history, with rows of its own, and as it is closed: -wal emptied.
    const std::string Other = (Dir.Path() / "other.sqlite").string();
    {
        History_Store Store(Other, 400);
        ASSERT_TRUE(Store.Watch_Started(T0 - Min).Written);
        Write(Store, {Flag_Event(T0 - Min, 9, true), Flag_Event(T0 - Min, 10, true)});
    }
    const std::string Others_Bytes = File_Bytes(Other);
    const auto Overwrite_Start = [](const std::string& Path) {
        std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
        File.write(std::string(100, '\0').data(), 100);
    };
    const struct {
        const char* Name;
        std::function<void(const std::string&)> Change;
        std::string Words;
        bool Others_File; // what is at the path is the other history, byte for byte
    } Cases[] = {
        {"cp",
         [&](const std::string& Path) {
             std::filesystem::copy_file(Other, Path,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "it was replaced by another file", true},
        {"mv",
         [&](const std::string& Path) {
             std::filesystem::rename(Dir.Write("incoming.sqlite", Others_Bytes), Path);
         },
         "it was replaced by another file", true},
        {"truncate", [](const std::string& Path) { std::filesystem::resize_file(Path, 0); },
         "it was truncated", false},
        {"zeroed header", Overwrite_Start, "its header was overwritten", false},
        {"rm", [](const std::string& Path) { std::filesystem::remove(Path); }, "it was removed",
         false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::string Path = (Dir.Path() / (std::string(Case.Name) + ".sqlite")).string();
        // Made by an earlier watch: the file's time is not that of the copy made over it.
        History_Store(Path, 400).Watch_Started(T0 - 2 * Min);
        std::filesystem::last_write_time(Path, std::filesystem::last_write_time(Path) -
                                                   std::chrono::hours(1));

        History_Store Store(Path, 400);
        ASSERT_TRUE(Store.Watch_Started(T0).Written);
        Write(Store, {Flag_Event(T0 + S, 1, true)});
        // Another program's checkpoint writes the file too, and is no replacement.
        Sql(Path, "PRAGMA wal_checkpoint(TRUNCATE)");
        Write(Store, {Flag_Event(T0 + 2 * S, 2, true)});

        // Windows keeps a file SQLite has open from being moved, removed or copied over.
        try {
            Case.Change(Path);
        } catch (const std::filesystem::filesystem_error& Refused) {
            SCOPED_TRACE(Refused.what());
            Write(Store, {Flag_Event(T0 + 3 * S, 3, true)});
            EXPECT_EQ(Open_Query(Path).Count({}), 3);
            EXPECT_EQ(Pragma(Path, "integrity_check"), "ok");
            continue;
        }
        auto Done = Store.Append(std::vector{Flag_Event(T0 + 3 * S, 3, true)}, T0 + 3 * S);
        EXPECT_FALSE(Done.Written);
        ASSERT_TRUE(Done.Warning);
        EXPECT_EQ(*Done.Warning, Path + ": cannot write the alarm history: " + Case.Words +
                                     (Case.Words == "its header was overwritten"
                                          ? ", so it is no alarm history now"
                                          : "") +
                                     "; the watch writes no more to that file, holds its "
                                     "events, and makes a new history once nothing is at the "
                                     "path");
        // Nothing of the old -wal is left beside it for the next program to play into it.
        EXPECT_FALSE(Exists(Path + "-wal"));
        EXPECT_FALSE(Exists(Path + "-shm"));
        // Held while another file is there; once the path is free, a new history holds what
        // was held and what follows.
        if (Case.Words == "it was removed") {
            EXPECT_TRUE(Store.Tick(T0 + 5 * S).Written);
        } else {
            const std::string After_Change = File_Bytes(Path);
            Done = Store.Tick(T0 + 5 * S);
            EXPECT_FALSE(Done.Written || Done.Warning);
            EXPECT_EQ(Store.Held(), 1u);
            if (Case.Others_File) {
                EXPECT_EQ(File_Bytes(Path), Others_Bytes);
                EXPECT_EQ(Pragma(Path, "integrity_check"), "ok");
                EXPECT_EQ(Open_Query(Path).Count({}), 2);
            }
            EXPECT_EQ(File_Bytes(Path), After_Change);
            std::filesystem::remove(Path);
            EXPECT_TRUE(Store.Tick(T0 + 20 * S).Written);
        }
        Write(Store, {Flag_Event(T0 + 21 * S, 4, true)});
        EXPECT_EQ(Open_Query(Path).Count({}), 2);
        EXPECT_EQ(Scalar(Path, "SELECT group_concat(flag) FROM events ORDER BY id"), "E003,E004");
    }
}
