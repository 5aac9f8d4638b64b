#pragma once

#include <optional>
#include <string>

// Why this user may not read the history at Path (the file, its -wal and -shm, the folders on
// the way), in words that say who may: nullopt where nothing keeps it out. The service's
// history is its user's and readable by one group, so the group is what a reader needs.
std::optional<std::string> Read_Denied(const std::string& Path);
