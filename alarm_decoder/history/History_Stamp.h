#pragma once

#include <cstdint>
#include <string>

// What the system says of the file at a path, without opening it as a database: which file it
// is (device and inode; on Windows the volume and file index) and when it was last written.
struct File_Stamp {
    bool Present = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t Size = 0;
    std::int64_t Written_Ns = 0;

    bool Same_File(const File_Stamp& Other) const {
        return Present && Other.Present && Device == Other.Device && Inode == Other.Inode;
    }
    bool operator==(const File_Stamp&) const = default;
};
File_Stamp Stamp_File(const std::string& Path);

// Whether the store looks at its file for a replacement on this system (History_Place).
bool Place_Looked_At();
