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
