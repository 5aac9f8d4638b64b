#include "File_Exposure.h"

#include <cstdio>

std::string Exposure_Text(const File_Exposure& Exposure) {
    char Mode[8];
    std::snprintf(Mode, sizeof Mode, "%04o", Exposure.Mode & 07777u);
    const std::string Shown = std::string(" (mode ") + Mode + ")";
    switch (Exposure.What) {
    case File_Exposure::Kind::Readable:
        return Exposure.File + ": every user of this machine may read this secret" + Shown +
               ": chmod o-r " + Exposure.File;
    case File_Exposure::Kind::Writable:
        return Exposure.File +
               ": every user of this machine may change this file, and with it "
               "what the watch reads and where it writes" +
               Shown + ": chmod o-w " + Exposure.File;
    case File_Exposure::Kind::Folder_Writable:
        break;
    }
    return Exposure.File +
           ": every user of this machine may put another file in its place: " + "its folder " +
           Exposure.Folder + " is writable by all" + Shown + ": chmod o-w " + Exposure.Folder;
}
