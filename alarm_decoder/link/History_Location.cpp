/*
 * Decides which alarm history belongs to a controller file. Read_History_Keys takes the history
 * keys from the lone controller section and from [Watch], and Locate_History turns the result into
 * one path: the named file, else the service's, else the user's. The overload that takes only the
 * controller file reads it first, stops at the first error and otherwise hands over to the other,
 * so both give the same answer.
 */
#include "History_Location.h"

#include "Ini_File.h"
#include "Ini_Section.h"

#include <QDir>
#include <QFileInfo>

QStringList History_Key_Names() {
    return {QStringLiteral("History"), QStringLiteral("History_Days")};
}

Known_Section Watch_Known_Section() { return {QStringLiteral("Watch"), History_Key_Names()}; }

// A fault does not stop the reading: File and Days may be filled beside an Error, so callers check
// Error first.
History_Keys Read_History_Keys(const Ini_File& File, const Controller_Sections& Sections) {
    History_Keys Keys;
    const QDir Folder = QFileInfo(File.Path()).absoluteDir();
    Ini_Section Watch(File, QStringLiteral("Watch"));
    const auto Take = [&](Ini_Section& Ini) {
        // filePath() leaves an absolute path alone. In a file in /etc/site, "../log/a.csv" becomes
        // "/etc/log/a.csv".
        if (Ini.Has("History"))
            Keys.File = QDir::cleanPath(Folder.filePath(Ini.Path_Text("History")));
        if (Ini.Has("History_Days"))
            Keys.Days = Ini.Number("History_Days", 1, 36500, 400);
        // Keeps the first fault; the lone section is taken before [Watch], so its own fault wins.
        if (Ini.Failed() && Keys.Error.isEmpty())
            Keys.Error = Ini.Error();
    };
    for (const Controller_Section& Section : Sections.Sections) {
        // Named sections are passed over here; Read_Controller_File refuses history keys in them.
        if (Section.Header.contains(u'.'))
            continue;
        Ini_Section Lone(File, Section.Header);
        for (const char* Key : {"History", "History_Days"})
            if (Lone.Has(Key) && Watch.Has(Key))
                Watch.Fail(Key, QStringLiteral("is given in [%1] too: once, in one of them")
                                    .arg(Section.Header));
        Take(Lone);
    }
    // Has to follow the loop, which may have put the fault of a key given twice into Watch.
    Take(Watch);
    return Keys;
}

namespace {
// False for an empty or missing folder, so a system without a site folder falls through to the
// user's history.
bool In_Folder(const QString& File, const QString& Folder) {
    const QFileInfo Site(Folder);
    // As entries of the file system: through a link, or spelt in another case on Windows.
    return !Folder.isEmpty() && Site.exists() && QFileInfo(QFileInfo(File).absolutePath()) == Site;
}
} // namespace

History_Location Locate_History(const QString& Controller_File, const QString& Named,
                                const Site_Places& Places) {
    using Source = History_Location::Source;
    if (!Named.isEmpty())
        return {QDir::toNativeSeparators(Named), Source::Named, {}};
    // The service's folder: the window started from the menu there reads what the service
    // writes, and a watch of that file in the window writes there too.
    if (In_Folder(Controller_File, Places.Site_Folder) && !Places.Service_History.isEmpty())
        return {QDir::toNativeSeparators(Places.Service_History), Source::Service, {}};
    return {QDir::toNativeSeparators(Places.Users_History), Source::Users, {}};
}

History_Location Locate_History(const QString& Controller_File, const Site_Places& Places) {
    const Ini_File File = Ini_File::Read(Controller_File);
    const Controller_Sections Sections = Read_Controller_Sections(File);
    History_Location Location;
    if (!Sections.Error.isEmpty()) {
        Location.Error = Sections.Error;
        return Location;
    }
    const History_Keys Keys = Read_History_Keys(File, Sections);
    if (!Keys.Error.isEmpty()) {
        Location.Error = Keys.Error;
        return Location;
    }
    return Locate_History(Controller_File, Keys.File, Places);
}
