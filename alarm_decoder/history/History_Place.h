#pragma once

#include "History_Stamp.h"

#include <array>
#include <cstdint>
#include <string>

// Whether the file the store has open is still the history at its path. SQLite holds the file
// by its descriptor and its -wal and -shm by name: a file put in its place (cp over it, mv onto
// its path), truncated or removed is written into at the next checkpoint, or has our -wal
// played into it by the next program that opens it. Looked at before each write, cheaply: one
// stat, and the file's first 100 bytes and SQLite's checkpoint marks read through the
// connection's own file and shared memory: opening and closing the file or its -shm here would
// drop SQLite's POSIX locks on them.
struct sqlite3;

class History_Place {
public:
    enum class Change {
        None,
        Removed,
        Replaced,  // another file at the path: ours is what the descriptor still holds
        Rewritten, // the same file, its content another's (cp over it)
        Truncated,
        Overwritten, // the same file, its header no longer ours
    };

    explicit History_Place(std::string Path) : Path_(std::move(Path)) {}

    // After the store opened the file: which file it is, and which its -wal and -shm are.
    void Opened(sqlite3* Db);
    // Once the store has closed the file: nothing to look at until it is opened again.
    void Closed() { File_ = {}; }
    // After each write: the file as it is now, with the checkpoints done by then.
    void Written(sqlite3* Db);
    // None while no file is open.
    Change Look(sqlite3* Db) const;
    // Once the store has let go of a changed file: its -wal and -shm removed where they are
    // still the ones it had, so that nothing of them is played into what is at the path now.
    void Remove_Leftovers() const;

    // The same file: its descriptor holds what is at the path now, and a checkpoint into it
    // would write another's file.
    static bool In_Place(Change What) { return What >= Change::Rewritten; }
    static const char* Words(Change What);

private:
    using Checkpoint_Mark = std::array<unsigned char, 16>;
    static Checkpoint_Mark Checkpoints(sqlite3* Db);

    std::string Path_;
    File_Stamp File_;
    File_Stamp Wal_;
    File_Stamp Shm_;
    Checkpoint_Mark Checkpoints_{};
};
