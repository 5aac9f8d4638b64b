#pragma once

#include <cstdint>
#include <optional>
#include <string>

// One change a watch reported, as the alarm history keeps it.
struct History_Event {
    enum class Kind { Raised, Cleared, Unreachable, Reachable };

    std::int64_t Id = 0;     // the row's id once stored; 0 before
    std::int64_t Utc_Ms = 0; // milliseconds since 1970-01-01T00:00Z
    int Offset_S = 0;        // the local offset from UTC the watch showed the time with
    std::string Controller;  // as the watch names it ("controller" for a lone one)
    Kind What = Kind::Raised;
    int Flag = 0;     // 1 to 64 for Raised and Cleared, 0 otherwise
    std::string Text; // the flag's meaning then, or the reason it was unreachable

    friend bool operator==(const History_Event&, const History_Event&) = default;
};

// "raised", "cleared", "unreachable", "reachable": the words the file and the outputs use.
const char* Kind_Word(History_Event::Kind What);
std::optional<History_Event::Kind> Kind_From_Word(const char* Word);

// "E003" for 3, as the file keeps a flag; "" outside 1 to 64. And back: 0 for no flag.
std::string History_Flag_Name(int Flag);
int History_Flag_Number(const char* Name);
