#include "Console.h"

#include <windows.h>

#include <string>

namespace {
// A console shows UTF-16 whatever its code page; a pipe or a file gets UTF-8 with Windows'
// line ends.
void Write_Line(DWORD Which, std::string_view Line) {
    const HANDLE Handle = GetStdHandle(Which);
    if (Handle == nullptr || Handle == INVALID_HANDLE_VALUE)
        return;
    DWORD Mode = 0;
    DWORD Written = 0;
    if (GetConsoleMode(Handle, &Mode)) {
        std::wstring Wide(Line.size() + 2, L'\0');
        const int Length =
            MultiByteToWideChar(CP_UTF8, 0, Line.data(), static_cast<int>(Line.size()), Wide.data(),
                                static_cast<int>(Wide.size()));
        Wide.resize(static_cast<std::size_t>(Length));
        Wide += L"\r\n";
        WriteConsoleW(Handle, Wide.data(), static_cast<DWORD>(Wide.size()), &Written, nullptr);
        return;
    }
    std::string Bytes(Line);
    Bytes += "\r\n";
    WriteFile(Handle, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
}
} // namespace

void Write_Output_Line(std::string_view Line) { Write_Line(STD_OUTPUT_HANDLE, Line); }
void Write_Error_Line(std::string_view Line) { Write_Line(STD_ERROR_HANDLE, Line); }
