#include "Daily_Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace {
const std::string Prefix = "watch-";
const std::string Suffix = ".log";

// YYYY-MM-DD Days before Date; "" where Date is no such date.
std::string Days_Before(const std::string& Date, int Days) {
    int Year = 0;
    unsigned Month = 0;
    unsigned Day = 0;
    if (Date.size() != 10 || std::sscanf(Date.c_str(), "%4d-%2u-%2u", &Year, &Month, &Day) != 3)
        return {};
    const std::chrono::year_month_day Given{std::chrono::year{Year}, std::chrono::month{Month},
                                            std::chrono::day{Day}};
    if (!Given.ok())
        return {};
    const std::chrono::year_month_day Then{std::chrono::sys_days{Given} - std::chrono::days{Days}};
    char Text[16];
    std::snprintf(Text, sizeof Text, "%04d-%02u-%02u", static_cast<int>(Then.year()),
                  static_cast<unsigned>(Then.month()), static_cast<unsigned>(Then.day()));
    return Text;
}

bool Is_Log_Name(const std::string& Name) {
    return Name.size() == Prefix.size() + 10 + Suffix.size() && Name.starts_with(Prefix) &&
           Name.ends_with(Suffix);
}
} // namespace

Daily_Log::Daily_Log(std::filesystem::path Folder, int Keep_Days,
                     std::function<std::string()> Today)
    : Folder_(std::move(Folder)), Keep_Days_(Keep_Days), Today_(std::move(Today)) {}

std::string Daily_Log::Local_Date() {
    const std::time_t Now = std::time(nullptr);
    char Text[16] = "";
    // Only the service's one thread writes its lines.
    if (const std::tm* Local = std::localtime(&Now))
        std::strftime(Text, sizeof Text, "%Y-%m-%d", Local);
    return Text;
}

void Daily_Log::Start_Day(const std::string& Date) {
    Date_ = Date;
    Stream_.close();
    std::error_code Ignored;
    std::filesystem::create_directories(Folder_, Ignored);
    File_ = Folder_ / (Prefix + Date + Suffix);
    Stream_.open(File_, std::ios::binary | std::ios::app);
    // Names compare as their dates do.
    const std::string Oldest_Kept = Prefix + Days_Before(Date, Keep_Days_ - 1) + Suffix;
    if (Oldest_Kept.size() != Prefix.size() + 10 + Suffix.size())
        return;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder_, Ignored)) {
        const std::string Name = Entry.path().filename().string();
        if (Is_Log_Name(Name) && Name < Oldest_Kept && Entry.is_regular_file(Ignored))
            std::filesystem::remove(Entry.path(), Ignored);
    }
}

void Daily_Log::Write(std::string_view Line) {
    const std::string Today = Today_();
    if (Today != Date_ || !Stream_.is_open())
        Start_Day(Today);
    Stream_ << Line << "\r\n";
    Stream_.flush();
}
