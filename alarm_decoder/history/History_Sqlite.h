#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// What the store and the query share: the file's identity, its schema, and a thin hold on
// SQLite's C API. Not for use outside the history library.
namespace History_Sqlite {

// "ALMH" in the file's header: tells our database from any other SQLite file.
constexpr std::int32_t Application_Id = 0x414C4D48;
constexpr int Schema_Version = 1;
// How long a connection waits for another's lock unless it sets its own (the store does).
constexpr int Busy_Timeout_Ms = 1000;

// A failure of SQLite or of the file, in words for a technician. Foreign: the file is not
// ours to write (another program's, or of a newer release); Corrupt: ours, but damaged;
// Busy: another connection held the lock past the busy timeout.
struct Error : std::runtime_error {
    enum class Fault { Other, Foreign, Corrupt, Busy };
    explicit Error(const std::string& What, Fault Why = Fault::Other)
        : std::runtime_error(What), Why(Why) {}
    Fault Why;
};

// The reason SQLite gives for Code on Db, in plain words.
std::string Reason(sqlite3* Db, int Code);
[[noreturn]] void Fail(sqlite3* Db, int Code);

// What is at a path, told from its first 100 bytes without opening it as a database.
// Broken_Link: a symbolic link to no file, which is never made through it.
struct File_Check {
    enum class Kind { Missing, Ours, Foreign, Denied, Unreadable, Broken_Link };
    Kind What = Kind::Missing;
    std::string Reason; // for all but Missing and Ours
};
File_Check Check_File(const std::string& Path);

// The tables and indexes of schema 1, and the pragmas that name the file as ours.
extern const char* const Schema_Sql;

// Opens Path with Flags (SQLITE_OPEN_*), waiting up to Busy_Timeout_Ms for a lock; throws.
sqlite3* Open(const std::string& Path, int Flags);
// Throws Error (Foreign) unless Db holds our schema in a version this release knows.
void Check_Schema(sqlite3* Db);
void Execute(sqlite3* Db, const char* Sql);

// One prepared statement, reset for each use.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* Db, const char* Sql);
    ~Statement();
    Statement(Statement&& Other) noexcept;
    Statement& operator=(Statement&& Other) noexcept;

    Statement& Bind(int Index, std::int64_t Value);
    Statement& Bind(int Index, const std::string& Text);
    Statement& Bind_Null(int Index);
    // True while there is a row; throws on an error.
    bool Step();
    // Clears the bindings' results for the next use.
    void Reset();

    std::int64_t Integer(int Column) const;
    std::string Text(int Column) const;
    // The text without a copy, valid until the next Step: "" for NULL.
    const char* Raw_Text(int Column) const;
    bool Is_Null(int Column) const;

private:
    sqlite3* Db_ = nullptr;
    sqlite3_stmt* Statement_ = nullptr;
};

} // namespace History_Sqlite
