#include "Site_Folder.h"

#include "Site_Places.h"

#include <QDir>

// ProgramData\Alarm Decoder, where the installer puts the site's help file and the watch
// service reads its Controller.ini: a window started from Explorer or a terminal finds them.
QString Shared_Site_Folder() {
    const QString Folder = System_Site_Places().Site_Folder;
    return !Folder.isEmpty() && QDir(Folder).exists() ? Folder : QString();
}
