// The watch's JSON lines read back, alone: what the writer prints comes back as it was handed
// to the sinks, and any other line gives its reason.
#include "Event_Json.h"
#include "Watch_Line.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds an event at one fixed moment, so tests vary only kind, flag, text and controller. Flag is
// 0 for the reachability kinds, which concern no single flag.
Alarm_Event Event(Alarm_Event::Kind What, int Flag, std::string Text, std::string Controller) {
    Alarm_Event Made;
    // This is 2026-12-16 00:07:41.197 UTC; with the offset of 3600 s it reads 01:07:41.197+01:00,
    // the time in the JSON lines below. Changing either value breaks those cases.
    Made.Utc_Ms = 1797379661197;
    Made.Offset_S = 3600;
    Made.What = What;
    Made.Flag = Flag;
    Made.Text = std::move(Text);
    Made.Controller = std::move(Controller);
    return Made;
}

TEST(Read_Watch_Line, WhatTheWatchWritesComesBackAsItWasHandedOver) {
    using K = Alarm_Event::Kind;
    // The texts hold what JSON must escape or encode: quotes, a tab and a letter outside ASCII.
    // Empty ones must come back empty, not as a fault.
    const std::vector<Alarm_Event> Events = {
        Event(K::Raised, 1, "Door open", ""),
        Event(K::Cleared, 64, "", ""),
        Event(K::Raised, 33, "Ölstand \"niedrig\"\tTab", ""),
        Event(K::Unreachable, 0, "TCP socket error (Connection refused).", ""),
        Event(K::Reachable, 0, "", ""),
    };
    // Every event is paired with every name, 20 round trips. The names "unreachable" and "raised"
    // are also state words, so a controller called that must not be mistaken for a state.
    for (const Alarm_Event& Written : Events)
        for (const std::string& Name : {std::string(), std::string("press 2"),
                                        std::string("unreachable"), std::string("raised")}) {
            Alarm_Event Named = Written;
            Named.Controller = Name;
            // An empty name stands for a line without a controller, so the name is asked for only
            // when there is one.
            const std::string Line = Json_Text(Event_Object(Named, !Name.empty()));
            const Watch_Line Read = Read_Watch_Line(QByteArrayView(Line.data(), Line.size()));
            // Asserted first because std::get throws on a variant that holds another type.
            ASSERT_TRUE(std::holds_alternative<Alarm_Event>(Read)) << Line;
            EXPECT_EQ(std::get<Alarm_Event>(Read), Named) << Line;
        }
}

TEST(Read_Watch_Line, LinesAsTheTerminalProgramPrintsThem) {
    using K = Alarm_Event::Kind;
    // Read is the whole variant, so a case checks the type of the result as well as its values.
    // Without a "state", the word under "controller" is the state itself and the event's
    // controller stays empty; with one, as for "east", it is the name. The first two cases are the
    // same instant: 20:37:41 at -03:30, or -12600 s, is 00:07:41 UTC.
    const struct {
        const char* Line;
        Watch_Line Read;
    } Cases[] = {
        {R"({"alarm":5,"alarm_e":2147483648,"time":"2026-12-16T01:07:41.197+01:00"})",
         Watch_Words{"", 1797379661197, 3600, {5, 0x80000000u}}},
        {R"({"alarm":4294967295,"alarm_e":0,"controller":"west","time":"2026-12-15T20:37:41.197-03:30"})",
         Watch_Words{"west", 1797379661197, -12600, {0xFFFFFFFFu, 0}}},
        {R"({"flag":"E003","meaning":"","state":"raised","time":"2026-12-16T01:07:41.197+01:00"})",
         Event(K::Raised, 3, "", "")},
        {R"({"controller":"unreachable","reason":"timeout","time":"2026-12-16T01:07:41.197+01:00"})",
         Event(K::Unreachable, 0, "timeout", "")},
        {R"({"controller":"east","state":"reachable","time":"2026-12-16T01:07:41.197+01:00"})",
         Event(K::Reachable, 0, "", "east")},
        // Followed by the line break it came with.
        {"{\"controller\":\"reachable\",\"time\":\"2026-12-16T01:07:41.197+01:00\"}\n",
         Event(K::Reachable, 0, "", "")},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Read_Watch_Line(C.Line), C.Read) << C.Line;
}

TEST(Read_Watch_Line, AnyOtherLineGivesItsReason) {
    // A valid time, so that the cases built on it fail for the field they are about and not with
    // Bad_Time.
    const std::string T = R"("time":"2026-12-16T01:07:41.197+01:00")";
    // Valid JSON that is no object, such as an array or a bare string, counts as Not_Json too. A
    // controller of null is a fault, not the same as none, and 4294967296 is one more than 32 bits
    // hold.
    const struct {
        std::string Line;
        Line_Fault Fault;
    } Cases[] = {
        {"", Line_Fault::Not_Json},
        {"not JSON", Line_Fault::Not_Json},
        {"[1,2]", Line_Fault::Not_Json},
        {"{\"flag\":\"E001\"", Line_Fault::Not_Json},
        {"\"E001\"", Line_Fault::Not_Json},
        {R"({"flag":"E001","state":"raised","meaning":""})", Line_Fault::Bad_Time},
        {R"({"time":"T1","flag":"E001","state":"raised","meaning":""})", Line_Fault::Bad_Time},
        {R"({"time":5,"alarm":1,"alarm_e":2})", Line_Fault::Bad_Time},
        {"{" + T + R"(,"flag":"E099","state":"raised","meaning":""})", Line_Fault::Bad_Flag},
        {"{" + T + R"(,"flag":"E01","state":"raised","meaning":""})", Line_Fault::Bad_Flag},
        {"{" + T + R"(,"flag":3,"state":"raised","meaning":""})", Line_Fault::Bad_Flag},
        {"{" + T + R"(,"flag":"E001","state":"risen","meaning":""})", Line_Fault::Bad_State},
        {"{" + T + R"(,"flag":"E001","state":"unreachable","meaning":""})", Line_Fault::Bad_State},
        {"{" + T + R"(,"flag":"E001","meaning":""})", Line_Fault::Bad_State},
        {"{" + T + R"(,"flag":"E001","state":"raised"})", Line_Fault::Bad_Text},
        {"{" + T + R"(,"flag":"E001","state":"raised","meaning":7})", Line_Fault::Bad_Text},
        {"{" + T + R"(,"flag":"E001","state":"raised","meaning":"","controller":7})",
         Line_Fault::Bad_Controller},
        {"{" + T + R"(,"controller":"lost"})", Line_Fault::Bad_Controller},
        {"{" + T + R"(,"controller":"raised"})", Line_Fault::Bad_Controller},
        {"{" + T + R"(,"controller":"unreachable"})", Line_Fault::Bad_Text},
        {"{" + T + R"(,"state":"unreachable","reason":"x"})", Line_Fault::Bad_Controller},
        {"{" + T + R"(,"controller":"a","state":"cleared"})", Line_Fault::Bad_State},
        {"{" + T + R"(,"alarm":1})", Line_Fault::Bad_Words},
        {"{" + T + R"(,"alarm":-1,"alarm_e":0})", Line_Fault::Bad_Words},
        {"{" + T + R"(,"alarm":4294967296,"alarm_e":0})", Line_Fault::Bad_Words},
        {"{" + T + R"(,"alarm":1.5,"alarm_e":0})", Line_Fault::Bad_Words},
        {"{" + T + R"(,"alarm":"1","alarm_e":0})", Line_Fault::Bad_Words},
        {"{" + T + R"(,"alarm":1,"alarm_e":0,"controller":null})", Line_Fault::Bad_Controller},
        {"{" + T + "}", Line_Fault::Unknown},
        {"{" + T + R"(,"active":[]})", Line_Fault::Unknown},
    };
    for (const auto& C : Cases) {
        // The view takes its length from the string, so the empty line is passed as zero bytes.
        const Watch_Line Read = Read_Watch_Line(QByteArrayView(C.Line.data(), C.Line.size()));
        ASSERT_TRUE(std::holds_alternative<Line_Fault>(Read)) << C.Line;
        EXPECT_EQ(std::get<Line_Fault>(Read), C.Fault)
            << C.Line << ": " << Fault_Text(std::get<Line_Fault>(Read));
    }
}

TEST(Words_Of, AWholeNumberOf32BitsEach) {
    // The largest word, 2^32 - 1, is given as a double, which holds it exactly.
    EXPECT_EQ(Words_Of(QJsonObject{{"alarm", 0}, {"alarm_e", 4294967295.0}}),
              (Alarm_Words{0, 0xFFFFFFFFu}));
    // A missing word voids the pair; it is not taken as 0.
    EXPECT_EQ(Words_Of(QJsonObject{{"alarm", 1}}), std::nullopt);
    EXPECT_EQ(Words_Of(QJsonObject{{"alarm", 1}, {"alarm_e", -3}}), std::nullopt);
    // 2^32 cut to 32 bits would pass as 0. The shift is done in 64 bits, since an int cannot be
    // shifted that far.
    EXPECT_EQ(Words_Of(QJsonObject{{"alarm", 1}, {"alarm_e", qint64{1} << 32}}), std::nullopt);
}

} // namespace
