#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A Sparkplug B payload as this edge node sends and reads it, in plain C++: nanopb turns it
// into the wire format of sparkplug_b.proto and back.
enum class Sparkplug_Type : std::uint32_t {
    Int64 = 4,
    UInt32 = 7,
    Boolean = 11,
    String = 12,
};

struct Sparkplug_Metric {
    // Where Sparkplug B keeps each: int_value for 32 bits and less, long_value for 64 bits;
    // the type is the metric's own (a UInt32 goes in long_value, Sparkplug_Metrics.cpp).
    using Value_Type =
        std::variant<std::monostate, bool, std::uint32_t, std::uint64_t, std::string>;

    std::string Name;
    std::uint64_t Timestamp = 0; // milliseconds since 1970-01-01T00:00Z
    Sparkplug_Type Type = Sparkplug_Type::Boolean;
    bool Historical = false;
    Value_Type Value; // none: is_null
    // String properties, as PropertySet keys and values.
    std::vector<std::pair<std::string, std::string>> Properties;
};

struct Sparkplug_Payload {
    std::uint64_t Timestamp = 0;
    std::optional<std::uint64_t> Seq; // none in NDEATH
    std::vector<Sparkplug_Metric> Metrics;
};

// Whether this build has the protobuf library: without it a site's [Sparkplug] is refused.
bool Sparkplug_In_Build();

// The wire form; a string value or property past Longest_Text bytes is cut between characters.
constexpr std::size_t Longest_Text = 1024 + 4;
std::string Encode_Sparkplug(const Sparkplug_Payload& Payload);
// None where Bytes is no Sparkplug B payload this node can read.
std::optional<Sparkplug_Payload> Decode_Sparkplug(std::string_view Bytes);
