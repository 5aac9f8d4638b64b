#include "Regular_File.h"

#include <windows.h>

#include <string>

namespace {
std::wstring Wide(const std::string& Utf8) {
    const int Length =
        MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), nullptr, 0);
    std::wstring Out(static_cast<std::size_t>(Length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), Out.data(), Length);
    return Out;
}

std::string System_Reason(DWORD Code) {
    char* Text = nullptr;
    const DWORD Length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Code, 0, reinterpret_cast<char*>(&Text), 0, nullptr);
    std::string Reason = Length != 0 ? std::string(Text, Length) : "error " + std::to_string(Code);
    LocalFree(Text);
    while (!Reason.empty() &&
           (Reason.back() == '\n' || Reason.back() == '\r' || Reason.back() == '.'))
        Reason.pop_back();
    return Reason;
}

HANDLE As_Handle(std::intptr_t Handle) { return reinterpret_cast<HANDLE>(Handle); }
} // namespace

Regular_File::Kind Regular_File::Open(const std::string& Path) {
    Close();
    const std::wstring Name = Wide(Path);
    const DWORD Attributes = GetFileAttributesW(Name.c_str());
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Kind::Folder;
    // Pipes and devices (CON, NUL, \\.\pipe\...) open here too; they are told apart below
    // and closed unread. A pipe without a free instance fails at once instead of waiting.
    const HANDLE File = CreateFileW(Name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
        const DWORD Why = GetLastError();
        return Why == ERROR_PIPE_BUSY       ? Kind::Named_Pipe
               : Why == ERROR_ACCESS_DENIED ? Kind::Denied
                                            : Kind::Missing;
    }
    const DWORD Type = GetFileType(File);
    LARGE_INTEGER Size{};
    if (Type != FILE_TYPE_DISK || !GetFileSizeEx(File, &Size)) {
        CloseHandle(File);
        return Type == FILE_TYPE_PIPE   ? Kind::Named_Pipe
               : Type == FILE_TYPE_CHAR ? Kind::Device
                                        : Kind::Other;
    }
    Handle_ = reinterpret_cast<std::intptr_t>(File);
    Size_ = static_cast<std::uint64_t>(Size.QuadPart);
    return Kind::Regular;
}

void Regular_File::Close() {
    if (Handle_ != -1)
        CloseHandle(As_Handle(Handle_));
    Handle_ = -1;
    Size_ = 0;
}

std::ptrdiff_t Regular_File::Read(char* Buffer, std::size_t Count) {
    if (Handle_ == -1)
        return 0;
    DWORD Got = 0;
    const DWORD Want = Count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Count);
    if (!ReadFile(As_Handle(Handle_), Buffer, Want, &Got, nullptr)) {
        Reason_ = System_Reason(GetLastError());
        return -1;
    }
    return static_cast<std::ptrdiff_t>(Got);
}
