#pragma once

#include <optional>
#include <string>

// A site's file that every user of the machine may read or change: another user could read
// the broker's password, or point the watch at another controller and its history elsewhere.
// Only what every user may do counts: a group is a site's own choice (the service's group
// reads its history). Paths are UTF-8.
struct File_Exposure {
    enum class Kind {
        Readable,        // a secret every user may read
        Writable,        // the file itself every user may change
        Folder_Writable, // a folder on its way, where every user may put another file instead
    };
    Kind What = Kind::Readable;
    std::string File;   // the file checked
    std::string Folder; // for Folder_Writable: the folder at fault
    unsigned Mode = 0;  // the permission bits of the file or folder at fault
};

// A password or a private key: read by every user.
std::optional<File_Exposure> Secret_Exposure(const std::string& Path);
// What says where the program reads and writes: the file, or any folder above it, changed by
// every user. A folder with the sticky bit (/tmp) lets nobody replace another's file in it.
std::optional<File_Exposure> Settings_Exposure(const std::string& Path);

// One line: the file, what is wrong, and the chmod that mends it.
std::string Exposure_Text(const File_Exposure& Exposure);
