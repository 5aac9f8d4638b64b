#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

// What the report and the timeline are made of: the spans in which each flag of each
// controller was active (flag 0: the controller unreachable), followed through the events of
// a period as the watches that wrote them saw them. Two watches of one controller count as
// one: a flag is active while any watch that runs sees it active, raised when the first one
// sees it. While its controller cannot be read, a flag active at the read before is unknown:
// a stretch of its span, and one alarm with what follows where the next read finds it active
// still. A watch that ended ends its spans at its last read, even one that was killed (its
// last sign of life), or at the start of an outage it ended in. Not for use outside the
// history library.
enum class Span_End {
    Cleared,
    Last_Read, // its watch ended with it active: what became of it nobody read
    Open,      // active at the period's end
};

// The controllers a query is limited to, as its statements compare them (Filter_Sql, bound to
// a text): "/name/name/" in lower case, "" for every one. Controller names hold no '/'.
std::string Controller_Filter(const std::vector<std::string>& Names);
bool In_Filter(const std::string& Filter, const std::string& Name);
// " AND ..." for a statement of the events table, the filter bound as parameter Number.
std::string Filter_Sql(int Number);

class Span_Sink {
public:
    virtual ~Span_Sink() = default;
    // A raise inside the period (never for flags already active at its start).
    virtual void Raise(int Controller, int Flag, std::int64_t At_Ms) = 0;
    // A stretch of a flag's span in which its controller could not be read; told before the
    // span it lies in. Open: still unknown at the period's end.
    virtual void Unknown(int Controller, int Flag, std::int64_t Start_Ms, std::int64_t End_Ms,
                         bool Open) = 0;
    // A span, clipped to the period, unknown stretches included.
    virtual void Span(int Controller, int Flag, std::int64_t Start_Ms, std::int64_t End_Ms,
                      Span_End How) = 0;
    // At the end: the flag was active at the last read of its controller, made at Read_Ms
    // before the period's end (its watch ended, or the controller is unreachable since).
    virtual void Last_Read_Active(int Controller, int Flag, std::int64_t Read_Ms) = 0;
};

class Span_Scan {
public:
    // A watch that has not written for this long and never said it stopped is taken as ended
    // at its last sign of life.
    static constexpr std::int64_t Silent_Watch_Ms = 150000;

    // Until: the period's end, no later than Now_Ms. From unset: the first event. Only: the
    // controllers followed, as Controller_Filter gives them.
    Span_Scan(sqlite3* Db, const std::int64_t* From_Ms, std::int64_t Until_Ms, std::int64_t Now_Ms,
              std::string Only = {});
    void Run(Span_Sink& Sink);

    std::int64_t From_Ms() const { return From_; }
    std::int64_t Until_Ms() const { return Until_; }
    std::int64_t Events() const { return Events_; }
    const std::vector<std::string>& Controllers() const { return Controllers_; }
    // The id of the latest event of that flag and controller up to the period's end, 0 for none.
    std::int64_t Last_Event(int Controller, int Flag) const;

private:
    struct Key {
        int Count = 0;   // watches that see it active
        int Unknown = 0; // watches that last saw it active and cannot read its controller now
        std::int64_t Start_Ms = 0;
        std::int64_t Unknown_Since = 0; // while only unknown
        std::int64_t Last_Id = 0;
        std::int64_t Last_Ms = 0;
        // Its span ended with its watch, and no read of its controller came after.
        bool Read_Active = false;
        std::int64_t Read_Ms = 0;
    };
    struct Watch {
        std::int64_t Started_Ms = 0;
        std::int64_t End_Ms = 0;
        std::vector<std::uint64_t> Flags; // per controller, bit 0 = E001: as last read
        std::vector<bool> Unreachable;    // per controller
        std::vector<bool> Seen;           // per controller: it has read it
        bool Ended = false;
    };

    int Controller_Index(const char* Name);
    Watch& Watch_State(std::int64_t Id);
    void Load_Watches();
    void Load_State_At_Start(Span_Sink& Sink);
    void Note(int Controller, int Flag, std::int64_t Id, std::int64_t At_Ms);
    void Enter(Span_Sink& Sink, int Controller, int Flag, std::int64_t At_Ms, bool Raised);
    void Leave(Span_Sink& Sink, int Controller, int Flag, std::int64_t At_Ms);
    // A flag's watches that see it, or saw it before an outage, change by these counts.
    void Change(Span_Sink& Sink, int Controller, int Flag, std::int64_t At_Ms, int Seeing,
                int Unknown, Span_End If_Ended, bool Raised = false);
    void Set_Reachable(Span_Sink& Sink, Watch& W, int Controller, std::int64_t At_Ms,
                       bool Reachable);
    void End_Watch(Span_Sink& Sink, Watch& Ended, std::int64_t At_Ms);
    bool Others_Read(const Watch& Ended, int Controller) const;
    void Read_Of(int Controller);
    bool Set(Watch& W, int Controller, int Flag, bool Active);

    sqlite3* Db_;
    std::string Only_;
    std::int64_t From_ = 0;
    std::int64_t Until_ = 0;
    std::int64_t Now_ = 0;
    std::int64_t Events_ = 0;
    std::vector<std::string> Controllers_;
    int Last_Controller_ = -1;
    std::unordered_map<std::string, int> Controller_Ids_;
    std::vector<std::array<Key, 65>> Keys_;
    std::unordered_map<std::int64_t, Watch> Watches_;
    std::vector<std::pair<std::int64_t, std::int64_t>> Ends_; // (end, watch), latest first
    std::vector<std::vector<int>> Read_Active_; // per controller: its keys with Read_Active
};
