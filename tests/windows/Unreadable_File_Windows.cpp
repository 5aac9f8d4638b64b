/*
 * Writes a file and keeps all of it locked for the object's lifetime, so reads through other
 * handles fail.
 */
#include "Unreadable_File.h"

#include <fstream>
#include <stdexcept>

#include <windows.h>

// Reading a range another handle has locked fails; the C library calls that "Permission denied".
Unreadable_File::Unreadable_File(const std::filesystem::path& Path) {
    std::ofstream(Path, std::ios::binary) << "Locked\r\nby another handle\r\n";
    // Full sharing lets others still open the file; only their reads fail.
    HANDLE File = CreateFileW(Path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + Path.string());
    OVERLAPPED Whole{};
    // Offset zero in Whole and the greatest length cover every byte.
    if (!LockFileEx(File, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &Whole)) {
        // The destructor does not run when the constructor throws, so the handle is closed here.
        CloseHandle(File);
        throw std::runtime_error("cannot lock " + Path.string());
    }
    Lock_ = File;
}

Unreadable_File::~Unreadable_File() { CloseHandle(static_cast<HANDLE>(Lock_)); }

const char* Unreadable_File::Reason() { return "Permission denied"; }
