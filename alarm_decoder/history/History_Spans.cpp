#include "History_Spans.h"

#include "History_Event.h"
#include "History_Sqlite.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace History_Sqlite;

namespace {
constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

std::string Lower(std::string Text) {
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}
} // namespace

std::string Controller_Filter(const std::vector<std::string>& Names) {
    if (Names.empty())
        return {};
    std::string Filter = "/";
    for (const std::string& Name : Names)
        Filter += Lower(Name) + '/';
    return Filter;
}

bool In_Filter(const std::string& Filter, const std::string& Name) {
    return Filter.empty() || Filter.find('/' + Lower(Name) + '/') != std::string::npos;
}

std::string Filter_Sql(int Number) {
    const std::string P = '?' + std::to_string(Number);
    // SQLite's lower() folds ASCII alone, as Lower does.
    return " AND (" + P + " = '' OR instr(" + P + ", '/' || lower(controller) || '/') > 0)";
}

Span_Scan::Span_Scan(sqlite3* Db, const std::int64_t* From_Ms, std::int64_t Until_Ms,
                     std::int64_t Now_Ms, std::string Only)
    : Db_(Db), Only_(std::move(Only)), Until_(std::min(Until_Ms, Now_Ms)), Now_(Now_Ms) {
    if (From_Ms != nullptr) {
        From_ = *From_Ms;
    } else {
        // In the index's order, so that the first event of the chosen is a step, not a scan.
        const std::string Sql =
            "SELECT utc_ms FROM events WHERE 1" + Filter_Sql(1) + " ORDER BY utc_ms LIMIT 1";
        Statement First(Db_, Sql.c_str());
        First.Bind(1, Only_);
        From_ = First.Step() ? First.Integer(0) : Until_;
    }
    From_ = std::min(From_, Until_);
}

int Span_Scan::Controller_Index(const char* Name) {
    // Almost every event names the controller the one before named.
    if (Last_Controller_ >= 0 &&
        std::strcmp(Controllers_[static_cast<std::size_t>(Last_Controller_)].c_str(), Name) == 0)
        return Last_Controller_;
    const auto [At, Added] =
        Controller_Ids_.try_emplace(Name, static_cast<int>(Controllers_.size()));
    if (Added) {
        Controllers_.emplace_back(Name);
        Keys_.emplace_back();
        Read_Active_.emplace_back();
        for (auto& [Id, W] : Watches_) {
            W.Flags.push_back(0);
            W.Unreachable.push_back(false);
            W.Seen.push_back(false);
        }
    }
    Last_Controller_ = At->second;
    return Last_Controller_;
}

Span_Scan::Watch& Span_Scan::Watch_State(std::int64_t Id) {
    const auto [At, Added] = Watches_.try_emplace(Id);
    if (Added) {
        At->second.End_Ms = Never;
        At->second.Flags.assign(Controllers_.size(), 0);
        At->second.Unreachable.assign(Controllers_.size(), false);
        At->second.Seen.assign(Controllers_.size(), false);
    }
    return At->second;
}

void Span_Scan::Load_Watches() {
    Statement Rows(Db_, "SELECT id, started_utc_ms, seen_utc_ms, stopped_utc_ms FROM watches "
                        "WHERE started_utc_ms < ?1");
    Rows.Bind(1, Until_);
    while (Rows.Step()) {
        const std::int64_t Seen = Rows.Integer(2);
        const std::int64_t End = !Rows.Is_Null(3)                ? Rows.Integer(3)
                                 : Now_ - Seen > Silent_Watch_Ms ? Seen
                                                                 : Never;
        if (End <= From_)
            continue;
        Watch& W = Watch_State(Rows.Integer(0));
        W.Started_Ms = Rows.Integer(1);
        W.End_Ms = End;
        if (End < Until_)
            Ends_.emplace_back(End, Rows.Integer(0));
    }
    std::sort(Ends_.begin(), Ends_.end(), std::greater<>());
}

void Span_Scan::Load_State_At_Start(Span_Sink& Sink) {
    // Per watch already running at the start, the last word on each flag before it: 65 short
    // index lookups per controller.
    Statement Names(Db_, "WITH RECURSIVE names (name) AS ("
                         " SELECT min(controller) FROM events WHERE watch = ?1"
                         " UNION ALL SELECT (SELECT min(controller) FROM events"
                         "  WHERE watch = ?1 AND controller > names.name)"
                         " FROM names WHERE names.name IS NOT NULL)"
                         " SELECT name FROM names WHERE name IS NOT NULL");
    Statement Flag_Last(Db_, "SELECT id, utc_ms, kind FROM events WHERE watch = ?1 AND "
                             "controller = ?2 AND flag = ?3 AND utc_ms < ?4 "
                             "ORDER BY utc_ms DESC, id DESC LIMIT 1");
    Statement Link_Last(Db_, "SELECT id, utc_ms, kind FROM events WHERE watch = ?1 AND "
                             "controller = ?2 AND flag IS NULL AND utc_ms < ?4 "
                             "ORDER BY utc_ms DESC, id DESC LIMIT 1");
    std::vector<std::int64_t> Running;
    for (const auto& [Id, W] : Watches_)
        if (W.Started_Ms < From_)
            Running.push_back(Id);
    std::sort(Running.begin(), Running.end());
    for (const std::int64_t Id : Running) {
        std::vector<std::string> Names_Of_Watch;
        Names.Bind(1, Id);
        while (Names.Step())
            if (In_Filter(Only_, Names.Text(0)))
                Names_Of_Watch.push_back(Names.Text(0));
        Names.Reset();
        for (const std::string& Name : Names_Of_Watch) {
            const int Controller = Controller_Index(Name.c_str());
            Watch& W = Watches_.at(Id);
            W.Seen[static_cast<std::size_t>(Controller)] = true;
            // Flag 0 first: a flag active before an outage that goes on is unknown.
            for (int Flag = 0; Flag <= 64; ++Flag) {
                Statement& Last = Flag == 0 ? Link_Last : Flag_Last;
                Last.Bind(1, Id).Bind(2, Name).Bind(4, From_);
                if (Flag != 0)
                    Last.Bind(3, Flag_Name(Flag));
                if (Last.Step()) {
                    Note(Controller, Flag, Last.Integer(0), Last.Integer(1));
                    const std::string Kind = Last.Text(2);
                    if (Kind == "unreachable") {
                        Set(W, Controller, 0, true);
                        Enter(Sink, Controller, 0, From_, false);
                    } else if (Kind == "raised") {
                        Set(W, Controller, Flag, true);
                        const bool Lost = W.Unreachable[static_cast<std::size_t>(Controller)];
                        Change(Sink, Controller, Flag, From_, Lost ? 0 : 1, Lost ? 1 : 0,
                               Span_End::Cleared);
                    }
                }
                Last.Reset();
            }
        }
    }
}

void Span_Scan::Note(int Controller, int Flag, std::int64_t Id, std::int64_t At_Ms) {
    Key& K = Keys_[static_cast<std::size_t>(Controller)][static_cast<std::size_t>(Flag)];
    if (K.Last_Id == 0 || At_Ms > K.Last_Ms || (At_Ms == K.Last_Ms && Id > K.Last_Id)) {
        K.Last_Id = Id;
        K.Last_Ms = At_Ms;
    }
}

bool Span_Scan::Set(Watch& W, int Controller, int Flag, bool Active) {
    const auto C = static_cast<std::size_t>(Controller);
    if (Flag == 0) {
        const bool Was = W.Unreachable[C];
        W.Unreachable[C] = Active;
        return Was != Active;
    }
    const std::uint64_t Bit = std::uint64_t{1} << (Flag - 1);
    const bool Was = (W.Flags[C] & Bit) != 0;
    W.Flags[C] = Active ? W.Flags[C] | Bit : W.Flags[C] & ~Bit;
    return Was != Active;
}

void Span_Scan::Enter(Span_Sink& Sink, int Controller, int Flag, std::int64_t At_Ms, bool Raised) {
    Key& K = Keys_[static_cast<std::size_t>(Controller)][static_cast<std::size_t>(Flag)];
    if (K.Count++ != 0)
        return;
    K.Start_Ms = At_Ms;
    if (Raised)
        Sink.Raise(Controller, Flag, At_Ms);
}

void Span_Scan::Leave(Span_Sink& Sink, int Controller, int Flag, std::int64_t At_Ms) {
    Key& K = Keys_[static_cast<std::size_t>(Controller)][static_cast<std::size_t>(Flag)];
    if (K.Count == 0 || --K.Count != 0)
        return;
    Sink.Span(Controller, Flag, K.Start_Ms, At_Ms, Span_End::Cleared);
}

namespace {
enum class Known { Off, Unknown, Active };
} // namespace

void Span_Scan::Change(Span_Sink& Sink, int Controller, int Flag, std::int64_t At_Ms, int Seeing,
                       int Unknown, Span_End If_Ended, bool Raised) {
    Key& K = Keys_[static_cast<std::size_t>(Controller)][static_cast<std::size_t>(Flag)];
    const auto State = [&K] {
        return K.Count > 0 ? Known::Active : K.Unknown > 0 ? Known::Unknown : Known::Off;
    };
    const Known Before = State();
    K.Count = std::max(0, K.Count + Seeing);
    K.Unknown = std::max(0, K.Unknown + Unknown);
    const Known After = State();
    if (Before == After)
        return;
    if (Before == Known::Off) {
        K.Start_Ms = At_Ms;
        K.Unknown_Since = At_Ms;
        K.Read_Active = false;
        if (Raised)
            Sink.Raise(Controller, Flag, At_Ms);
        return;
    }
    if (After == Known::Unknown) {
        K.Unknown_Since = At_Ms;
        return;
    }
    if (After == Known::Active) {
        // Read again and active still: the same alarm, with a stretch nobody saw.
        if (At_Ms > K.Unknown_Since)
            Sink.Unknown(Controller, Flag, K.Unknown_Since, At_Ms, false);
        return;
    }
    // Ended: where it was unknown, at the last read that saw it.
    const std::int64_t End = Before == Known::Unknown ? K.Unknown_Since : At_Ms;
    Sink.Span(Controller, Flag, K.Start_Ms, End, If_Ended);
    if (If_Ended == Span_End::Last_Read) {
        K.Read_Active = true;
        K.Read_Ms = End;
        Read_Active_[static_cast<std::size_t>(Controller)].push_back(Flag);
    }
}

void Span_Scan::Set_Reachable(Span_Sink& Sink, Watch& W, int Controller, std::int64_t At_Ms,
                              bool Reachable) {
    if (!Set(W, Controller, 0, !Reachable))
        return;
    if (Reachable)
        Leave(Sink, Controller, 0, At_Ms);
    else
        Enter(Sink, Controller, 0, At_Ms, true);
    const std::uint64_t Flags = W.Flags[static_cast<std::size_t>(Controller)];
    for (int Flag = 1; Flag <= 64; ++Flag)
        if (Flags >> (Flag - 1) & 1)
            Change(Sink, Controller, Flag, At_Ms, Reachable ? 1 : -1, Reachable ? -1 : 1,
                   Span_End::Cleared);
}

bool Span_Scan::Others_Read(const Watch& Ended, int Controller) const {
    const auto C = static_cast<std::size_t>(Controller);
    return std::any_of(Watches_.begin(), Watches_.end(), [&](const auto& Entry) {
        const Watch& W = Entry.second;
        return &W != &Ended && !W.Ended && W.Seen[C] && !W.Unreachable[C];
    });
}

void Span_Scan::Read_Of(int Controller) {
    // A watch read the controller after the one that last saw these active had ended.
    std::vector<int>& Flags = Read_Active_[static_cast<std::size_t>(Controller)];
    for (const int Flag : Flags)
        Keys_[static_cast<std::size_t>(Controller)][static_cast<std::size_t>(Flag)].Read_Active =
            false;
    Flags.clear();
}

void Span_Scan::End_Watch(Span_Sink& Sink, Watch& Ended, std::int64_t At_Ms) {
    if (Ended.Ended)
        return;
    for (std::size_t C = 0; C < Controllers_.size(); ++C) {
        const int Controller = static_cast<int>(C);
        // Another watch that reads it knows better what became of its flags.
        const Span_End How = Ended.Flags[C] != 0 && Others_Read(Ended, Controller)
                                 ? Span_End::Cleared
                                 : Span_End::Last_Read;
        const bool Lost = Ended.Unreachable[C];
        for (int Flag = 1; Flag <= 64; ++Flag)
            if (Ended.Flags[C] >> (Flag - 1) & 1)
                Change(Sink, Controller, Flag, At_Ms, Lost ? 0 : -1, Lost ? -1 : 0, How);
        if (Lost)
            Leave(Sink, Controller, 0, At_Ms);
        Ended.Flags[C] = 0;
        Ended.Unreachable[C] = false;
    }
    Ended.Ended = true;
}

void Span_Scan::Run(Span_Sink& Sink) {
    Load_Watches();
    Load_State_At_Start(Sink);
    // Column by column as the index gives them; the meanings are looked up afterwards, for
    // the few keys that need one.
    const std::string Sql = "SELECT id, utc_ms, watch, controller, kind, flag FROM events "
                            "WHERE utc_ms >= ?1 AND utc_ms < ?2" +
                            Filter_Sql(3) + " ORDER BY utc_ms";
    Statement Rows(Db_, Sql.c_str());
    Rows.Bind(1, From_).Bind(2, Until_).Bind(3, Only_);
    while (Rows.Step()) {
        ++Events_;
        const std::int64_t Id = Rows.Integer(0);
        const std::int64_t At = Rows.Integer(1);
        while (!Ends_.empty() && Ends_.back().first < At) {
            End_Watch(Sink, Watch_State(Ends_.back().second), Ends_.back().first);
            Ends_.pop_back();
        }
        const int Controller = Controller_Index(Rows.Raw_Text(3));
        Watch& W = Watch_State(Rows.Integer(2));
        if (W.Ended)
            continue;
        const char* Kind = Rows.Raw_Text(4);
        const int Flag = History_Flag_Number(Rows.Raw_Text(5));
        const bool Link = Kind[0] == 'u' || (Kind[0] == 'r' && Kind[2] == 'a');
        if (Link != (Flag == 0))
            continue;
        Note(Controller, Flag, Id, At);
        W.Seen[static_cast<std::size_t>(Controller)] = true;
        if (Link) {
            const bool Reachable = Kind[0] == 'r';
            Set_Reachable(Sink, W, Controller, At, Reachable);
            if (Reachable)
                Read_Of(Controller);
            continue;
        }
        // A flag read: the controller answered, whether or not it was said.
        Set_Reachable(Sink, W, Controller, At, true);
        const bool Active = std::strcmp(Kind, "raised") == 0;
        if (Set(W, Controller, Flag, Active))
            Change(Sink, Controller, Flag, At, Active ? 1 : -1, 0, Span_End::Cleared, Active);
        Read_Of(Controller);
    }
    for (; !Ends_.empty(); Ends_.pop_back())
        End_Watch(Sink, Watch_State(Ends_.back().second), Ends_.back().first);
    for (std::size_t C = 0; C < Keys_.size(); ++C)
        for (int Flag = 0; Flag <= 64; ++Flag) {
            const Key& K = Keys_[C][static_cast<std::size_t>(Flag)];
            const int Controller = static_cast<int>(C);
            if (K.Count == 0 && K.Unknown > 0) {
                if (Until_ > K.Unknown_Since)
                    Sink.Unknown(Controller, Flag, K.Unknown_Since, Until_, true);
                Sink.Span(Controller, Flag, K.Start_Ms, Until_, Span_End::Open);
                Sink.Last_Read_Active(Controller, Flag, K.Unknown_Since);
            } else if (K.Count > 0) {
                Sink.Span(Controller, Flag, K.Start_Ms, Until_, Span_End::Open);
            } else if (K.Read_Active && Flag != 0) {
                Sink.Last_Read_Active(Controller, Flag, K.Read_Ms);
            }
        }
}

std::int64_t Span_Scan::Last_Event(int Controller, int Flag) const {
    return Keys_[static_cast<std::size_t>(Controller)][static_cast<std::size_t>(Flag)].Last_Id;
}
