#include "Console.h"

#include <windows.h>

#include <string>
#include <utility>

namespace {
Line_Log Log;

// A console shows UTF-16 whatever its code page; a pipe or a file gets UTF-8 as it is.
void Write_Text(DWORD Which, std::string_view Text) {
    const HANDLE Handle = GetStdHandle(Which);
    if (Handle == nullptr || Handle == INVALID_HANDLE_VALUE)
        return;
    DWORD Mode = 0;
    DWORD Written = 0;
    if (GetConsoleMode(Handle, &Mode)) {
        std::wstring Wide(Text.size() + 1, L'\0');
        const int Length =
            MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Wide.data(),
                                static_cast<int>(Wide.size()));
        Wide.resize(static_cast<std::size_t>(Length));
        WriteConsoleW(Handle, Wide.data(), static_cast<DWORD>(Wide.size()), &Written, nullptr);
        return;
    }
    WriteFile(Handle, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
}

// Windows' line ends, on a console and in a pipe or a file.
void Write_Line(DWORD Which, std::string_view Line) {
    std::string Text(Line);
    Text += "\r\n";
    Write_Text(Which, Text);
}
} // namespace

void Write_Output_Text(std::string_view Text) { Write_Text(STD_OUTPUT_HANDLE, Text); }
void Log_Lines_To(Line_Log To) { Log = std::move(To); }

void Write_Output_Line(std::string_view Line) {
    if (Log)
        return Log(Line, false);
    Write_Line(STD_OUTPUT_HANDLE, Line);
}
void Write_Error_Line(std::string_view Line) {
    if (Log)
        return Log(Line, true);
    Write_Line(STD_ERROR_HANDLE, Line);
}
