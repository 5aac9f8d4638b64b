#include "Unreadable_File.h"

Unreadable_File::Unreadable_File(const std::filesystem::path& Path) {
    std::filesystem::create_directory(Path);
}

Unreadable_File::~Unreadable_File() = default;

const char* Unreadable_File::Reason() { return "Is a directory"; }
