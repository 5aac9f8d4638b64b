#include "History_File.h"

#include <windows.h>

namespace {
std::wstring Wide(const std::string& Text) {
    std::wstring Result(Text.size() + 1, L'\0');
    const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()),
                                           Result.data(), static_cast<int>(Result.size()));
    Result.resize(static_cast<std::size_t>(Length > 0 ? Length : 0));
    return Result;
}
} // namespace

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
