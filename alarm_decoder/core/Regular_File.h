#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A file opened for reading only when it is a plain file on disk. Pipes, devices, sockets and
// folders are refused before anything could wait on them; nothing here ever blocks. This is
// the one place the core opens files through the operating system, once per platform.
class Regular_File {
public:
    // Denied: it is there, or may be, but this user may not read it or reach its folder.
    // Broken_Link: a symbolic link to nothing (or to itself, round a loop): not missing, since
    // a file made at the path would be made wherever the link points.
    enum class Kind { Regular, Missing, Denied, Broken_Link, Folder, Named_Pipe, Device, Other };

    Regular_File() = default;
    ~Regular_File() { Close(); }
    Regular_File(const Regular_File&) = delete;
    Regular_File& operator=(const Regular_File&) = delete;

    // Regular when the file is open; any other kind leaves it closed. Path is UTF-8.
    Kind Open(const std::string& Path);
    void Close();

    // The file's size as it was when opened.
    std::uint64_t Size_At_Open() const { return Size_; }

    // Up to Count bytes into Buffer; 0 at the end. Returns -1 on a read error, with the
    // system's reason in Reason().
    std::ptrdiff_t Read(char* Buffer, std::size_t Count);
    // Reads until Count bytes are in Buffer or the file ends: how many came, or -1 as Read.
    std::ptrdiff_t Read_Up_To(char* Buffer, std::size_t Count) {
        std::size_t Got = 0;
        while (Got < Count) {
            const std::ptrdiff_t Now = Read(Buffer + Got, Count - Got);
            if (Now < 0)
                return -1;
            if (Now == 0)
                break;
            Got += static_cast<std::size_t>(Now);
        }
        return static_cast<std::ptrdiff_t>(Got);
    }
    const std::string& Reason() const { return Reason_; }

private:
    std::intptr_t Handle_ = -1;
    std::uint64_t Size_ = 0;
    std::string Reason_;
};

// "a named pipe", "a device" and so on, for messages.
const char* Kind_Name(Regular_File::Kind Kind);
