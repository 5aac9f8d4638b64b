#include "History_Place.h"

#include "History_Sqlite.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
std::int32_t Big_Endian(const unsigned char* At) {
    return static_cast<std::int32_t>(std::uint32_t{At[0]} << 24 | std::uint32_t{At[1]} << 16 |
                                     std::uint32_t{At[2]} << 8 | At[3]);
}
} // namespace

const char* History_Place::Words(Change What) {
    switch (What) {
    case Change::Removed:
        return "it was removed";
    case Change::Replaced:
    case Change::Rewritten:
        return "it was replaced by another file";
    case Change::Truncated:
        return "it was truncated";
    case Change::Overwritten:
        return "its header was overwritten, so it is no alarm history now";
    case Change::None:
        break;
    }
    return "";
}

// In WAL mode only a checkpoint writes the database file, and every checkpoint marks the
// -shm before it writes (nBackfillAttempted), after it (nBackfill), and when the log starts
// again (the salts): see SQLite's "WAL-index format". A file written while none of these moved
// was written by another program. The bytes are compared, never interpreted.
History_Place::Checkpoint_Mark History_Place::Checkpoints(sqlite3* Db) {
    Checkpoint_Mark Mark{};
    sqlite3_file* File = nullptr;
    volatile void* Region = nullptr;
    // Region 0 is mapped while the connection is in WAL mode; never made here (no extend).
    if (sqlite3_file_control(Db, "main", SQLITE_FCNTL_FILE_POINTER, &File) != SQLITE_OK ||
        File == nullptr || File->pMethods == nullptr || File->pMethods->iVersion < 2 ||
        File->pMethods->xShmMap(File, 0, 32768, 0, &Region) != SQLITE_OK || Region == nullptr)
        return Mark;
    const volatile unsigned char* Index = static_cast<const volatile unsigned char*>(Region);
    for (std::size_t At = 0; At < 8; ++At)
        Mark[At] = Index[32 + At]; // aSalt
    for (std::size_t At = 0; At < 4; ++At) {
        Mark[8 + At] = Index[96 + At];   // nBackfill
        Mark[12 + At] = Index[128 + At]; // nBackfillAttempted
    }
    return Mark;
}

void History_Place::Opened(sqlite3* Db) {
    if (!Place_Looked_At())
        return;
    Wal_ = Stamp_File(Path_ + "-wal");
    Shm_ = Stamp_File(Path_ + "-shm");
    Checkpoints_ = Checkpoints(Db);
    File_ = Stamp_File(Path_);
}

void History_Place::Written(sqlite3* Db) {
    // The mark first: a checkpoint after it shows as a file changed at the next look.
    const Checkpoint_Mark Mark = Checkpoints(Db);
    const File_Stamp Now = Stamp_File(Path_);
    if (!Now.Same_File(File_))
        return;
    // Written during the write with no checkpoint to account for it: kept for the next look.
    if (Now != File_ && Mark == Checkpoints_)
        return;
    Checkpoints_ = Mark;
    File_ = Now;
}

History_Place::Change History_Place::Look(sqlite3* Db) const {
    if (!File_.Present)
        return Change::None;
    const File_Stamp Now = Stamp_File(Path_);
    if (!Now.Present)
        return Change::Removed;
    if (!Now.Same_File(File_))
        return Change::Replaced;
    std::array<unsigned char, 100> Header{};
    if (Now.Size < std::int64_t{Header.size()})
        return Change::Truncated;
    sqlite3_file* File = nullptr;
    // Unreadable for a moment is SQLite's to report, through the write that follows.
    if (sqlite3_file_control(Db, "main", SQLITE_FCNTL_FILE_POINTER, &File) != SQLITE_OK ||
        File == nullptr || File->pMethods == nullptr ||
        File->pMethods->xRead(File, Header.data(), int{Header.size()}, 0) != SQLITE_OK)
        return Change::None;
    static constexpr char Magic[] = "SQLite format 3";
    if (std::memcmp(Header.data(), Magic, sizeof Magic) != 0 ||
        Big_Endian(Header.data() + 68) != History_Sqlite::Application_Id ||
        Big_Endian(Header.data() + 60) != History_Sqlite::Schema_Version)
        return Change::Overwritten;
    if (Now == File_ || Checkpoints(Db) != Checkpoints_)
        return Change::None;
    return Change::Rewritten;
}

void History_Place::Remove_Leftovers() const {
    for (const auto& [Suffix, Had] : {std::pair{"-wal", &Wal_}, std::pair{"-shm", &Shm_}}) {
        const std::string Each = Path_ + Suffix;
        // A -wal another program made meanwhile for the file now there is its own.
        if (Stamp_File(Each).Same_File(*Had)) {
            std::error_code Ignored;
            std::filesystem::remove(std::filesystem::path(std::u8string(Each.begin(), Each.end())),
                                    Ignored);
        }
    }
}
