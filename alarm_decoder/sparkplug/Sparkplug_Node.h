#pragma once

#include "Alarm_Event.h"
#include "Broker_Link.h"
#include "Node_State_File.h"

#include "Sparkplug_Payload.h"
#include "Sparkplug_Settings.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Flag_Meanings;

// The watch as a Sparkplug B edge node: a sink of the same watch with a broker connection of its
// own (clean session, QoS 0, NDEATH as its will), each controller a device. While it is not
// born (no broker, or the primary host not online) the changes of every read are kept, and
// published after the next births as historical data, in order, with their own times.
class Sparkplug_Node : public Watch_Sink {
public:
    static constexpr std::size_t Most_Held = Broker_Link::Most_Held;
    using Tell = Broker_Link::Tell;

    struct Parts {
        Sparkplug_Settings Settings;
        Tls_Context* Tls = nullptr; // where [MQTT] asks for TLS, outliving the node
        Broker_Link::Kept_Elsewhere Kept = Broker_Link::Kept_Elsewhere::Nowhere;
        std::string History_File;         // "": none, the node's state kept for this run only
        std::string Help_File;            // the flags' meanings
        std::string Version;              // "Alarm Decoder 3.5"
        std::vector<std::string> Devices; // the controllers' names
    };
    Sparkplug_Node(Parts Given, Tell Say);
    ~Sparkplug_Node() override;

    void Start();
    // NDEATH, then the connection ends: at most Bound.
    void Finish(std::chrono::milliseconds Bound);

    void Started(std::int64_t) override {}
    void Read(const Watch_Read& Read) override;
    void Tick(std::int64_t) override {}
    void Stopped(std::int64_t) override {}

private:
    struct Device {
        std::string Name;
        std::string Birth_Topic, Data_Topic, Death_Topic;
        std::optional<Alarm_Words> Words; // of the last read that answered
        std::int64_t Words_Ms = 0;
        bool Reachable = false;
        bool Born = false; // on this connection, no DDEATH since
    };
    struct Held {
        std::size_t Device = 0;
        std::int64_t Utc_Ms = 0;
        std::vector<Sparkplug_Metric> Metrics;
    };

    Broker_Message Will();
    void Connected();
    void Heard(const std::string& Topic, const std::string& Payload);
    void Births();
    void Device_Birth(Device& Into, std::int64_t Now_Ms);
    bool Data(Device& Of, std::int64_t Utc_Ms, std::vector<Sparkplug_Metric> Metrics,
              bool Historical);
    void Hold(std::size_t Device, std::int64_t Utc_Ms, std::vector<Sparkplug_Metric> Metrics);
    void Publish_Held();
    // What an earlier run held and never published, from the alarm history.
    void Read_Back(std::int64_t Since_Ms);
    // Sequenced from 0 at NBIRTH; false where the link could not take it.
    bool Publish(const std::string& Topic, Sparkplug_Payload Payload);
    bool Born() const { return Node_Born_ && Link_->Connected(); }

    Parts Parts_;
    Tell Say_;
    std::string Prefix_; // spBv1.0/GROUP/
    std::string Node_Birth_Topic_, Node_Death_Topic_, Command_Topic_, State_Topic_;
    Node_State_File State_;
    std::unique_ptr<Flag_Meanings> Meanings_; // as the help file gave them at the last births
    std::uint64_t Connection_Bd_Seq_ = 0;
    std::unique_ptr<Broker_Link> Link_;
    std::vector<Device> Devices_;
    std::unordered_map<std::string, std::size_t> Device_Index_;
    std::uint64_t Seq_ = 0;
    bool Node_Born_ = false;
    bool Host_Online_ = false;
    std::optional<std::int64_t> Host_State_Ms_; // of the latest STATE
    std::deque<Held> Held_;
    std::uint64_t Dropped_ = 0;
};
