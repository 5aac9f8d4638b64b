#pragma once

#include <string>

// The history file of a user who named none: $XDG_DATA_HOME/alarm-decoder/history.sqlite
// (~/.local/share/...) on Linux, %LOCALAPPDATA%\Alarm Decoder\history.sqlite on Windows.
// UTF-8. "" where the system gives no such folder.
std::string Default_History_Path();
