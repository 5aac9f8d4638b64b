#pragma once

#include "Alarm_Event.h"
#include "Alarm_Flags.h"

#include "Sparkplug_Payload.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Flag_Meanings;

// What this edge node and each of its devices (a controller) tell a Sparkplug host: the names
// and types of their metrics are decided here alone.
namespace Sparkplug_Metrics {
inline const std::string Bd_Seq = "bdSeq";
inline const std::string Rebirth = "Node Control/Rebirth";
inline const std::string Version = "Properties/Program Version";
inline const std::string Controllers = "Properties/Controller Count";
inline const std::string Alarm = "Alarm";
inline const std::string Alarm_E = "Alarm E";
inline const std::string Reachable = "Reachable";
inline const std::string Meaning = "Meaning"; // a flag's property
} // namespace Sparkplug_Metrics

// NDEATH: the will of the connection that carries Bd_Seq.
Sparkplug_Payload Node_Death(std::uint64_t Bd_Seq, std::int64_t Now_Ms);
Sparkplug_Payload Node_Birth(std::uint64_t Bd_Seq, std::int64_t Now_Ms, const std::string& Version,
                             std::size_t Controllers);
// Every metric of a controller as last read at Read_Ms, each flag with its meaning.
Sparkplug_Payload Device_Birth(const Alarm_Words& Words, std::int64_t Read_Ms, std::int64_t Now_Ms,
                               const Flag_Meanings& Meanings);
// What changed from Before (none: nothing was read before) to After.
std::vector<Sparkplug_Metric> Changed_Metrics(const std::optional<Alarm_Words>& Before,
                                              const Alarm_Words& After, std::int64_t Read_Ms);
Sparkplug_Metric Reachable_Metric(bool Reachable, std::int64_t Read_Ms);
// A change the alarm history kept, as the metric it was.
Sparkplug_Metric Event_Metric(const Alarm_Event& Event);
// Whether the payload asks this node to be born again.
bool Asks_Rebirth(const Sparkplug_Payload& Command);
