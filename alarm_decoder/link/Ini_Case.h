#pragma once

#include <QString>

// How QSettings compares an INI file's section and key names on this system: as written on
// Linux, regardless of case on Windows. The file's reader follows it, so that a site's file
// means what it always meant there.
extern const Qt::CaseSensitivity Ini_Name_Case;

// A name as the reader files it: folded where case does not count.
inline QString Ini_Folded(const QString& Name) {
    return Ini_Name_Case == Qt::CaseSensitive ? Name : Name.toLower();
}
