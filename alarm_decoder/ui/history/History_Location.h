#pragma once

#include <QString>

// The alarm history a site's controller file names: History= in its [Controller] section,
// relative to the file's folder, else the user's default history file.
QString History_File_For(const QString& Controller_File);
