#include "Event_Time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

std::string Event_Time_Text(std::int64_t Utc_Ms, int Offset_S) {
    using namespace std::chrono;
    const sys_time<milliseconds> Local{milliseconds{Utc_Ms + std::int64_t{Offset_S} * 1000}};
    const sys_days Day = floor<days>(Local);
    const year_month_day Date{Day};
    const hh_mm_ss Time{Local - Day};
    const int Minutes = std::abs(Offset_S) / 60;
    char Text[48];
    std::snprintf(Text, sizeof Text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d",
                  static_cast<int>(Date.year()), static_cast<unsigned>(Date.month()),
                  static_cast<unsigned>(Date.day()), static_cast<int>(Time.hours().count()),
                  static_cast<int>(Time.minutes().count()),
                  static_cast<int>(Time.seconds().count()),
                  static_cast<int>(Time.subseconds().count()), Offset_S < 0 ? '-' : '+',
                  Minutes / 60, Minutes % 60);
    return Text;
}

std::optional<Event_Moment> Event_Time_From_Text(std::string_view Text) {
    using namespace std::chrono;
    constexpr std::string_view Pattern = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    if (Text.size() != Pattern.size())
        return std::nullopt;
    for (std::size_t I = 0; I < Pattern.size(); ++I) {
        const char C = Text[I];
        const bool Fits = Pattern[I] == 'd'   ? C >= '0' && C <= '9'
                          : Pattern[I] == '+' ? C == '+' || C == '-'
                                              : C == Pattern[I];
        if (!Fits)
            return std::nullopt;
    }
    const auto Number = [Text](std::size_t At, std::size_t Digits) {
        int Value = 0;
        for (std::size_t I = At; I < At + Digits; ++I)
            Value = Value * 10 + (Text[I] - '0');
        return Value;
    };
    const year_month_day Date{year{Number(0, 4)}, month{static_cast<unsigned>(Number(5, 2))},
                              day{static_cast<unsigned>(Number(8, 2))}};
    const int Hours = Number(11, 2), Minutes = Number(14, 2), Seconds = Number(17, 2);
    const int Offset_Hours = Number(24, 2), Offset_Minutes = Number(27, 2);
    if (!Date.ok() || Hours > 23 || Minutes > 59 || Seconds > 59 || Offset_Hours > 23 ||
        Offset_Minutes > 59)
        return std::nullopt;
    const int Offset_S = (Text[23] == '-' ? -1 : 1) * (Offset_Hours * 3600 + Offset_Minutes * 60);
    const sys_time<milliseconds> Local = sys_days(Date) + hours{Hours} + minutes{Minutes} +
                                         seconds{Seconds} + milliseconds{Number(20, 3)};
    return Event_Moment{Local.time_since_epoch().count() - std::int64_t{Offset_S} * 1000, Offset_S};
}
