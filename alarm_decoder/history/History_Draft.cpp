#include "History_Draft.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

namespace {
namespace fs = std::filesystem;

fs::path File_Path(const std::string& Utf8) {
    return fs::path(std::u8string(Utf8.begin(), Utf8.end()));
}

std::string Utf8(const fs::path& Path) {
    const std::u8string Text = Path.u8string();
    return std::string(Text.begin(), Text.end());
}

// The digits at the front of Text, taken off it; nothing where there are none (or too many).
std::optional<long long> Take_Number(std::string_view& Text) {
    long long Number = 0;
    std::size_t Digits = 0;
    for (; Digits < Text.size() && Text[Digits] >= '0' && Text[Digits] <= '9'; ++Digits) {
        if (Digits == 18)
            return std::nullopt;
        Number = Number * 10 + (Text[Digits] - '0');
    }
    if (Digits == 0)
        return std::nullopt;
    Text.remove_prefix(Digits);
    return Number;
}

struct Draft_Name {
    std::optional<long long> Process; // none in an earlier release's name
};

// What follows "HISTORY.new-" in a draft's name, or of SQLite's files beside one.
std::optional<Draft_Name> Read_Draft_Name(std::string_view Rest) {
    const std::optional<long long> First = Take_Number(Rest);
    if (!First)
        return std::nullopt;
    Draft_Name Name;
    if (Rest.size() > 1 && Rest.front() == '-' && Rest[1] >= '0' && Rest[1] <= '9') {
        Rest.remove_prefix(1);
        if (!Take_Number(Rest))
            return std::nullopt;
        Name.Process = First;
    }
    if (Rest.empty() || Rest == "-journal" || Rest == "-wal" || Rest == "-shm")
        return Name;
    return std::nullopt;
}
} // namespace

std::string Draft_Path(const std::string& History) {
    std::random_device Random;
    return History + ".new-" + std::to_string(Current_Process()) + "-" +
           std::to_string(Random() % 1000000000u);
}

void Remove_Dead_Drafts(const std::string& History) {
    const fs::path Path = File_Path(History);
    const std::string Prefix = Utf8(Path.filename()) + ".new-";
    const fs::path Folder = Path.has_parent_path() ? Path.parent_path() : fs::path(".");
    std::error_code Why;
    fs::directory_iterator Each(Folder, Why);
    if (Why)
        return;
    const auto Now = fs::file_time_type::clock::now();
    for (; Each != fs::directory_iterator(); Each.increment(Why)) {
        if (Why)
            return;
        const std::string Name = Utf8(Each->path().filename());
        if (Name.size() <= Prefix.size() || Name.compare(0, Prefix.size(), Prefix) != 0)
            continue;
        const std::optional<Draft_Name> Draft =
            Read_Draft_Name(std::string_view(Name).substr(Prefix.size()));
        std::error_code Unknown;
        if (!Draft || !Each->is_regular_file(Unknown) || Each->is_symlink(Unknown) ||
            !Own_File(Utf8(Each->path())))
            continue;
        bool Ended = false;
        if (Draft->Process) {
            Ended = *Draft->Process != Current_Process() && Process_Ended(*Draft->Process);
        } else {
            const auto Written = Each->last_write_time(Unknown);
            Ended = !Unknown && Written < Now - std::chrono::hours(1);
        }
        if (Ended)
            fs::remove(Each->path(), Unknown);
    }
}
