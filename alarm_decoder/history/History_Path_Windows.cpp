#include "History_Path.h"

#include <shlobj.h>
#include <windows.h>

std::string Default_History_Path() {
    PWSTR Folder = nullptr;
    std::string Result;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &Folder) == S_OK) {
        const int Bytes = WideCharToMultiByte(CP_UTF8, 0, Folder, -1, nullptr, 0, nullptr, nullptr);
        if (Bytes > 1) {
            Result.resize(static_cast<std::size_t>(Bytes));
            WideCharToMultiByte(CP_UTF8, 0, Folder, -1, Result.data(), Bytes, nullptr, nullptr);
            Result.resize(static_cast<std::size_t>(Bytes - 1));
            Result += "\\Alarm Decoder\\history.sqlite";
        }
    }
    CoTaskMemFree(Folder);
    return Result;
}
