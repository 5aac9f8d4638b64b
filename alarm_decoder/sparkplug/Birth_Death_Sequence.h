#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

// Sparkplug's bdSeq: 0 at the first connection, one more at each connection after, 255 followed
// by 0, and kept across the program's restarts in a small file of its own beside the alarm
// history, so that a host tells this node's births and deaths apart from those before.
class Birth_Death_Sequence {
public:
    using Tell = std::function<void(const std::string&)>;
    // Path: "" keeps it for this run only. A file there that is not this one is left as it is
    // and the number kept for this run only, said once.
    Birth_Death_Sequence(QString Path, Tell Say);

    // The number the next connection is to carry.
    std::uint64_t Next() const { return Next_; }
    // The next connection was made with it: kept, written anew in one step.
    void Used();

private:
    QString Path_;
    Tell Say_;
    std::uint64_t Next_ = 0;
};
