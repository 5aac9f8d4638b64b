#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What the edge node keeps across the program's restarts, in a small file of its own beside
// the alarm history: Sparkplug's bdSeq (0 at the first connection, one more at each after, 255
// followed by 0), so that a host tells this node's births and deaths from those before; and
// the time from which changes were held and not yet published, so that those of an outage
// that outlived the program are read back from the history.
class Node_State_File {
public:
    using Tell = std::function<void(const std::string&)>;
    // Path: "" keeps it for this run only. A file there that is not this one is left as it is
    // and the state kept for this run only, said once.
    Node_State_File(QString Path, Tell Say);

    // The number the next connection is to carry.
    std::uint64_t Next_Bd_Seq() const { return Next_; }
    // The next connection was made with it: kept.
    void Bd_Seq_Used();

    std::optional<std::int64_t> Held_Since() const { return Held_Since_; }
    void Set_Held_Since(std::optional<std::int64_t> Utc_Ms);

private:
    // Written beside and renamed over it, in one step.
    void Write();

    QString Path_;
    Tell Say_;
    std::uint64_t Next_ = 0;
    std::optional<std::uint64_t> Last_; // none before the first connection ever
    std::optional<std::int64_t> Held_Since_;
};
