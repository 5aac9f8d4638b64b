/*
 * Builds the payloads and metrics by which a Sparkplug host knows the edge node and its
 * controllers, and looks for a rebirth request in a command. The functions keep no state: words,
 * times and meanings come in, finished values go out. A birth tells the full picture, while
 * Changed_Metrics tells only the difference between two reads, under the same names and types. The
 * Seq of 0 in the births is replaced by Sparkplug_Node::Publish; the node's death carries none.
 */
#include "Sparkplug_Metrics.h"

#include "Flag_Meanings.h"

namespace {
// A negative time becomes 0, since the cast alone would wrap it: -1 would turn into
// 18446744073709551615.
std::uint64_t Stamp(std::int64_t Utc_Ms) { return Utc_Ms < 0 ? 0 : std::uint64_t(Utc_Ms); }

Sparkplug_Metric Metric(const std::string& Name, Sparkplug_Type Type,
                        Sparkplug_Metric::Value_Type Value, std::int64_t Utc_Ms) {
    Sparkplug_Metric Made;
    Made.Name = Name;
    Made.Type = Type;
    Made.Value = std::move(Value);
    Made.Timestamp = Stamp(Utc_Ms);
    return Made;
}

// A UInt32 in long_value, as Eclipse Tahu, Ignition and most hosts carry and read it (the
// specification's table names protobuf's uint32 only as the type).
Sparkplug_Metric::Value_Type UInt32_Value(std::uint32_t Value) { return std::uint64_t{Value}; }

void Add_Word(std::vector<Sparkplug_Metric>& Into, const std::string& Name, std::uint32_t Word,
              std::int64_t Utc_Ms) {
    Into.push_back(Metric(Name, Sparkplug_Type::UInt32, UInt32_Value(Word), Utc_Ms));
}

// Flags count from 1 and bits from 0: flag 1 is bit 0, flag 33 is bit 32. Flag must be at least 1,
// as a shift by a negative count is undefined.
bool Flag_Set(std::uint64_t Bits, int Flag) { return (Bits >> (Flag - 1) & 1U) != 0; }
} // namespace

Sparkplug_Payload Node_Death(std::uint64_t Bd_Seq, std::int64_t Now_Ms) {
    return {Stamp(Now_Ms),
            std::nullopt,
            {Metric(Sparkplug_Metrics::Bd_Seq, Sparkplug_Type::Int64, Bd_Seq, Now_Ms)}};
}

// Bd_Seq must be the number in this connection's will, so that the host can match a later death to
// this birth.
Sparkplug_Payload Node_Birth(std::uint64_t Bd_Seq, std::int64_t Now_Ms, const std::string& Version,
                             std::size_t Controllers) {
    return {Stamp(Now_Ms),
            0,
            {Metric(Sparkplug_Metrics::Bd_Seq, Sparkplug_Type::Int64, Bd_Seq, Now_Ms),
             Metric(Sparkplug_Metrics::Rebirth, Sparkplug_Type::Boolean, false, Now_Ms),
             Metric(Sparkplug_Metrics::Version, Sparkplug_Type::String, Version, Now_Ms),
             Metric(Sparkplug_Metrics::Controllers, Sparkplug_Type::UInt32,
                    UInt32_Value(std::uint32_t(Controllers)), Now_Ms)}};
}

Sparkplug_Payload Device_Birth(const Alarm_Words& Words, std::int64_t Read_Ms, std::int64_t Now_Ms,
                               const Flag_Meanings& Meanings) {
    Sparkplug_Payload Birth{Stamp(Now_Ms), 0, {}};
    Birth.Metrics.reserve(3 + Flag_Count);
    Add_Word(Birth.Metrics, Sparkplug_Metrics::Alarm, Words.Alarm, Read_Ms);
    Add_Word(Birth.Metrics, Sparkplug_Metrics::Alarm_E, Words.Alarm_E, Read_Ms);
    Birth.Metrics.push_back(Reachable_Metric(true, Read_Ms));
    const std::uint64_t Bits = Flag_Bits(Words);
    for (int Flag = 1; Flag <= Flag_Count; ++Flag) {
        Sparkplug_Metric Made =
            Metric(Flag_Name(Flag), Sparkplug_Type::Boolean, Flag_Set(Bits, Flag), Read_Ms);
        Made.Properties.emplace_back(Sparkplug_Metrics::Meaning, Meanings.Meaning(Flag));
        Birth.Metrics.push_back(std::move(Made));
    }
    return Birth;
}

std::vector<Sparkplug_Metric> Changed_Metrics(const std::optional<Alarm_Words>& Before,
                                              const Alarm_Words& After, std::int64_t Read_Ms) {
    std::vector<Sparkplug_Metric> Changed;
    if (!Before || Before->Alarm != After.Alarm)
        Add_Word(Changed, Sparkplug_Metrics::Alarm, After.Alarm, Read_Ms);
    if (!Before || Before->Alarm_E != After.Alarm_E)
        Add_Word(Changed, Sparkplug_Metrics::Alarm_E, After.Alarm_E, Read_Ms);
    const std::uint64_t Now = Flag_Bits(After);
    // With a Before, XOR leaves the bits that differ: 0101 to 0110 gives 0011, so flag 1 is told
    // as false and flag 2 as true. With none, all 64 bits count as flipped, so that clear flags
    // are told too.
    const std::uint64_t Flipped = Before ? Flag_Bits(*Before) ^ Now : ~std::uint64_t{0};
    for (const int Flag : Active_Flags(Flipped))
        Changed.push_back(
            Metric(Flag_Name(Flag), Sparkplug_Type::Boolean, Flag_Set(Now, Flag), Read_Ms));
    return Changed;
}

Sparkplug_Metric Reachable_Metric(bool Reachable, std::int64_t Read_Ms) {
    return Metric(Sparkplug_Metrics::Reachable, Sparkplug_Type::Boolean, Reachable, Read_Ms);
}

Sparkplug_Metric Event_Metric(const Alarm_Event& Event) {
    switch (Event.What) {
    case Alarm_Event::Kind::Raised:
    case Alarm_Event::Kind::Cleared:
        return Metric(Flag_Name(Event.Flag), Sparkplug_Type::Boolean,
                      Event.What == Alarm_Event::Kind::Raised, Event.Utc_Ms);
    case Alarm_Event::Kind::Unreachable:
    case Alarm_Event::Kind::Reachable:
        break;
    }
    return Reachable_Metric(Event.What == Alarm_Event::Kind::Reachable, Event.Utc_Ms);
}

bool Asks_Rebirth(const Sparkplug_Payload& Command) {
    for (const Sparkplug_Metric& Metric : Command.Metrics)
        if (Metric.Name == Sparkplug_Metrics::Rebirth) {
            // Null when the metric carries another type, so such a request is passed over instead
            // of throwing. A false value does not end the search: a later true one still counts.
            const bool* Value = std::get_if<bool>(&Metric.Value);
            if (Value != nullptr && *Value)
                return true;
        }
    return false;
}
