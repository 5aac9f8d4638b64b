#include "History_Draft.h"

#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

long Current_Process() { return static_cast<long>(::getpid()); }

// No such process: EPERM is one of another user, still running.
bool Process_Ended(long Process) {
    return Process > 0 && ::kill(static_cast<pid_t>(Process), 0) != 0 && errno == ESRCH;
}

bool Own_File(const std::string& Path) {
    struct stat Status {};
    return ::lstat(Path.c_str(), &Status) == 0 && Status.st_uid == ::geteuid();
}
