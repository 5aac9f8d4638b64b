#include "Regular_File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Regular_File::Kind Failed(const std::string& Path, int Why) {
    if (Why == EACCES || Why == EPERM)
        return Regular_File::Kind::Denied;
    struct stat Link {};
    if ((Why == ENOENT || Why == ELOOP) && ::lstat(Path.c_str(), &Link) == 0 &&
        S_ISLNK(Link.st_mode))
        return Regular_File::Kind::Broken_Link;
    return Regular_File::Kind::Missing;
}

Regular_File::Kind Kind_Of(const struct stat& Status) {
    if (S_ISREG(Status.st_mode))
        return Regular_File::Kind::Regular;
    if (S_ISDIR(Status.st_mode))
        return Regular_File::Kind::Folder;
    if (S_ISFIFO(Status.st_mode))
        return Regular_File::Kind::Named_Pipe;
    if (S_ISCHR(Status.st_mode) || S_ISBLK(Status.st_mode))
        return Regular_File::Kind::Device;
    return Regular_File::Kind::Other;
}
} // namespace

Regular_File::Kind Regular_File::Open(const std::string& Path) {
    Close();
    // Looked at before opening: opening some devices already does something.
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0)
        return Failed(Path, errno);
    if (Kind_Of(Status) != Kind::Regular)
        return Kind_Of(Status);
    // Without blocking, in case something else was put in its place meanwhile.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd < 0)
        return Failed(Path, errno);
    if (::fstat(Fd, &Status) != 0) {
        ::close(Fd);
        return Kind::Missing;
    }
    if (Kind_Of(Status) != Kind::Regular) {
        ::close(Fd);
        return Kind_Of(Status);
    }
    Handle_ = Fd;
    Size_ = static_cast<std::uint64_t>(Status.st_size);
    return Kind::Regular;
}

void Regular_File::Close() {
    if (Handle_ >= 0)
        ::close(static_cast<int>(Handle_));
    Handle_ = -1;
    Size_ = 0;
}

std::ptrdiff_t Regular_File::Read(char* Buffer, std::size_t Count) {
    if (Handle_ < 0)
        return 0;
    for (;;) {
        const ssize_t Got = ::read(static_cast<int>(Handle_), Buffer, Count);
        if (Got >= 0)
            return Got;
        if (errno != EINTR) {
            Reason_ = std::strerror(errno);
            return -1;
        }
    }
}
