#pragma once

#include <QString>

// Where the system keeps a site's help file and controller file for the window started
// elsewhere than from its menu entry: "" where it has no such place, or it does not exist.
QString Shared_Site_Folder();
