#pragma once

#include "History_Event.h"
#include "History_Query.h"
#include "History_Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Some morning in 2027, in UTC milliseconds; every figure of the fixtures counts from it.
constexpr std::int64_t T0 = 1800000000000;
constexpr std::int64_t S = 1000;
constexpr std::int64_t Min = 60 * S;

inline History_Event Flag_Event(std::int64_t At, int Flag, bool Raised,
                                const std::string& Meaning = {},
                                const std::string& Controller = "controller") {
    return {0,
            At,
            3600,
            Controller,
            Raised ? History_Event::Kind::Raised : History_Event::Kind::Cleared,
            Flag,
            Meaning};
}

inline History_Event Link_Event(std::int64_t At, bool Reachable, const std::string& Reason = {}) {
    return {0,
            At,
            3600,
            "controller",
            Reachable ? History_Event::Kind::Reachable : History_Event::Kind::Unreachable,
            0,
            Reason};
}

// Writes one read's events and insists that they are on disk.
inline void Write(History_Store& Store, std::vector<History_Event> Events) {
    const std::int64_t At = Events.empty() ? T0 : Events.back().Utc_Ms;
    const History_Store::Outcome Done = Store.Append(Events, At);
    ASSERT_TRUE(Done.Written) << Done.Warning.value_or("");
    ASSERT_FALSE(Done.Warning);
}

inline History_Query Open_Query(const std::string& Path) {
    std::string Error;
    std::optional<History_Query> Query = History_Query::Open(Path, Error);
    if (!Query)
        throw std::runtime_error(Error);
    return std::move(*Query);
}

// "" for what is no plain file.
inline std::string File_Bytes(const std::string& Path) {
    if (!std::filesystem::is_regular_file(Path))
        return {};
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}
