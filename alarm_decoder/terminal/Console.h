#pragma once

#include <functional>
#include <string_view>

// Lines for the terminal, UTF-8, each written through at once so that a pipe or a log file
// sees it while the program runs.
void Write_Output_Line(std::string_view Line);
void Write_Error_Line(std::string_view Line);
// Text as it is, line ends included: for a format that sets its own (CSV's CRLF).
void Write_Output_Text(std::string_view Text);

// Where the lines go instead of the terminal while the program is a service (Error: standard
// error's); an empty one sends them to the terminal again.
using Line_Log = std::function<void(std::string_view Line, bool Error)>;
void Log_Lines_To(Line_Log Log);
