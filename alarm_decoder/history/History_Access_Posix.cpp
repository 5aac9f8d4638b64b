#include "History_Access.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
bool In_Group(gid_t Group) {
    if (getegid() == Group)
        return true;
    const int Count = getgroups(0, nullptr);
    std::vector<gid_t> Groups(static_cast<std::size_t>(Count > 0 ? Count : 0));
    if (Count > 0 && getgroups(Count, Groups.data()) == Count)
        for (gid_t Each : Groups)
            if (Each == Group)
                return true;
    return false;
}

// In the group by the system's user database, which this session predates.
bool Added_Since_Login(gid_t Group) {
    const passwd* Me = getpwuid(geteuid());
    if (Me == nullptr)
        return false;
    int Count = 64;
    std::vector<gid_t> Groups(static_cast<std::size_t>(Count));
    if (getgrouplist(Me->pw_name, Me->pw_gid, Groups.data(), &Count) < 0) {
        Groups.resize(static_cast<std::size_t>(Count));
        if (getgrouplist(Me->pw_name, Me->pw_gid, Groups.data(), &Count) < 0)
            return false;
    }
    for (int At = 0; At < Count; ++At)
        if (Groups[static_cast<std::size_t>(At)] == Group)
            return true;
    return false;
}

std::string Group_Name(gid_t Group) {
    const group* Entry = getgrgid(Group);
    return Entry != nullptr ? Entry->gr_name : std::to_string(Group);
}

std::string User_Name(uid_t User) {
    const passwd* Entry = getpwuid(User);
    return Entry != nullptr ? Entry->pw_name : std::to_string(User);
}

// Who may pass where Path (a folder to enter, or a file to read) keeps this user out; Part
// names a file beside the history.
std::string Who_May(const std::string& Path, bool Folder, const std::string& Part = {}) {
    const std::string Denied = "permission denied" + (Part.empty() ? "" : " on its " + Part);
    struct stat Status {};
    if (::stat(Path.c_str(), &Status) != 0)
        return Denied;
    const mode_t Group_Bit = Folder ? S_IXGRP : S_IRGRP;
    const mode_t Owner_Bit = Folder ? S_IXUSR : S_IRUSR;
    if ((Status.st_mode & Group_Bit) != 0 && !In_Group(Status.st_gid)) {
        std::string Why =
            Denied + ": only members of group " + Group_Name(Status.st_gid) + " may read it";
        if (Added_Since_Login(Status.st_gid))
            Why += " (you were added to it after this session began: log in again)";
        return Why;
    }
    if ((Status.st_mode & Owner_Bit) != 0 && Status.st_uid != geteuid())
        return Denied + ": only user " + User_Name(Status.st_uid) + " may read it";
    const mode_t Anyone = Folder ? S_IXUSR | S_IXGRP | S_IXOTH : S_IRUSR | S_IRGRP | S_IROTH;
    if ((Status.st_mode & Anyone) == 0) {
        char Mode[8];
        std::snprintf(Mode, sizeof Mode, "%04o", unsigned(Status.st_mode & 07777));
        return Denied + ": its mode " + Mode + " lets no user " + (Folder ? "enter it" : "open it");
    }
    return Denied;
}
} // namespace

std::optional<std::string> Read_Denied(const std::string& Path) {
    const std::filesystem::path File(Path);
    std::filesystem::path Folder;
    for (auto Part = File.begin(); Part != File.end(); ++Part) {
        if (std::next(Part) == File.end())
            break;
        Folder /= *Part;
        if (::access(Folder.c_str(), X_OK) != 0 && errno == EACCES)
            return Who_May(Folder.string(), true);
    }
    for (const std::string Suffix : {"", "-wal", "-shm"}) {
        const std::string Each = Path + Suffix;
        if (::access(Each.c_str(), R_OK) != 0 && errno == EACCES)
            return Who_May(Each, false, Suffix.empty() ? "" : Suffix + " file");
    }
    return std::nullopt;
}
