#include "History_Query.h"

#include "History_Access.h"
#include "History_Spans.h"
#include "History_Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

using namespace History_Sqlite;

namespace {
constexpr std::int64_t Earliest = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Latest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Chatter_Window_Ms = 60000;
constexpr int Chatter_Raises = 3;
constexpr std::int64_t Flood_Window_Ms = 600000;

History_Event Event_Of(const Statement& Row) {
    History_Event Event;
    Event.Id = Row.Integer(0);
    Event.Utc_Ms = Row.Integer(1);
    Event.Offset_S = static_cast<int>(Row.Integer(2));
    Event.Controller = Row.Text(3);
    Event.What = Kind_From_Word(Row.Raw_Text(4)).value_or(History_Event::Kind::Raised);
    Event.Flag = History_Flag_Number(Row.Raw_Text(5));
    Event.Text = Row.Text(6);
    return Event;
}

// One consistent view of the file for a query made of several statements.
class Read_Snapshot {
public:
    explicit Read_Snapshot(sqlite3* Db) : Db_(Db) { Execute(Db_, "BEGIN"); }
    ~Read_Snapshot() { sqlite3_exec(Db_, "COMMIT", nullptr, nullptr, nullptr); }
    Read_Snapshot(const Read_Snapshot&) = delete;
    Read_Snapshot& operator=(const Read_Snapshot&) = delete;

private:
    sqlite3* Db_;
};

// The report's figures, gathered span by span.
class Report_Sink : public Span_Sink {
public:
    struct Line {
        Flag_Report Report;
        std::int64_t Raises[Chatter_Raises - 1] = {}; // the last raises, latest first
        int Known = 0;
        std::int64_t Span_Unknown_Ms = 0; // of the span being told
    };

    void Raise(int Controller, int Flag, std::int64_t At_Ms) override {
        if (Flag == 0)
            return;
        Line& L = Line_Of(Controller, Flag);
        ++L.Report.Raised;
        if (L.Known == Chatter_Raises - 1 &&
            At_Ms - L.Raises[Chatter_Raises - 2] <= Chatter_Window_Ms)
            L.Report.Chattering = true;
        for (int At = Chatter_Raises - 2; At > 0; --At)
            L.Raises[At] = L.Raises[At - 1];
        L.Raises[0] = At_Ms;
        L.Known = std::min(L.Known + 1, Chatter_Raises - 1);
        Window_.push_back(At_Ms);
        while (Window_.front() <= At_Ms - Flood_Window_Ms)
            Window_.pop_front();
        Peak_ = std::max(Peak_, static_cast<int>(Window_.size()));
    }

    void Unknown(int Controller, int Flag, std::int64_t Start_Ms, std::int64_t End_Ms,
                 bool) override {
        Line& L = Line_Of(Controller, Flag);
        L.Span_Unknown_Ms += End_Ms - Start_Ms;
        L.Report.Unknown_Ms += End_Ms - Start_Ms;
    }

    void Span(int Controller, int Flag, std::int64_t Start_Ms, std::int64_t End_Ms,
              Span_End How) override {
        if (Flag == 0)
            return;
        Line& L = Line_Of(Controller, Flag);
        const std::int64_t Active = End_Ms - Start_Ms - std::exchange(L.Span_Unknown_Ms, 0);
        L.Report.Active_Ms += Active;
        L.Report.Longest_Ms = std::max(L.Report.Longest_Ms, Active);
        L.Report.Still_Active = L.Report.Still_Active || How == Span_End::Open;
    }

    void Last_Read_Active(int Controller, int Flag, std::int64_t Read_Ms) override {
        Line& L = Line_Of(Controller, Flag);
        L.Report.Still_Active = true;
        L.Report.Last_Read_Ms = Read_Ms;
    }

    std::map<std::pair<int, int>, Line> Lines;
    int Peak() const { return Peak_; }

private:
    Line& Line_Of(int Controller, int Flag) {
        Line& L = Lines[{Controller, Flag}];
        L.Report.Flag = Flag;
        return L;
    }

    std::deque<std::int64_t> Window_;
    int Peak_ = 0;
};

// Spans merged where they fall closer together than the resolution.
class Timeline_Sink : public Span_Sink {
public:
    explicit Timeline_Sink(std::int64_t Resolution_Ms) : Resolution_(Resolution_Ms) {}

    void Raise(int, int, std::int64_t) override {}
    void Last_Read_Active(int, int, std::int64_t) override {}

    void Unknown(int Controller, int Flag, std::int64_t Start_Ms, std::int64_t End_Ms,
                 bool Open) override {
        Unknown_Ms_[{Flag, Controller}] += End_Ms - Start_Ms;
        Add({Flag, {}, Start_Ms, End_Ms, Open, 1, Timeline_Span::Kind::Unknown}, Controller);
    }

    void Span(int Controller, int Flag, std::int64_t Start_Ms, std::int64_t End_Ms,
              Span_End How) override {
        Timeline_Span Span{Flag, {}, Start_Ms, End_Ms, How == Span_End::Open, 1};
        Span.Unknown_Ms = std::exchange(Unknown_Ms_[{Flag, Controller}], 0);
        Span.Cleared = How == Span_End::Cleared;
        Add(std::move(Span), Controller);
    }

    // By flag, controller, then the active spans before the unknown stretches drawn over them.
    std::map<std::tuple<int, int, Timeline_Span::Kind>, std::vector<Timeline_Span>> Rows;

private:
    void Add(Timeline_Span Span, int Controller) {
        std::vector<Timeline_Span>& Row = Rows[{Span.Flag, Controller, Span.What}];
        if (!Row.empty() && Span.Start_Ms - Row.back().End_Ms < Resolution_) {
            Timeline_Span& Last = Row.back();
            Last.End_Ms = std::max(Last.End_Ms, Span.End_Ms);
            Last.Open = Last.Open || Span.Open;
            Last.Unknown_Ms += Span.Unknown_Ms;
            Last.Cleared = Span.Cleared;
            ++Last.Count;
            return;
        }
        Row.push_back(std::move(Span));
    }

    std::int64_t Resolution_;
    std::map<std::pair<int, int>, std::int64_t> Unknown_Ms_; // of the span being told
};
} // namespace

std::optional<History_Query> History_Query::Open(const std::string& Path, std::string& Error) {
    const File_Check Check = Check_File(Path);
    switch (Check.What) {
    case File_Check::Kind::Missing:
        Error = Path + ": no alarm history there (no such file)";
        return std::nullopt;
    case File_Check::Kind::Foreign:
        Error = Path + ": not an alarm history: " + Check.Reason;
        return std::nullopt;
    case File_Check::Kind::Broken_Link:
        Error = Path + ": no alarm history there: " + Check.Reason;
        return std::nullopt;
    case File_Check::Kind::Denied:
    case File_Check::Kind::Unreadable:
        Error = Path + ": " + Check.Reason;
        return std::nullopt;
    case File_Check::Kind::Ours:
        break;
    }
    // A -wal or -shm this user may not read fails in SQLite with words that name neither.
    if (const std::optional<std::string> Denied = Read_Denied(Path)) {
        Error = Path + ": " + *Denied;
        return std::nullopt;
    }
    sqlite3* Db = nullptr;
    try {
        Db = History_Sqlite::Open(Path, SQLITE_OPEN_READONLY);
        Check_Schema(Db);
    } catch (const History_Sqlite::Error& Failure) {
        sqlite3_close_v2(Db);
        Error = Path +
                (Failure.Why == History_Sqlite::Error::Fault::Other
                     ? ": cannot read the alarm history: "
                     : ": not a usable alarm history: ") +
                Failure.what();
        return std::nullopt;
    }
    return History_Query(Db);
}

History_Query::History_Query(sqlite3* Db) : Db_(Db) {}

History_Query::History_Query(History_Query&& Other) noexcept
    : Db_(std::exchange(Other.Db_, nullptr)), Only_(std::move(Other.Only_)) {}

History_Query& History_Query::operator=(History_Query&& Other) noexcept {
    std::swap(Db_, Other.Db_);
    std::swap(Only_, Other.Only_);
    return *this;
}

History_Query::~History_Query() { sqlite3_close_v2(Db_); }

std::vector<History_Event> History_Query::Events(const History_Period& Period, std::size_t Limit,
                                                 std::int64_t After_Id, bool Newest_First) const {
    std::int64_t From = Period.From.value_or(Earliest);
    std::int64_t Until = Period.Until.value_or(Latest);
    // Keyset paging: the range starts at the last event given, so a page is an index seek.
    std::int64_t After_Ms = 0;
    if (After_Id != 0) {
        Statement After(Db_, "SELECT utc_ms FROM events WHERE id = ?1");
        if (!After.Bind(1, After_Id).Step())
            return {};
        After_Ms = After.Integer(0);
        if (Newest_First)
            Until = std::min(Until, After_Ms + 1);
        else
            From = std::max(From, After_Ms);
    }
    static const std::string Forward =
        "SELECT id, utc_ms, offset_s, controller, kind, flag, text FROM events "
        "WHERE utc_ms >= ?1 AND utc_ms < ?2 AND (?3 = 0 OR utc_ms > ?4 OR id > ?3)" +
        Filter_Sql(6) + " ORDER BY utc_ms, id LIMIT ?5";
    static const std::string Backward =
        "SELECT id, utc_ms, offset_s, controller, kind, flag, text FROM events "
        "WHERE utc_ms >= ?1 AND utc_ms < ?2 AND (?3 = 0 OR utc_ms < ?4 OR id < ?3)" +
        Filter_Sql(6) + " ORDER BY utc_ms DESC, id DESC LIMIT ?5";
    Statement Rows(Db_, (Newest_First ? Backward : Forward).c_str());
    Rows.Bind(1, From).Bind(2, Until).Bind(3, After_Id).Bind(4, After_Ms).Bind(6, Only_);
    Rows.Bind(5, static_cast<std::int64_t>(std::min<std::size_t>(Limit, Latest)));
    std::vector<History_Event> Found;
    while (Rows.Step())
        Found.push_back(Event_Of(Rows));
    return Found;
}

std::int64_t History_Query::Count(const History_Period& Period) const {
    static const std::string Sql =
        "SELECT count(*) FROM events WHERE utc_ms >= ?1 AND utc_ms < ?2" + Filter_Sql(3);
    Statement Rows(Db_, Sql.c_str());
    Rows.Bind(1, Period.From.value_or(Earliest)).Bind(2, Period.Until.value_or(Latest));
    Rows.Bind(3, Only_).Step();
    return Rows.Integer(0);
}

void History_Query::Only_Controllers(const std::vector<std::string>& Names) {
    Only_ = Controller_Filter(Names);
}

History_Report History_Query::Report(const History_Period& Period, std::int64_t Now_Ms) const {
    const Read_Snapshot Snapshot(Db_);
    Span_Scan Scan(Db_, Period.From ? &*Period.From : nullptr, Period.Until.value_or(Latest),
                   Now_Ms, Only_);
    Report_Sink Sink;
    Scan.Run(Sink);
    History_Report Report;
    Report.From_Ms = Scan.From_Ms();
    Report.Until_Ms = Scan.Until_Ms();
    Report.Events = Scan.Events();
    Report.Peak_10_Min = Sink.Peak();
    Statement Meaning(Db_, "SELECT text FROM events WHERE id = ?1");
    for (auto& [Key, Line] : Sink.Lines) {
        Line.Report.Controller = Scan.Controllers()[static_cast<std::size_t>(Key.first)];
        if (Meaning.Bind(1, Scan.Last_Event(Key.first, Key.second)).Step())
            Line.Report.Meaning = Meaning.Text(0);
        Meaning.Reset();
        Report.Flags.push_back(std::move(Line.Report));
    }
    std::stable_sort(Report.Flags.begin(), Report.Flags.end(),
                     [](const Flag_Report& A, const Flag_Report& B) {
                         if (A.Raised != B.Raised)
                             return A.Raised > B.Raised;
                         if (A.Flag != B.Flag)
                             return A.Flag < B.Flag;
                         return A.Controller < B.Controller;
                     });
    return Report;
}

std::vector<Timeline_Span> History_Query::Timeline(const History_Period& Period,
                                                   std::int64_t Resolution_Ms,
                                                   std::int64_t Now_Ms) const {
    const Read_Snapshot Snapshot(Db_);
    Span_Scan Scan(Db_, Period.From ? &*Period.From : nullptr, Period.Until.value_or(Latest),
                   Now_Ms, Only_);
    Timeline_Sink Sink(Resolution_Ms);
    Scan.Run(Sink);
    std::vector<Timeline_Span> Spans;
    for (auto& [Key, Row] : Sink.Rows)
        for (Timeline_Span& Span : Row) {
            Span.Controller = Scan.Controllers()[static_cast<std::size_t>(std::get<1>(Key))];
            Spans.push_back(std::move(Span));
        }
    // By flag, then controller name (the map held the controllers' order of appearance).
    std::stable_sort(Spans.begin(), Spans.end(),
                     [](const Timeline_Span& A, const Timeline_Span& B) {
                         return A.Flag != B.Flag ? A.Flag < B.Flag : A.Controller < B.Controller;
                     });
    return Spans;
}

std::int64_t History_Query::Data_Version() const {
    Statement Version(Db_, "PRAGMA data_version");
    Version.Step();
    return Version.Integer(0);
}
