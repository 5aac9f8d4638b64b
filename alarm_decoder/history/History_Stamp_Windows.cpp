#include "History_Stamp.h"

#include "History_Wide_Windows.h"

#include <windows.h>

namespace {
// Shared in every way, so that neither SQLite nor a site's tool is kept from the file.
HANDLE Open_Shared(const std::string& Path, DWORD Access) {
    return CreateFileW(Wide(Path).c_str(), Access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

File_Stamp Stamp_File(const std::string& Path) {
    const HANDLE File = Open_Shared(Path, FILE_READ_ATTRIBUTES);
    if (File == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION Info{};
    const BOOL Known = GetFileInformationByHandle(File, &Info);
    CloseHandle(File);
    if (!Known)
        return {};
    return {true, Info.dwVolumeSerialNumber,
            std::uint64_t{Info.nFileIndexHigh} << 32 | Info.nFileIndexLow,
            static_cast<std::int64_t>(std::uint64_t{Info.nFileSizeHigh} << 32 | Info.nFileSizeLow),
            static_cast<std::int64_t>(std::uint64_t{Info.ftLastWriteTime.dwHighDateTime} << 32 |
                                      Info.ftLastWriteTime.dwLowDateTime) *
                100};
}

// Windows keeps a file SQLite has open from being moved, removed or copied over; what it lets
// through (a truncation, a write through a shared handle) is looked for as on other systems.
bool Place_Looked_At() { return true; }
