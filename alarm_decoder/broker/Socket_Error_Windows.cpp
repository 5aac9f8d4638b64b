#include "Socket_Error.h"

#include <cstring>

#include <winsock2.h>

#include <windows.h>

std::string Socket_Error_Text(int Code) {
    if (Code < WSABASEERR)
        return std::strerror(Code);
    char* Text = nullptr;
    const DWORD Length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(Code), 0, reinterpret_cast<char*>(&Text), 0, nullptr);
    std::string Result = Length > 0 ? std::string(Text, Length) : std::string();
    LocalFree(Text);
    // The system's sentence ends in a full stop and a line end: the line goes on after it.
    while (!Result.empty() && (Result.back() == '\n' || Result.back() == '\r' ||
                               Result.back() == '.' || Result.back() == ' '))
        Result.pop_back();
    return Result.empty() ? "Winsock error " + std::to_string(Code) : Result;
}
