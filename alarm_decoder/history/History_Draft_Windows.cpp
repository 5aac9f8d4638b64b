#include "History_Draft.h"

#include <windows.h>

long long Current_Process() { return static_cast<long long>(GetCurrentProcessId()); }

// A process that has ended but is still held by a handle somewhere has an exit code.
bool Process_Ended(long long Process) {
    if (Process <= 0 || Process > 0xFFFFFFFFll)
        return false;
    const HANDLE Handle =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(Process));
    if (Handle == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD Code = 0;
    const bool Ended = GetExitCodeProcess(Handle, &Code) && Code != STILL_ACTIVE;
    CloseHandle(Handle);
    return Ended;
}

// Windows lets no other process remove a file SQLite holds open, and the site's folder's ACL
// says who may remove the rest: nothing more to ask here.
bool Own_File(const std::string&) { return true; }
