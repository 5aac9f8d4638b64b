#include "File_Exposure.h"

// Windows keeps who may read or change a file in its ACL, not in mode bits: the site's folder
// under ProgramData has the installer's ACL, and telling "every user may write" from an ACL
// (each entry, its inheritance, Everyone, Users, Authenticated Users, CREATOR OWNER) is a task
// of its own, not done yet. Nothing is reported there.
std::optional<File_Exposure> Secret_Exposure(const std::string&) { return std::nullopt; }

std::optional<File_Exposure> Settings_Exposure(const std::string&) { return std::nullopt; }
