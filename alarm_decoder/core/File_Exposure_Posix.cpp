#include "File_Exposure.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::optional<File_Exposure> Exposed(File_Exposure::Kind What, const std::string& File,
                                     const std::string& Folder, const struct stat& Status) {
    return File_Exposure{What, File, Folder, unsigned(Status.st_mode)};
}
} // namespace

std::optional<File_Exposure> Secret_Exposure(const std::string& Path) {
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0 || (Status.st_mode & S_IROTH) == 0)
        return std::nullopt;
    return Exposed(File_Exposure::Kind::Readable, Path, {}, Status);
}

std::optional<File_Exposure> Settings_Exposure(const std::string& Path) {
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0)
        return std::nullopt;
    if ((Status.st_mode & S_IWOTH) != 0)
        return Exposed(File_Exposure::Kind::Writable, Path, {}, Status);
    // The folders on the way as written (a link among them can be replaced there) and as the
    // system resolves them.
    std::string Written = Path;
    if (Written.empty() || Written.front() != '/') {
        char Here[PATH_MAX];
        if (::getcwd(Here, sizeof Here) == nullptr)
            return std::nullopt;
        Written = std::string(Here) + "/" + Written;
    }
    char Resolved[PATH_MAX];
    for (std::string Folder :
         {Written, std::string(::realpath(Path.c_str(), Resolved) != nullptr ? Resolved : "")}) {
        while (Folder.size() > 1) {
            const std::size_t Slash = Folder.rfind('/');
            Folder.resize(Slash == 0 ? 1 : Slash);
            if (::stat(Folder.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode) &&
                (Status.st_mode & S_IWOTH) != 0 && (Status.st_mode & S_ISVTX) == 0)
                return Exposed(File_Exposure::Kind::Folder_Writable, Path, Folder, Status);
        }
    }
    return std::nullopt;
}
