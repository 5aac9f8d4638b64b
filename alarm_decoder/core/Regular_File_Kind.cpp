#include "Regular_File.h"

const char* Kind_Name(Regular_File::Kind Kind) {
    switch (Kind) {
    case Regular_File::Kind::Regular:
        return "a regular file";
    case Regular_File::Kind::Missing:
        return "missing";
    case Regular_File::Kind::Denied:
        return "not readable by this user";
    case Regular_File::Kind::Broken_Link:
        return "a link to a missing file";
    case Regular_File::Kind::Folder:
        return "a folder";
    case Regular_File::Kind::Named_Pipe:
        return "a named pipe";
    case Regular_File::Kind::Device:
        return "a device";
    case Regular_File::Kind::Other:
        break;
    }
    return "a special file";
}
