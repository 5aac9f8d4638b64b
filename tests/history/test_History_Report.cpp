#include "History_Fixture.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace {
constexpr std::int64_t Now = T0 + 40 * Min;
// The period of the report: half an hour.
const History_Period Period{T0, T0 + 30 * Min};

// Raised at each start, cleared Length later.
std::vector<History_Event> Pulses(int Flag, std::vector<std::int64_t> Starts, std::int64_t Length) {
    std::vector<History_Event> Events;
    for (const std::int64_t Start : Starts) {
        Events.push_back(Flag_Event(Start, Flag, true, "meaning of " + Flag_Name(Flag)));
        Events.push_back(Flag_Event(Start + Length, Flag, false, "meaning of " + Flag_Name(Flag)));
    }
    return Events;
}

// The fixture's watches, each writing its events in time order as a watch does.
class Fixture_History {
public:
    Fixture_History() {
        History_Store Main(Path, 400);
        EXPECT_TRUE(Main.Watch_Started(T0 - 10 * Min).Written);
        std::vector<History_Event> A;
        auto Add = [&A](std::vector<History_Event> More) {
            A.insert(A.end(), More.begin(), More.end());
        };
        // Standing alarms, raised before the period.
        Add({Flag_Event(T0 - 5 * Min, 4, true, "Fan stopped"),
             Flag_Event(T0 - 5 * Min, 5, true, "Door open")});
        Add({Flag_Event(T0 + 2 * Min, 4, false, "Fan stopped (again)")});
        Add(Pulses(1, {T0 + 1 * Min, T0 + 5 * Min}, 0));
        A[A.size() - 3].Utc_Ms += 10 * S; // the first E001 lasts 10 s
        A.back().Utc_Ms += 30 * S;        // the second 30 s
        // Three raises within 40 s: chattering; three within 61 s: not.
        Add(Pulses(2, {T0 + 10 * Min, T0 + 10 * Min + 20 * S, T0 + 10 * Min + 40 * S}, 5 * S));
        Add(Pulses(6, {T0 + 12 * Min, T0 + 12 * Min + 40 * S, T0 + 13 * Min + S}, S));
        // A flood: twelve flags within four minutes.
        for (int I = 0; I < 12; ++I)
            Add(Pulses(10 + I, {T0 + 20 * Min + I * 20 * S}, S));
        Add({Link_Event(T0 + 26 * Min, false, "no answer within 1000 ms"),
             Link_Event(T0 + 27 * Min, true)});
        // Raised near the end, never cleared: active to the period's end.
        Add({Flag_Event(T0 + 29 * Min, 3, true, "Pressure low")});
        Add({Flag_Event(T0 + 35 * Min, 3, false, "Pressure low")});
        std::stable_sort(A.begin(), A.end(), [](const History_Event& X, const History_Event& Y) {
            return X.Utc_Ms < Y.Utc_Ms;
        });
        for (const History_Event& Event : A)
            Write(Main, {Event});
        All.insert(All.end(), A.begin(), A.end());
        // Still running: its last sign of life a moment ago.
        EXPECT_TRUE(Main.Tick(Now - 10 * S).Written);

        // A watch killed while E030 was active: it ends at its last sign of life.
        History_Store Killed(Path, 400);
        EXPECT_TRUE(Killed.Watch_Started(T0 + 14 * Min).Written);
        Write(Killed, {Flag_Event(T0 + 15 * Min, 30, true, "Motor hot")});
        Killed.Tick(T0 + 16 * Min);
        All.push_back(Flag_Event(T0 + 15 * Min, 30, true, "Motor hot"));
    }

    Temp_Dir Dir;
    std::string Path = (Dir.Path() / "history.sqlite").string();
    std::vector<History_Event> All;
};

std::map<int, Flag_Report> By_Flag(const History_Report& Report) {
    std::map<int, Flag_Report> Lines;
    for (const Flag_Report& Line : Report.Flags)
        Lines[Line.Flag] = Line;
    return Lines;
}
} // namespace

TEST(History_Report, FiguresOfKnownSpans) {
    Fixture_History History;
    const History_Report Report = Open_Query(History.Path).Report(Period, Now);
    EXPECT_EQ(Report.From_Ms, T0);
    EXPECT_EQ(Report.Until_Ms, T0 + 30 * Min);
    EXPECT_EQ(Report.Events, std::count_if(History.All.begin(), History.All.end(), [](auto& E) {
                  return E.Utc_Ms >= T0 && E.Utc_Ms < T0 + 30 * Min;
              }));
    // The twelve of the flood and E003 within ten minutes.
    EXPECT_EQ(Report.Peak_10_Min, 13);

    const std::map<int, Flag_Report> Lines = By_Flag(Report);
    const struct {
        int Flag, Raised;
        std::int64_t Active_Ms, Longest_Ms, Unknown_Ms;
        bool Chattering, Still_Active;
        const char* Meaning;
    } Expected[] = {
        {1, 2, 40 * S, 30 * S, 0, false, false, "meaning of E001"},
        {2, 3, 15 * S, 5 * S, 0, true, false, "meaning of E002"},
        {3, 1, 1 * Min, 1 * Min, 0, false, true, "Pressure low"},
        // Active when the period began: raised 0 in it, but a standing alarm counts.
        {4, 0, 2 * Min, 2 * Min, 0, false, false, "Fan stopped (again)"},
        // Through the outage at 26 min: that minute is nobody's knowledge.
        {5, 0, 29 * Min, 29 * Min, Min, false, true, "Door open"},
        {6, 3, 3 * S, S, 0, false, false, "meaning of E006"},
        {10, 1, S, S, 0, false, false, "meaning of E010"},
        {21, 1, S, S, 0, false, false, "meaning of E021"},
        // The killed watch's last sign of life ends its span; the other watch of its
        // controller, still running, never saw it: not still active.
        {30, 1, 1 * Min, 1 * Min, 0, false, false, "Motor hot"},
    };
    for (const auto& Want : Expected) {
        SCOPED_TRACE(Want.Flag);
        ASSERT_TRUE(Lines.count(Want.Flag));
        const Flag_Report& Got = Lines.at(Want.Flag);
        EXPECT_EQ(Got.Raised, Want.Raised);
        EXPECT_EQ(Got.Active_Ms, Want.Active_Ms);
        EXPECT_EQ(Got.Longest_Ms, Want.Longest_Ms);
        EXPECT_EQ(Got.Unknown_Ms, Want.Unknown_Ms);
        EXPECT_EQ(Got.Chattering, Want.Chattering);
        EXPECT_EQ(Got.Still_Active, Want.Still_Active);
        // Read by a watch that runs: nothing older to name.
        EXPECT_FALSE(Got.Last_Read_Ms);
        EXPECT_EQ(Got.Meaning, Want.Meaning);
        EXPECT_EQ(Got.Controller, "controller");
    }
    EXPECT_EQ(Lines.size(), 9u + 10u); // E011 to E020 besides
    // The most raised first, then by flag; the standing alarms last.
    std::vector<int> Order;
    for (const Flag_Report& Line : Report.Flags)
        Order.push_back(Line.Flag);
    std::vector<int> Want_Order = {2, 6, 1, 3};
    for (int Flag = 10; Flag <= 21; ++Flag)
        Want_Order.push_back(Flag);
    Want_Order.insert(Want_Order.end(), {30, 4, 5});
    EXPECT_EQ(Order, Want_Order);
}

TEST(History_Report, PeriodsClipTheSpans) {
    Fixture_History History;
    const History_Query Query = Open_Query(History.Path);
    // Inside E002's chattering: the second and third raise only, not chattering in here.
    auto Lines = By_Flag(Query.Report({T0 + 10 * Min + 2 * S, T0 + 10 * Min + 50 * S}, Now));
    EXPECT_EQ(Lines.at(2).Raised, 2);
    EXPECT_EQ(Lines.at(2).Active_Ms, 3 * S + 5 * S + 5 * S);
    EXPECT_FALSE(Lines.at(2).Chattering);
    EXPECT_TRUE(Lines.at(5).Still_Active);
    EXPECT_EQ(Lines.at(5).Active_Ms, 48 * S);

    // No end: up to now; E003 was cleared after the half hour.
    const History_Report Open = Query.Report({T0, std::nullopt}, Now);
    EXPECT_EQ(Open.Until_Ms, Now);
    Lines = By_Flag(Open);
    EXPECT_EQ(Lines.at(3).Active_Ms, 6 * Min);
    EXPECT_FALSE(Lines.at(3).Still_Active);
    EXPECT_EQ(Lines.at(5).Active_Ms, 39 * Min);
    EXPECT_TRUE(Lines.at(5).Still_Active);

    // No start: from the first event; a period with nothing in it has no lines.
    const History_Report Everything = Query.Report({}, Now);
    EXPECT_EQ(Everything.From_Ms, T0 - 5 * Min);
    EXPECT_EQ(By_Flag(Everything).at(4).Raised, 1);
    const History_Report Before = Query.Report({T0 - 60 * Min, T0 - 30 * Min}, Now);
    EXPECT_TRUE(Before.Flags.empty());
    EXPECT_EQ(Before.Events, 0);
    EXPECT_EQ(Before.Peak_10_Min, 0);
}

TEST(History_Report, TwoWatchesOfOneControllerCountOnce) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite").string();
    History_Store Window(Path, 400);
    History_Store Terminal(Path, 400);
    ASSERT_TRUE(Window.Watch_Started(T0).Written);
    ASSERT_TRUE(Terminal.Watch_Started(T0).Written);
    Write(Window, {Flag_Event(T0 + 7 * Min, 8, true)});
    Write(Terminal, {Flag_Event(T0 + 7 * Min + 100, 8, true)});
    Write(Window, {Flag_Event(T0 + 8 * Min, 8, false)});
    Write(Terminal, {Flag_Event(T0 + 8 * Min + 200, 8, false)});
    ASSERT_TRUE(Window.Watch_Stopped(T0 + 9 * Min).Written);
    ASSERT_TRUE(Terminal.Watch_Stopped(T0 + 9 * Min).Written);
    const History_Report Report = Open_Query(Path).Report({}, T0 + 10 * Min);
    ASSERT_EQ(Report.Flags.size(), 1u);
    EXPECT_EQ(Report.Flags[0].Raised, 1);
    EXPECT_EQ(Report.Flags[0].Active_Ms, Min + 200);
    EXPECT_EQ(Report.Events, 4);
}

TEST(History_Timeline, MergesWhatTheResolutionCannotShow) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite").string();
    {
        History_Store Store(Path, 400);
        ASSERT_TRUE(Store.Watch_Started(T0).Written);
        // E009 chattering at 100 ms for ten seconds, then once more a minute later, left on.
        std::vector<History_Event> Chatter;
        for (int I = 0; I < 100; ++I) {
            Chatter.push_back(Flag_Event(T0 + I * 100, 9, true));
            Chatter.push_back(Flag_Event(T0 + I * 100 + 50, 9, false));
        }
        Write(Store, Chatter);
        Write(Store, {Flag_Event(T0 + Min, 9, true), Link_Event(T0 + Min + S, false, "lost")});
        Write(Store, {Link_Event(T0 + Min + 3 * S, true)});
        Store.Tick(T0 + 2 * Min);
    }
    const History_Query Query = Open_Query(Path);
    const auto Coarse = Query.Timeline({T0, T0 + 2 * Min}, S, T0 + 2 * Min);
    ASSERT_EQ(Coarse.size(), 4u);
    EXPECT_EQ(Coarse[0].Flag, 0);
    EXPECT_EQ(Coarse[0].Controller, "controller");
    EXPECT_EQ(std::pair(Coarse[0].Start_Ms, Coarse[0].End_Ms),
              std::pair(T0 + Min + S, T0 + Min + 3 * S));
    EXPECT_EQ(Coarse[1].Flag, 9);
    EXPECT_EQ(Coarse[1].Count, 100);
    EXPECT_EQ(std::pair(Coarse[1].Start_Ms, Coarse[1].End_Ms), std::pair(T0, T0 + 9950));
    EXPECT_FALSE(Coarse[1].Open);
    EXPECT_EQ(Coarse[2].Count, 1);
    EXPECT_EQ(std::pair(Coarse[2].Start_Ms, Coarse[2].End_Ms), std::pair(T0 + Min, T0 + 2 * Min));
    EXPECT_TRUE(Coarse[2].Open);
    EXPECT_EQ(Coarse[2].Unknown_Ms, 2 * S);
    // The outage across E009's last span, after the span it lies in.
    EXPECT_EQ(Coarse[3].What, Timeline_Span::Kind::Unknown);
    EXPECT_EQ(Coarse[3].Flag, 9);
    EXPECT_EQ(std::pair(Coarse[3].Start_Ms, Coarse[3].End_Ms),
              std::pair(T0 + Min + S, T0 + Min + 3 * S));

    const auto Fine = Query.Timeline({T0, T0 + 2 * Min}, 10, T0 + 2 * Min);
    EXPECT_EQ(Fine.size(), 1u + 100u + 1u + 1u);
    EXPECT_EQ(Fine[1].Count, 1);
    EXPECT_EQ(Fine[1].End_Ms - Fine[1].Start_Ms, 50);
    // A period that starts inside a span shows it from there.
    const auto Late = Query.Timeline({T0 + 90 * S, T0 + 2 * Min}, S, T0 + 2 * Min);
    ASSERT_EQ(Late.size(), 1u);
    EXPECT_EQ(Late[0].Unknown_Ms, 0);
    EXPECT_EQ(Late[0].Start_Ms, T0 + 90 * S);
}

namespace {
History_Event Lost(std::int64_t At) { return Link_Event(At, false, "no answer within 1000 ms"); }
History_Event Back(std::int64_t At) { return Link_Event(At, true); }

// A line of the report, failing where there is none.
Flag_Report Line_Of(const History_Report& Report, int Flag) {
    const auto Lines = By_Flag(Report);
    EXPECT_TRUE(Lines.count(Flag)) << Flag;
    return Lines.count(Flag) ? Lines.at(Flag) : Flag_Report{};
}
} // namespace

TEST(History_Report, AnOutageIsUnknownAndOneAlarmSpansIt) {
    // E003 raised at 1 min, the controller lost at 5 min for 45 s, E003 cleared at 10 min:
    // whatever the watch writes once it reads again.
    const struct {
        const char* Name;
        std::vector<History_Event> Back_Again;
        int Raised;
        std::int64_t Active_Ms, Longest_Ms, Unknown_Ms;
    } Cases[] = {
        {"nothing more",
         {Back(T0 + 5 * Min + 45 * S)},
         1,
         9 * Min - 45 * S,
         9 * Min - 45 * S,
         45 * S},
        {"raised again",
         {Back(T0 + 5 * Min + 45 * S), Flag_Event(T0 + 5 * Min + 45 * S, 3, true)},
         1,
         9 * Min - 45 * S,
         9 * Min - 45 * S,
         45 * S},
        // Cleared some time in the outage: active only while it was seen.
        {"cleared meanwhile",
         {Back(T0 + 5 * Min + 45 * S), Flag_Event(T0 + 5 * Min + 45 * S, 3, false)},
         1,
         4 * Min,
         4 * Min,
         45 * S},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Temp_Dir Dir;
        const std::string Path = (Dir.Path() / "history.sqlite").string();
        History_Store Store(Path, 400);
        ASSERT_TRUE(Store.Watch_Started(T0).Written);
        Write(Store, {Flag_Event(T0 + Min, 3, true)});
        Write(Store, {Lost(T0 + 5 * Min)});
        Write(Store, Case.Back_Again);
        // Raised in the read after the outage: no unknown time of its own.
        Write(Store, {Flag_Event(T0 + 6 * Min, 7, true)});
        if (Case.Active_Ms > 4 * Min)
            Write(Store, {Flag_Event(T0 + 10 * Min, 3, false)});
        Write(Store, {Flag_Event(T0 + 11 * Min, 7, false)});
        ASSERT_TRUE(Store.Tick(T0 + 12 * Min).Written);
        const History_Query Query = Open_Query(Path);
        const History_Report Report = Query.Report({T0, T0 + 15 * Min}, T0 + 12 * Min);
        const Flag_Report E003 = Line_Of(Report, 3);
        EXPECT_EQ(E003.Raised, Case.Raised);
        EXPECT_EQ(E003.Active_Ms, Case.Active_Ms);
        EXPECT_EQ(E003.Longest_Ms, Case.Longest_Ms);
        EXPECT_EQ(E003.Unknown_Ms, Case.Unknown_Ms);
        EXPECT_FALSE(E003.Still_Active);
        const Flag_Report E007 = Line_Of(Report, 7);
        EXPECT_EQ(std::tuple(E007.Raised, E007.Active_Ms, E007.Unknown_Ms),
                  std::tuple(1, 5 * Min, std::int64_t{0}));

        // The timeline: the controller's row, E003's one span across the outage with the
        // stretch nobody saw drawn over it, and E007.
        const auto Spans = Query.Timeline({T0, T0 + 15 * Min}, 1, T0 + 12 * Min);
        ASSERT_EQ(Spans.size(), 4u);
        EXPECT_EQ(std::tuple(Spans[0].Flag, Spans[0].Start_Ms, Spans[0].End_Ms),
                  std::tuple(0, T0 + 5 * Min, T0 + 5 * Min + 45 * S));
        EXPECT_EQ(std::tuple(Spans[1].Flag, Spans[1].What, Spans[1].Start_Ms, Spans[1].Unknown_Ms,
                             Spans[1].Cleared),
                  std::tuple(3, Timeline_Span::Kind::Active, T0 + Min, 45 * S, true));
        EXPECT_EQ(Spans[1].End_Ms,
                  Case.Active_Ms > 4 * Min ? T0 + 10 * Min : T0 + 5 * Min + 45 * S);
        EXPECT_EQ(std::tuple(Spans[2].Flag, Spans[2].What, Spans[2].Start_Ms, Spans[2].End_Ms),
                  std::tuple(3, Timeline_Span::Kind::Unknown, T0 + 5 * Min, T0 + 5 * Min + 45 * S));
        EXPECT_EQ(std::tuple(Spans[3].Flag, Spans[3].What, Spans[3].Unknown_Ms),
                  std::tuple(7, Timeline_Span::Kind::Active, std::int64_t{0}));
    }
}

TEST(History_Report, OutagesAtThePeriodsEdges) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite").string();
    History_Store Store(Path, 400);
    ASSERT_TRUE(Store.Watch_Started(T0).Written);
    Write(Store, {Flag_Event(T0 + Min, 3, true)});
    Write(Store, {Lost(T0 + 5 * Min)});
    Write(Store, {Back(T0 + 7 * Min)});
    Write(Store, {Lost(T0 + 20 * Min)});
    ASSERT_TRUE(Store.Tick(T0 + 25 * Min).Written);
    const History_Query Query = Open_Query(Path);

    // From inside the first outage: unknown from the period's start.
    Flag_Report E003 = Line_Of(Query.Report({T0 + 6 * Min, T0 + 10 * Min}, T0 + 25 * Min), 3);
    EXPECT_EQ(std::tuple(E003.Raised, E003.Active_Ms, E003.Longest_Ms, E003.Unknown_Ms),
              std::tuple(0, 3 * Min, 3 * Min, Min));
    EXPECT_TRUE(E003.Still_Active);
    EXPECT_FALSE(E003.Last_Read_Ms);

    // To inside the second, still going on: still active as last read, at the outage's start.
    E003 = Line_Of(Query.Report({T0, T0 + 22 * Min}, T0 + 25 * Min), 3);
    EXPECT_EQ(std::tuple(E003.Raised, E003.Active_Ms, E003.Longest_Ms, E003.Unknown_Ms),
              std::tuple(1, 17 * Min, 17 * Min, 4 * Min));
    EXPECT_TRUE(E003.Still_Active);
    EXPECT_EQ(E003.Last_Read_Ms, T0 + 20 * Min);
    const auto Spans = Query.Timeline({T0, T0 + 22 * Min}, 1, T0 + 25 * Min);
    ASSERT_EQ(Spans.size(), 2u + 3u);
    EXPECT_TRUE(Spans[4].Open);
    EXPECT_EQ(std::tuple(Spans[4].What, Spans[4].Start_Ms, Spans[4].End_Ms),
              std::tuple(Timeline_Span::Kind::Unknown, T0 + 20 * Min, T0 + 22 * Min));
    EXPECT_EQ(std::tuple(Spans[2].Flag, Spans[2].Open, Spans[2].Unknown_Ms),
              std::tuple(3, true, 4 * Min));
}

TEST(History_Report, AFlagActiveWhenItsWatchStoppedIsStillActiveAsLastRead) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite").string();
    {
        History_Store First(Path, 400);
        ASSERT_TRUE(First.Watch_Started(T0).Written);
        Write(First, {Flag_Event(T0 + Min, 3, true), Flag_Event(T0 + Min, 5, true)});
        Write(First, {Flag_Event(T0 + 2 * Min, 5, false)});
        ASSERT_TRUE(First.Watch_Stopped(T0 + 7 * Min).Written);
    }
    const History_Query Query = Open_Query(Path);
    Flag_Report E003 = Line_Of(Query.Report({T0, T0 + 30 * Min}, T0 + 60 * Min), 3);
    EXPECT_TRUE(E003.Still_Active);
    EXPECT_EQ(E003.Last_Read_Ms, T0 + 7 * Min);
    EXPECT_EQ(E003.Active_Ms, 6 * Min);
    EXPECT_FALSE(Line_Of(Query.Report({T0, T0 + 30 * Min}, T0 + 60 * Min), 5).Still_Active);
    const auto Spans = Query.Timeline({T0, T0 + 30 * Min}, 1, T0 + 60 * Min);
    ASSERT_EQ(Spans.size(), 2u);
    EXPECT_EQ(std::tuple(Spans[0].Flag, Spans[0].End_Ms, Spans[0].Open, Spans[0].Cleared),
              std::tuple(3, T0 + 7 * Min, false, false));
    EXPECT_TRUE(Spans[1].Cleared);

    // The next watch reads the controller and finds E003 clear: no longer, from then on.
    {
        History_Store Next(Path, 400);
        ASSERT_TRUE(Next.Watch_Started(T0 + 20 * Min).Written);
        Write(Next, {Flag_Event(T0 + 20 * Min, 5, true)});
        ASSERT_TRUE(Next.Watch_Stopped(T0 + 25 * Min).Written);
    }
    const History_Query Again = Open_Query(Path);
    EXPECT_TRUE(Line_Of(Again.Report({T0, T0 + 15 * Min}, T0 + 60 * Min), 3).Still_Active);
    E003 = Line_Of(Again.Report({T0, T0 + 30 * Min}, T0 + 60 * Min), 3);
    EXPECT_FALSE(E003.Still_Active);
    EXPECT_FALSE(E003.Last_Read_Ms);
    const Flag_Report E005 = Line_Of(Again.Report({T0, T0 + 30 * Min}, T0 + 60 * Min), 5);
    EXPECT_EQ(std::tuple(E005.Raised, E005.Still_Active, E005.Last_Read_Ms.value_or(0)),
              std::tuple(2, true, T0 + 25 * Min));

    // Stopped in an outage: known to the outage's start, no further, and no unknown time
    // counted past what anybody read.
    Temp_Dir Other;
    const std::string Lost_Path = (Other.Path() / "history.sqlite").string();
    {
        History_Store Store(Lost_Path, 400);
        ASSERT_TRUE(Store.Watch_Started(T0).Written);
        Write(Store, {Flag_Event(T0 + Min, 3, true)});
        Write(Store, {Lost(T0 + 5 * Min)});
        ASSERT_TRUE(Store.Watch_Stopped(T0 + 7 * Min).Written);
    }
    E003 = Line_Of(Open_Query(Lost_Path).Report({T0, T0 + 30 * Min}, T0 + 60 * Min), 3);
    EXPECT_EQ(std::tuple(E003.Active_Ms, E003.Unknown_Ms, E003.Still_Active),
              std::tuple(4 * Min, std::int64_t{0}, true));
    EXPECT_EQ(E003.Last_Read_Ms, T0 + 5 * Min);
}
