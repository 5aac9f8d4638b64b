#pragma once

#include "Alarm_Event.h"
#include "Broker_Link.h"

#include <array>
#include <map>
#include <optional>
#include <string>

// A watch's sink that publishes to the site's MQTT broker: each change on PREFIX/NAME/event,
// and the controller's present state, retained, on PREFIX/NAME/state at the first read and
// at every change. NAME is the one the watch gives its reads, so that one sink serves any
// number of watches and controllers.
class Broker_Sink : public Watch_Sink {
public:
    Broker_Sink(Broker_Link& Link, std::string Prefix) : Link_(Link), Prefix_(std::move(Prefix)) {}

    void Started(std::int64_t) override {}
    void Read(const Watch_Read& Read) override;
    void Tick(std::int64_t) override {}
    void Stopped(std::int64_t) override {}

private:
    // What the state topic tells of one controller.
    struct Controller {
        std::string Event_Topic;
        std::string State_Topic;
        bool Published = false;
        bool Reachable = true;
        std::string Reason;
        std::optional<Alarm_Words> Words;     // the last read
        std::array<std::string, 65> Meanings; // of each flag when it was raised
    };
    std::string State_Payload(const Watch_Read& Read, const Controller& Now) const;

    Broker_Link& Link_;
    std::string Prefix_;
    std::map<std::string, Controller> Controllers_;
};
