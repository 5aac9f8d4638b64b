#pragma once

#include "Broker_Settings.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QEventLoop;
class QHostInfo;
class QSocketNotifier;
class Tls_Context;
struct mosquitto;

// The watch's connection to the site's MQTT broker: libmosquitto driven from Qt's event loop
// (its socket in socket notifiers, its keep-alive on a timer, no thread of its own), the host
// name looked up by Qt beside the loop and bounded, so that nothing here ever stops a read.
//
// Every message is QoS 1 and held here until the broker acknowledges it: events in the order
// given, at most Most_Held of them (past that the oldest go, counted); the retained state of
// each topic as its latest only. A connection that ends takes nothing with it: what it had
// not acknowledged is sent again, in order, on the next one, and every state again with it.
// Held here rather than in a broker session (clean session off), so that a broker restarted
// without persistence, or libmosquitto's own unbounded queue, loses or reorders nothing.
class Broker_Link : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t Most_Held = 100000;
    using Tell = std::function<void(const std::string&)>;

    // Tls: where the settings ask for TLS, outliving the link. Say: one line for a person.
    Broker_Link(Broker_Settings Settings, Tls_Context* Tls, Tell Say);
    ~Broker_Link() override;

    void Start();
    void Publish_Event(std::string Topic, std::string Payload);
    void Publish_State(const std::string& Topic, std::string Payload);
    // A clean stop: what is held is published, then "offline", then the connection ends;
    // waits at most Bound in a loop of its own.
    void Finish(std::chrono::milliseconds Bound);

    // Events given and not yet acknowledged by the broker.
    std::size_t Held() const { return Events_.size(); }
    std::string Status_Topic() const { return Status_Topic_; }

private:
    struct Event {
        std::string Topic;
        std::string Payload;
        int Mid = 0; // libmosquitto's message id on this connection; 0 while not sent on it
        bool Acked = false;
    };
    struct State {
        std::string Payload;
        int Mid = 0;
        bool Done = false; // the broker has this payload
    };
    enum class Sent_Kind { Event, State, Status };
    struct Sent {
        Sent_Kind Kind = Sent_Kind::Event;
        std::uint64_t Sequence = 0; // of an event
        std::string Topic;          // of a state
    };

    void Look_Up();
    void Looked_Up(const QHostInfo& Info);
    void Connect_Next();
    void Attempt_Failed(const std::string& Reason);
    void Up();
    void Ended(const std::string& Reason);
    void Tear_Down();
    void Watch_Socket();
    void On_Socket(bool Writable);
    void Settle(int Result, int Error_Number);
    void Pump();
    bool Send(const std::string& Topic, const std::string& Payload, bool Retain, int& Mid);
    void Acked(int Mid);
    std::string Reason_Of(int Result, int Error_Number);
    void Tell_Dropped();
    template <class Body> void Guarded(Body&& Run) noexcept;

    // libmosquitto's callbacks only note what happened; Settle acts once its call returned.
    static void On_Connect(mosquitto*, void* Self, int Code);
    static void On_Publish(mosquitto*, void* Self, int Mid);
    static void On_Disconnect(mosquitto*, void* Self, int Code);
    static void On_Log(mosquitto*, void* Self, int Level, const char* Text);

    Broker_Settings Settings_;
    Tls_Context* Tls_;
    Tell Say_;
    std::string Status_Topic_;
    mosquitto* Mosq_ = nullptr;
    std::unique_ptr<QSocketNotifier> Reading_;
    std::unique_ptr<QSocketNotifier> Writing_;
    QTimer Misc_;
    QTimer Retry_;
    QTimer Lookup_Limit_;
    int Lookup_Id_ = -1;
    QList<QHostAddress> Addresses_;
    qsizetype Next_Address_ = 0;
    bool Up_ = false;
    bool Outage_Told_ = false;
    int Backoff_S_ = 1;

    std::deque<Event> Events_;
    std::uint64_t First_Sequence_ = 0; // of Events_.front()
    std::size_t Next_ = 0;             // the first event not yet sent on this connection
    std::size_t In_Flight_ = 0;
    std::map<std::string, State> States_;
    std::unordered_map<int, Sent> Sent_;
    std::uint64_t Dropped_ = 0;
    bool Online_Sent_ = false;
    bool Send_Failed_ = false;

    // Noted by the callbacks.
    std::vector<int> Acks_;
    std::optional<int> Connack_;
    int Disconnect_Errno_ = 0;
    std::string Last_Error_;
    std::string Refusal_;

    bool Finishing_ = false;
    bool Offline_Now_ = false;
    int Offline_Mid_ = 0;
    QEventLoop* Finish_Loop_ = nullptr;
};
