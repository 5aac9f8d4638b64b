#pragma once

#include "History_Event.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// A period of the history, in UTC milliseconds: From inclusive, Until exclusive. Unset ends
// are open.
struct History_Period {
    std::optional<std::int64_t> From;
    std::optional<std::int64_t> Until;
};

// One flag's line of the report.
struct Flag_Report {
    int Flag = 0;                // 1 to 64
    std::string Controller;      // as the watch named it
    int Raised = 0;              // raises inside the period; 0 for a flag active throughout
    std::int64_t Active_Ms = 0;  // time known active inside the period
    std::int64_t Longest_Ms = 0; // the longest single span's time known active, clipped
    // Time inside its spans in which its controller could not be read: neither active nor not.
    std::int64_t Unknown_Ms = 0;
    bool Chattering = false;   // raised 3 times or more within some 60 seconds
    bool Still_Active = false; // active at the last read of its controller up to the period's end
    // Where that read came before the period's end (its watch ended, or the controller has
    // been unreachable since): its time.
    std::optional<std::int64_t> Last_Read_Ms;
    std::string Meaning; // the latest meaning recorded for it
};

struct History_Report {
    // Every flag raised or active in the period: the most raised first, then by flag.
    std::vector<Flag_Report> Flags;
    std::int64_t From_Ms = 0; // the period as the report covers it
    std::int64_t Until_Ms = 0;
    std::int64_t Events = 0; // events of every kind inside the period
    int Peak_10_Min = 0;     // the most raises inside any 10 minutes
};

// A span on the timeline: a flag active, or the controller unreachable; or, drawn over a flag's
// span, a stretch of it in which its controller could not be read. Where more spans fall into
// one Resolution_Ms than can be told apart, they come merged, with Count telling how many.
struct Timeline_Span {
    enum class Kind { Active, Unknown };
    int Flag = 0; // 0: the controller unreachable
    std::string Controller;
    std::int64_t Start_Ms = 0;
    std::int64_t End_Ms = 0; // the period's end (or now) where still open
    bool Open = false;
    int Count = 1;
    Kind What = Kind::Active;
    std::int64_t Unknown_Ms = 0; // of an active span: its unknown stretches together
    bool Cleared = true;         // of a closed active span: false where its watch ended first
};

// The reading side: opens the file read-only, never creates, changes or replaces it.
class History_Query {
public:
    // The file opened, or nullopt with Error naming it and the reason: missing, not an alarm
    // history (another program's file, a corrupt database), or a newer schema.
    static std::optional<History_Query> Open(const std::string& Path, std::string& Error);
    History_Query(History_Query&&) noexcept;
    History_Query& operator=(History_Query&&) noexcept;
    ~History_Query();

    // Events in the period in time order (Newest_First reverses it), at most Limit, after
    // the event with id After_Id in that order (0: from the start). Pages through a large
    // history without holding it.
    std::vector<History_Event> Events(const History_Period& Period, std::size_t Limit,
                                      std::int64_t After_Id = 0, bool Newest_First = false) const;
    std::int64_t Count(const History_Period& Period) const;

    // The events, the report and the timeline from now on of these controllers only, their
    // names compared regardless of case as a controller file's are; empty: of every one.
    void Only_Controllers(const std::vector<std::string>& Names);

    // Now_Ms ends spans still open, and the period where it has no end.
    History_Report Report(const History_Period& Period, std::int64_t Now_Ms) const;

    // The spans that show inside the period, merged to Resolution_Ms: by flag (0 first), then
    // controller, then time.
    std::vector<Timeline_Span> Timeline(const History_Period& Period, std::int64_t Resolution_Ms,
                                        std::int64_t Now_Ms) const;

    // Grows each time any connection commits to the file: what a follower polls to know that
    // it should read again.
    std::int64_t Data_Version() const;

private:
    explicit History_Query(sqlite3* Db);
    sqlite3* Db_ = nullptr;
    std::string Only_; // Controller_Filter's
};
