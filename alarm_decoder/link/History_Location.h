#pragma once

#include "Controller_Sections.h"
#include "Known_Keys.h"
#include "Site_Places.h"

#include <QString>

// The watch's history keys of a controller file: from [Watch], or from the lone [Controller]
// where files have always had them; not both.
struct History_Keys {
    // History= as written (backslashes, quotes), relative to the file's folder; "" where the
    // file names none. Qt's separators.
    QString File;
    int Days = 400;
    // The first key at fault, naming the file, the section and the key.
    QString Error;
};
class Ini_File;
History_Keys Read_History_Keys(const Ini_File& File, const Controller_Sections& Sections);
// The keys read here: all that [Watch] takes, and what the lone [Controller] takes besides its
// controller's.
QStringList History_Key_Names();
Known_Section Watch_Known_Section();

// Which history a controller file means, for every program that writes or reads it: the one
// it names; else, for the Controller.ini of the site's folder, the watch service's; else the
// user's own.
struct History_Location {
    enum class Source { Named, Service, Users };
    // Native separators; "" where the user has no folder for one.
    QString File;
    Source From = Source::Users;
    // The controller file cannot be read or is at fault: File is then "".
    QString Error;
};
History_Location Locate_History(const QString& Controller_File,
                                const Site_Places& Places = System_Site_Places());
// The same, for a file already read: Named is its History_Keys' File.
History_Location Locate_History(const QString& Controller_File, const QString& Named,
                                const Site_Places& Places = System_Site_Places());
