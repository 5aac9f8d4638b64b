/*
 * Finds the history file for a controller file from its INI setting, or falls back to the default
 * path.
 */
#include "History_Location.h"

#include "History_Path.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString History_File_For(const QString& Controller_File) {
    QSettings Ini(Controller_File, QSettings::IniFormat);
    const QString Named = Ini.value(QStringLiteral("Controller/History")).toString().trimmed();
    if (Named.isEmpty())
        return QDir::toNativeSeparators(QString::fromStdString(Default_History_Path()));
    // An absolute name is kept; "../h.db" named in "/site/a/c.ini" gives "/site/h.db".
    return QDir::toNativeSeparators(
        QDir::cleanPath(QFileInfo(Controller_File).dir().absoluteFilePath(Named)));
}
