#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

// A service's lines in one file a day, Folder/watch-YYYY-MM-DD.log by the local date, with
// Windows' line ends. As a day's first line is written, the files of Keep_Days days before it
// and older go. Each line is written through at once: a reader of the file sees it as it
// comes. A line that cannot be written is lost; the service goes on.
class Daily_Log {
public:
    // Today gives the local date, YYYY-MM-DD, and is asked at every line.
    Daily_Log(std::filesystem::path Folder, int Keep_Days,
              std::function<std::string()> Today = Local_Date);

    void Write(std::string_view Line);
    // Where today's lines go; empty before the first.
    const std::filesystem::path& File() const { return File_; }

    static std::string Local_Date();

private:
    void Start_Day(const std::string& Date);

    std::filesystem::path Folder_;
    int Keep_Days_;
    std::function<std::string()> Today_;
    std::string Date_;
    std::filesystem::path File_;
    std::ofstream Stream_;
};
