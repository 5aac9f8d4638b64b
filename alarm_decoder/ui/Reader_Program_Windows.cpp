#include "Reader_Program.h"

// A console program without a window of its own never sees the close message that
// QProcess::terminate sends, and Ctrl+Break reaches only a console the window program does not
// have: asking would only wait. Each read's changes are in the history before they are shown.
void Ask_To_End(QProcess& Process) { Process.kill(); }
