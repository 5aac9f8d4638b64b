#include "Site_Folder.h"

// The menu entry starts the window in the package's /etc/alarm-decoder; started elsewhere, it
// reads the folder it starts in, as a technician's own copy of the files expects.
QString Shared_Site_Folder() { return {}; }
