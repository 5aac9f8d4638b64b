#pragma once

#include <filesystem>

// A file at Path that opens for reading but cannot be read, made as the system allows: on
// Linux a directory, which opens as a file; on Windows a file that another handle has locked.
// Lives as long as the object.
class Unreadable_File {
public:
    explicit Unreadable_File(const std::filesystem::path& Path);
    ~Unreadable_File();
    Unreadable_File(const Unreadable_File&) = delete;
    Unreadable_File& operator=(const Unreadable_File&) = delete;

    // The system's words for the failed read.
    static const char* Reason();

private:
    [[maybe_unused]] void* Lock_ = nullptr; // the locking handle, where there is one
};
