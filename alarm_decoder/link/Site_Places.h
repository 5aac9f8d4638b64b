#pragma once

#include <QString>

// Where this system keeps a site's files and the histories no controller file names.
struct Site_Places {
    // The site's folder: where the package puts the help file and the service's
    // Controller.ini, and where the menu entry starts the window.
    QString Site_Folder;
    // The history the watch service keeps of that folder's Controller.ini.
    QString Service_History;
    // A user's own history: "" where the system gives no folder for it.
    QString Users_History;
};

// /etc/alarm-decoder, /var/lib/alarm-decoder/history.sqlite and
// $XDG_DATA_HOME/alarm-decoder/history.sqlite (~/.local/share/... without it) on Linux;
// ProgramData\Alarm Decoder, history.sqlite there and %LOCALAPPDATA%\Alarm Decoder\history.sqlite
// on Windows. Native separators.
Site_Places System_Site_Places();
