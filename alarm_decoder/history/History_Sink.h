#pragma once

#include "Alarm_Event.h"
#include "History_Store.h"

#include <functional>
#include <string>

// A watch's sink that keeps its reads in the alarm history. It comes first among the sinks:
// what the others show is on disk before. Warnings (one per failure, see History_Store) go
// to Warn.
class History_Sink : public Watch_Sink {
public:
    History_Sink(std::string Path, int Keep_Days, std::function<void(const std::string&)> Warn);

    void Started(std::int64_t Utc_Ms) override;
    void Read(const Watch_Read& Read) override;
    void Reads(std::span<const Watch_Read> Reads) override;
    void Tick(std::int64_t Utc_Ms) override;
    void Stopped(std::int64_t Utc_Ms) override;

    const History_Store& Store() const { return Store_; }

private:
    void Tell(const History_Store::Outcome& Outcome);

    History_Store Store_;
    std::function<void(const std::string&)> Warn_;
};
