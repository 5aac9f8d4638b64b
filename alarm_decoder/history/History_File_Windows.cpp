#include "History_File.h"

#include "History_Wide_Windows.h"

#include <windows.h>

bool Place_New_File(const std::string& From, const std::string& To, bool& Exists,
                    std::string& Error) {
    Exists = false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails where anything is at To.
    if (MoveFileExW(Wide(From).c_str(), Wide(To).c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD Why = GetLastError();
    Exists = Why == ERROR_ALREADY_EXISTS || Why == ERROR_FILE_EXISTS;
    Error = "system error " + std::to_string(Why);
    return false;
}
