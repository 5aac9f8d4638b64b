#include "Site_Folder.h"

#include <QDir>

#include <shlobj.h>
#include <windows.h>

// ProgramData\Alarm Decoder, where the installer puts the site's help file and the watch
// service reads its Controller.ini: a window started from Explorer or a terminal finds them.
QString Shared_Site_Folder() {
    PWSTR Folder = nullptr;
    QString Result;
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, KF_FLAG_DEFAULT, nullptr, &Folder) == S_OK)
        Result = QDir::toNativeSeparators(QString::fromWCharArray(Folder) +
                                          QStringLiteral("\\Alarm Decoder"));
    CoTaskMemFree(Folder);
    return !Result.isEmpty() && QDir(Result).exists() ? Result : QString();
}
