#include "History_Draft.h"

#include <cerrno>
#include <limits>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

long long Current_Process() { return static_cast<long long>(::getpid()); }

// No such process: EPERM is one of another user, still running. Signal 0 only asks.
bool Process_Ended(long long Process) {
    return Process > 0 && Process <= std::numeric_limits<pid_t>::max() &&
           ::kill(static_cast<pid_t>(Process), 0) != 0 && errno == ESRCH;
}

bool Own_File(const std::string& Path) {
    struct stat Status {};
    return ::lstat(Path.c_str(), &Status) == 0 && Status.st_uid == ::geteuid();
}
