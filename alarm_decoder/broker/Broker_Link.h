#pragma once

#include "Broker_Outbox.h"
#include "Broker_Settings.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
// Every message is QoS 1 and held in the outbox until the broker acknowledges it, rather than
// in a broker session (clean session off), so that a broker restarted without persistence, or
// libmosquitto's own unbounded queue, loses or reorders nothing.
// What a link publishes and hears for its owner beside the messages it is given.
struct Broker_Message {
    std::string Topic;
    std::string Payload;
    bool Retain = false;
};
struct Broker_Role {
    // How its lines name it ("MQTT broker"), and what it does once connected, told at the
    // first connection.
    std::string Who;
    std::string Serves;
    // Published first on each connection, QoS 1: none where there is nothing to say.
    std::optional<Broker_Message> Online;
    // The will of a new connection, asked for at each (QoS 1); a clean stop publishes it last.
    std::function<Broker_Message()> Last_Word;
    // Subscribed to (QoS 1) on each connection before Up is told.
    std::vector<std::string> Subscriptions;
    std::function<void()> Up;
    // What its owner holds for the broker beside the link's own outbox (none where empty),
    // told in the line of the broker's return.
    std::function<std::size_t()> Held;
    std::function<void(const std::string& Topic, const std::string& Payload)> Heard;
};

class Broker_Link : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t Most_Held = 100000;
    using Tell = std::function<void(const std::string&)>;
    // Whether an alarm history keeps the events beside the broker: what the oldest held ones
    // dropped past Most_Held mean to a site.
    enum class Kept_Elsewhere { In_History, Nowhere };

    // Tls: where the settings ask for TLS, outliving the link. Say: one line for a person,
    // for an outage, its end and what was lost. Inform: the first connection, which a person
    // starting the watch wants to see and a script does not need; none where it is not told.
    // The JSON topics' link: "online" and "offline" on its status topic.
    Broker_Link(Broker_Settings Settings, Tls_Context* Tls, Kept_Elsewhere Kept, Tell Say,
                Tell Inform = {});
    Broker_Link(Broker_Settings Settings, Broker_Role Role, Tls_Context* Tls, Kept_Elsewhere Kept,
                Tell Say, Tell Inform = {});
    ~Broker_Link() override;

    void Start();
    void Publish_Event(std::string Topic, std::string Payload);
    void Publish_State(const std::string& Topic, std::string Payload);
    // At once, QoS 0, never held: false where the link is not connected.
    bool Publish_Now(const std::string& Topic, const std::string& Payload);
    // Says its last word and connects anew.
    void Reconnect();
    bool Connected() const { return Up_; }
    // A clean stop: what is held is published, then "offline", then the connection ends;
    // waits at most Bound in a loop of its own.
    void Finish(std::chrono::milliseconds Bound);

    // Events given and not yet acknowledged by the broker.
    std::size_t Held() const { return Outbox_.Held(); }
    std::string Status_Topic() const { return Status_Topic_; }

private:
    // Why a connection ended; a refusal (a login or a certificate) is tried again more slowly
    // and never on the name's other addresses, which would refuse alike.
    struct Ending {
        std::string Text;
        bool Refused = false;
    };

    void Look_Up();
    void Looked_Up(const QHostInfo& Info);
    void Connect_Next();
    void Attempt_Failed(const std::string& Reason, bool Refused = false);
    void Up();
    void Ended(const Ending& Reason);
    void Tear_Down();
    void Watch_Socket();
    void On_Socket(bool Writable);
    void Settle(int Result, int Error_Number);
    void Pump();
    bool Send(const std::string& Topic, const std::string& Payload, bool Retain, int& Mid,
              int Qos = 1);
    void Acked(int Mid);
    // Result: libmosquitto's, or MOSQ_ERR_TIMEOUT where the broker said nothing in time.
    Ending Reason_Of(int Result, int Error_Number);
    void Tell_Dropped();
    template <class Body> void Guarded(Body&& Run) noexcept;

    // libmosquitto's callbacks only note what happened; Settle acts once its call returned.
    static void On_Connect(mosquitto*, void* Self, int Code);
    static void On_Publish(mosquitto*, void* Self, int Mid);
    static void On_Disconnect(mosquitto*, void* Self, int Code);
    static void On_Message(mosquitto*, void* Self, const struct mosquitto_message* Message);
    static void On_Log(mosquitto*, void* Self, int Level, const char* Text);

    Broker_Settings Settings_;
    Broker_Role Role_;
    Broker_Message Last_Word_; // of this connection
    Tls_Context* Tls_;
    Kept_Elsewhere Kept_;
    Tell Say_;
    Tell Inform_;
    std::string Status_Topic_;
    mosquitto* Mosq_ = nullptr;
    QSocketNotifier* Reading_ = nullptr; // children of the link
    QSocketNotifier* Writing_ = nullptr;
    QTimer Misc_;
    QTimer Retry_;
    QTimer Lookup_Limit_;
    QTimer Connect_Limit_;
    int Lookup_Id_ = -1;
    QList<QHostAddress> Addresses_;
    qsizetype Next_Address_ = 0;
    bool Up_ = false;
    bool Outage_Told_ = false;
    bool Ever_Up_ = false;
    int Backoff_S_ = 1;

    Broker_Outbox Outbox_{Most_Held};
    int Online_Mid_ = 0;
    bool Online_Sent_ = false;
    int Send_Error_ = 0; // of the publish that failed on this connection
    int Send_Errno_ = 0;

    // Noted by the callbacks.
    std::vector<int> Acks_;
    std::vector<std::pair<std::string, std::string>> Heard_;
    std::optional<int> Connack_;
    int Disconnect_Errno_ = 0;
    std::string Last_Error_;
    std::string Refusal_;

    bool Finishing_ = false;
    bool Offline_Now_ = false;
    int Offline_Mid_ = 0;
    QEventLoop* Finish_Loop_ = nullptr;
};
