/*
 * Builds the site's paths from the ProgramData and local AppData folders Windows reports, leaving
 * a path empty where its folder cannot be had.
 */
#include "Site_Places.h"

#include <shlobj.h>
#include <windows.h>

namespace {
QString Known_Folder(REFKNOWNFOLDERID Id) {
    PWSTR Folder = nullptr;
    QString Result;
    if (SHGetKnownFolderPath(Id, KF_FLAG_DEFAULT, nullptr, &Folder) == S_OK)
        Result = QString::fromWCharArray(Folder);
    // The caller frees the buffer whether or not the call succeeded; null is allowed here.
    CoTaskMemFree(Folder);
    return Result;
}
} // namespace

Site_Places System_Site_Places() {
    // The installer's HELPFOLDER: its service is given --history [HELPFOLDER]history.sqlite.
    const QString Data = Known_Folder(FOLDERID_ProgramData);
    const QString Local = Known_Folder(FOLDERID_LocalAppData);
    Site_Places Places;
    // Appending to an empty folder would give "\Alarm Decoder", a path on the current drive's
    // root.
    if (!Data.isEmpty()) {
        Places.Site_Folder = Data + QStringLiteral("\\Alarm Decoder");
        Places.Service_History = Places.Site_Folder + QStringLiteral("\\history.sqlite");
    }
    if (!Local.isEmpty())
        Places.Users_History = Local + QStringLiteral("\\Alarm Decoder\\history.sqlite");
    return Places;
}
