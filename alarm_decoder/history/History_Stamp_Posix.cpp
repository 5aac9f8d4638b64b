#include "History_Stamp.h"

#include <sys/stat.h>

// By name only: closing a descriptor of the file would drop SQLite's locks on it.
File_Stamp Stamp_File(const std::string& Path) {
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0)
        return {};
    return {true, static_cast<std::uint64_t>(Status.st_dev),
            static_cast<std::uint64_t>(Status.st_ino), static_cast<std::int64_t>(Status.st_size),
            static_cast<std::int64_t>(Status.st_mtim.tv_sec) * 1000000000 + Status.st_mtim.tv_nsec};
}

bool Place_Looked_At() { return true; }
