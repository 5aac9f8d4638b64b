#include "History_File.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool Place_New_File(const std::string& From, const std::string& To, bool& Exists,
                    std::string& Error) {
    // A hard link never replaces what is there.
    if (::link(From.c_str(), To.c_str()) == 0) {
        ::unlink(From.c_str());
        Exists = false;
        return true;
    }
    int Why = errno;
    // The few file systems without hard links get a rename after a look: a moment's race.
    struct stat Status {};
    if ((Why == EPERM || Why == ENOTSUP || Why == ENOSYS) && ::lstat(To.c_str(), &Status) != 0 &&
        errno == ENOENT) {
        if (std::rename(From.c_str(), To.c_str()) == 0) {
            Exists = false;
            return true;
        }
        Why = errno;
    } else if (Why == EPERM || Why == ENOTSUP || Why == ENOSYS) {
        Why = EEXIST;
    }
    Exists = Why == EEXIST;
    Error = std::strerror(Why);
    return false;
}
