#include "History_Sqlite.h"

#include "History_Access.h"
#include "Regular_File.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace History_Sqlite {

const char* const Schema_Sql = R"sql(
CREATE TABLE watches (
    id             INTEGER PRIMARY KEY,
    started_utc_ms INTEGER NOT NULL,
    seen_utc_ms    INTEGER NOT NULL,
    stopped_utc_ms INTEGER
);
CREATE TABLE events (
    id         INTEGER PRIMARY KEY,
    utc_ms     INTEGER NOT NULL,
    offset_s   INTEGER NOT NULL,
    controller TEXT NOT NULL,
    kind       TEXT NOT NULL
               CHECK (kind IN ('raised', 'cleared', 'unreachable', 'reachable')),
    flag       TEXT CHECK ((flag IS NULL) = (kind IN ('unreachable', 'reachable'))),
    text       TEXT NOT NULL DEFAULT '',
    watch      INTEGER NOT NULL REFERENCES watches (id)
);
CREATE INDEX events_by_time ON events (utc_ms, watch, controller, kind, flag);
CREATE INDEX events_by_flag ON events (flag, utc_ms);
CREATE INDEX events_by_watch ON events (watch, controller, flag, utc_ms);
PRAGMA application_id = 1095519560;
PRAGMA user_version = 1;
)sql";
static_assert(Application_Id == 1095519560);

std::string Reason(sqlite3* Db, int Code) {
    const int System = Db != nullptr ? sqlite3_system_errno(Db) : 0;
    const std::string Because = System != 0 ? std::string(" (") + std::strerror(System) + ")" : "";
    switch (Code & 0xFF) {
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_READONLY:
        return "the file or its folder is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program kept it locked for more than " + std::to_string(Busy_Timeout_Ms) +
               " ms";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "permission denied" + Because;
    case SQLITE_CANTOPEN:
        return "the file cannot be opened" + Because;
    case SQLITE_IOERR:
        return "input/output error" + Because;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "a corrupt database";
    default:
        return Db != nullptr ? sqlite3_errmsg(Db) : sqlite3_errstr(Code);
    }
}

void Fail(sqlite3* Db, int Code) {
    const int Primary = Code & 0xFF;
    throw Error(Reason(Db, Code),
                Primary == SQLITE_CORRUPT || Primary == SQLITE_NOTADB ? Error::Fault::Corrupt
                : Primary == SQLITE_BUSY || Primary == SQLITE_LOCKED  ? Error::Fault::Busy
                                                                      : Error::Fault::Other);
}

File_Check Check_File(const std::string& Path) {
    Regular_File File;
    const Regular_File::Kind Kind = File.Open(Path);
    if (Kind == Regular_File::Kind::Missing)
        return {File_Check::Kind::Missing, {}};
    if (Kind == Regular_File::Kind::Denied)
        return {File_Check::Kind::Denied, Read_Denied(Path).value_or("permission denied")};
    if (Kind == Regular_File::Kind::Broken_Link) {
        std::error_code Unread;
        const std::u8string Target =
            std::filesystem::read_symlink(std::u8string(Path.begin(), Path.end()), Unread)
                .u8string();
        return {File_Check::Kind::Broken_Link,
                Unread ? "it is a link that leads to no file"
                       : "it is a link to " + std::string(Target.begin(), Target.end()) +
                             ", which leads to no file"};
    }
    if (Kind != Regular_File::Kind::Regular)
        return {File_Check::Kind::Foreign, std::string(Kind_Name(Kind)) + ", not an alarm history"};
    std::array<unsigned char, 100> Header{};
    const std::ptrdiff_t Read =
        File.Read_Up_To(reinterpret_cast<char*>(Header.data()), Header.size());
    if (Read < 0)
        return {File_Check::Kind::Unreadable, "cannot read the file (" + File.Reason() + ")"};
    const auto Got = static_cast<std::size_t>(Read);
    static constexpr char Magic[] = "SQLite format 3";
    if (Got < Header.size() || std::memcmp(Header.data(), Magic, sizeof Magic) != 0)
        return {File_Check::Kind::Foreign, "not an SQLite database, so not an alarm history"};
    const auto Big_Endian = [&](std::size_t At) {
        return static_cast<std::int32_t>(std::uint32_t{Header[At]} << 24 |
                                         std::uint32_t{Header[At + 1]} << 16 |
                                         std::uint32_t{Header[At + 2]} << 8 | Header[At + 3]);
    };
    if (Big_Endian(68) != Application_Id)
        return {File_Check::Kind::Foreign, "an SQLite database of another program"};
    if (Big_Endian(60) > Schema_Version)
        return {File_Check::Kind::Foreign,
                "an alarm history of a newer release (schema " + std::to_string(Big_Endian(60)) +
                    "; this release knows schema " + std::to_string(Schema_Version) + ")"};
    return {File_Check::Kind::Ours, {}};
}

sqlite3* Open(const std::string& Path, int Flags) {
    sqlite3* Db = nullptr;
    const int Code = sqlite3_open_v2(Path.c_str(), &Db, Flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (Code != SQLITE_OK) {
        std::string Why = Reason(Db, Code);
        sqlite3_close_v2(Db);
        throw Error(Why);
    }
    sqlite3_busy_timeout(Db, Busy_Timeout_Ms);
    return Db;
}

void Execute(sqlite3* Db, const char* Sql) {
    const int Code = sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr);
    if (Code != SQLITE_OK)
        Fail(Db, Code);
}

void Check_Schema(sqlite3* Db) {
    Statement Id(Db, "PRAGMA application_id");
    if (!Id.Step() || Id.Integer(0) != Application_Id)
        throw Error("an SQLite database of another program", Error::Fault::Foreign);
    Statement Version(Db, "PRAGMA user_version");
    const std::int64_t Found = Version.Step() ? Version.Integer(0) : 0;
    if (Found > Schema_Version)
        throw Error("an alarm history of a newer release (schema " + std::to_string(Found) +
                        "; this release knows schema " + std::to_string(Schema_Version) + ")",
                    Error::Fault::Foreign);
    // A watch sets the schema's version with its tables and our id, in one transaction: a file
    // with the id and no version was not made by a watch, whatever tables it holds.
    if (Found <= 0)
        throw Error("an SQLite database with this program's id but no schema version "
                    "(user_version " +
                        std::to_string(Found) + "; a watch writes " +
                        std::to_string(Schema_Version) + "), so not made by a watch",
                    Error::Fault::Foreign);
    Statement Tables(Db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                         "name IN ('events', 'watches')");
    if (Found < Schema_Version || !Tables.Step() || Tables.Integer(0) != 2)
        throw Error("a damaged alarm history (its tables are missing)", Error::Fault::Corrupt);
}

Statement::Statement(sqlite3* Db, const char* Sql) : Db_(Db) {
    const int Code =
        sqlite3_prepare_v3(Db, Sql, -1, SQLITE_PREPARE_PERSISTENT, &Statement_, nullptr);
    if (Code != SQLITE_OK)
        Fail(Db, Code);
}

Statement::~Statement() { sqlite3_finalize(Statement_); }

Statement::Statement(Statement&& Other) noexcept
    : Db_(std::exchange(Other.Db_, nullptr)), Statement_(std::exchange(Other.Statement_, nullptr)) {
}

Statement& Statement::operator=(Statement&& Other) noexcept {
    std::swap(Db_, Other.Db_);
    std::swap(Statement_, Other.Statement_);
    return *this;
}

Statement& Statement::Bind(int Index, std::int64_t Value) {
    sqlite3_bind_int64(Statement_, Index, Value);
    return *this;
}

Statement& Statement::Bind(int Index, const std::string& Text) {
    sqlite3_bind_text(Statement_, Index, Text.data(), static_cast<int>(Text.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::Bind_Null(int Index) {
    sqlite3_bind_null(Statement_, Index);
    return *this;
}

bool Statement::Step() {
    const int Code = sqlite3_step(Statement_);
    if (Code == SQLITE_ROW)
        return true;
    if (Code == SQLITE_DONE)
        return false;
    sqlite3_reset(Statement_);
    Fail(Db_, Code);
}

void Statement::Reset() {
    sqlite3_reset(Statement_);
    sqlite3_clear_bindings(Statement_);
}

std::int64_t Statement::Integer(int Column) const {
    return sqlite3_column_int64(Statement_, Column);
}

std::string Statement::Text(int Column) const { return Raw_Text(Column); }

const char* Statement::Raw_Text(int Column) const {
    const unsigned char* Text = sqlite3_column_text(Statement_, Column);
    return Text != nullptr ? reinterpret_cast<const char*>(Text) : "";
}

bool Statement::Is_Null(int Column) const {
    return sqlite3_column_type(Statement_, Column) == SQLITE_NULL;
}

} // namespace History_Sqlite
