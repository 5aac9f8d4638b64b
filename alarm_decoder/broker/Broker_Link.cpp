#include "Broker_Link.h"

#include "Socket_Error.h"
#include "Tls_Context.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QSocketNotifier>

#include <mosquitto.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace {
// Unacknowledged events on the wire at once: enough to publish a long outage's events within
// seconds, few enough that a lost connection resends little.
constexpr std::size_t Window = 256;
// Between attempts at most: a broker back from an outage is found within seconds, so that
// what was held reaches it soon; one that refused the login or TLS will not change its mind
// soon, and is asked less often.
constexpr int Most_Backoff_S = 8;
constexpr int Most_Backoff_Refused_S = 30;
constexpr int Lookup_Limit_Ms = 10000;
// A broker that takes longer to accept a connection (TCP, TLS and MQTT) counts as not there:
// an address that swallows packets would otherwise hold the attempt for minutes.
constexpr int Connect_Limit_Ms = 10000;
// libmosquitto does its keep-alive work in mosquitto_loop_misc, which it expects to be called
// about once a second.
constexpr int Misc_Ms = 1000;
// "online" is the first message of a connection; "offline" is both the last will and the message
// Pump sends before a clean stop.
const char* const Online = "online";
const char* const Offline = "offline";
} // namespace

namespace {
Broker_Role Status_Role(const Broker_Settings& Settings) {
    const std::string Topic =
        (Settings.Topic + QStringLiteral("/watcher/") + Settings.Client_Id).toStdString();
    Broker_Role Role;
    Role.Who = "MQTT broker";
    Role.Serves = "events are published under " + Settings.Topic.toStdString() + "/";
    Role.Online = Broker_Message{Topic, Online, true};
    Role.Last_Word = [Topic] { return Broker_Message{Topic, Offline, true}; };
    return Role;
}
} // namespace

Broker_Link::Broker_Link(Broker_Settings Settings, Tls_Context* Tls, Kept_Elsewhere Kept, Tell Say,
                         Tell Inform)
    : Broker_Link(Settings, Status_Role(Settings), Tls, Kept, std::move(Say), std::move(Inform)) {
    Status_Topic_ = Role_.Online->Topic;
}

Broker_Link::Broker_Link(Broker_Settings Settings, Broker_Role Role, Tls_Context* Tls,
                         Kept_Elsewhere Kept, Tell Say, Tell Inform)
    : Settings_(std::move(Settings)), Role_(std::move(Role)), Tls_(Tls), Kept_(Kept),
      Say_(std::move(Say)), Inform_(std::move(Inform)) {
    Tls_Context::Keep_OpenSSL_To_The_End();
    mosquitto_lib_init();
    Misc_.setInterval(Misc_Ms);
    connect(&Misc_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            if (Mosq_ == nullptr)
                return;
            const int Result = mosquitto_loop_misc(Mosq_);
            Settle(Result, errno);
        });
    });
    Retry_.setSingleShot(true);
    connect(&Retry_, &QTimer::timeout, this, [this] { Guarded([this] { Look_Up(); }); });
    Connect_Limit_.setSingleShot(true);
    Connect_Limit_.setInterval(Connect_Limit_Ms);
    connect(&Connect_Limit_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            if (Mosq_ == nullptr || Up_)
                return;
            // Some systems never tell the close that follows a refused handshake (Wine's
            // sockets): the silence is then TLS's refusal, not a mute broker.
            Ended(Reason_Of(MOSQ_ERR_TIMEOUT, 0));
        });
    });
    Lookup_Limit_.setSingleShot(true);
    Lookup_Limit_.setInterval(Lookup_Limit_Ms);
    connect(&Lookup_Limit_, &QTimer::timeout, this, [this] {
        Guarded([this] {
            QHostInfo::abortHostLookup(Lookup_Id_);
            Lookup_Id_ = -1;
            Attempt_Failed("looking up " + Settings_.Host.toStdString() + " took longer than " +
                           std::to_string(Lookup_Limit_Ms / 1000) + " s");
        });
    });
}

Broker_Link::~Broker_Link() {
    if (Lookup_Id_ >= 0)
        QHostInfo::abortHostLookup(Lookup_Id_);
    // The mosquitto instance has to be destroyed before the library is cleaned up.
    Tear_Down();
    mosquitto_lib_cleanup();
}

template <class Body> void Broker_Link::Guarded(Body&& Run) noexcept {
    try {
        Run();
    } catch (const std::exception& Error) {
        Say_(Role_.Who + ": " + Error.what());
    } catch (...) {
        Say_(Role_.Who + ": an unexpected error of unknown kind occurred");
    }
}

void Broker_Link::Start() { Look_Up(); }

void Broker_Link::Look_Up() {
    if (Finishing_)
        return;
    // QHostAddress is null for text that is not an address, so only a real name goes to the
    // resolver.
    const QHostAddress Literal(Settings_.Host);
    if (!Literal.isNull()) {
        Addresses_ = {Literal};
        Next_Address_ = 0;
        Connect_Next();
        return;
    }
    // The system's resolver may wait for long on a network that is gone: Qt asks it beside
    // the event loop, and the answer is waited for no longer than the limit.
    Lookup_Limit_.start();
    Lookup_Id_ = QHostInfo::lookupHost(
        Settings_.Host, this, [this](const QHostInfo& Info) { Guarded([&] { Looked_Up(Info); }); });
}

void Broker_Link::Looked_Up(const QHostInfo& Info) {
    // An answer to an aborted or earlier lookup carries another id and must not replace the
    // addresses in use.
    if (Info.lookupId() != Lookup_Id_)
        return;
    Lookup_Id_ = -1;
    Lookup_Limit_.stop();
    if (Info.error() != QHostInfo::NoError || Info.addresses().isEmpty()) {
        Attempt_Failed("cannot look up " + Settings_.Host.toStdString() + ": " +
                       Info.errorString().toStdString());
        return;
    }
    Addresses_ = Info.addresses();
    Next_Address_ = 0;
    Connect_Next();
}

void Broker_Link::Connect_Next() {
    if (Finishing_)
        return;
    const QByteArray Address = Addresses_[Next_Address_].toString().toLatin1();
    const QByteArray Id = Settings_.Client_Id.toUtf8();
    // libmosquitto 2.0.11 refuses such an id only after clearing its whole state, its socket
    // pair's descriptors left at 0: the mosquitto_new that fails closes descriptor 0 twice,
    // by then whatever socket this program opened last (a controller's). The settings refuse
    // such an id; it is never handed over.
    if (Id.isEmpty() ||
        mosquitto_validate_utf8(Id.constData(), int(Id.size())) != MOSQ_ERR_SUCCESS) {
        Attempt_Failed("the client id is refused by libmosquitto");
        return;
    }
    Mosq_ = mosquitto_new(Id.constData(), true, this);
    if (Mosq_ == nullptr) {
        Attempt_Failed(std::strerror(errno));
        return;
    }
    mosquitto_int_option(Mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_int_option(Mosq_, MOSQ_OPT_SEND_MAXIMUM, 0); // the window is kept here
    // Each event is a small message of its own: Nagle's algorithm would hold one back until the
    // broker has acknowledged the one before.
    mosquitto_int_option(Mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    Last_Word_ = Role_.Last_Word();
    const int Will =
        mosquitto_will_set(Mosq_, Last_Word_.Topic.c_str(), int(Last_Word_.Payload.size()),
                           Last_Word_.Payload.data(), 1, Last_Word_.Retain);
    if (Will != MOSQ_ERR_SUCCESS) {
        Ended({std::string("the watch's will is refused: ") + mosquitto_strerror(Will)});
        return;
    }
    if (!Settings_.Username.isEmpty()) {
        const QByteArray User = Settings_.Username.toUtf8();
        const QByteArray Password = Settings_.Password.toUtf8();
        mosquitto_username_pw_set(Mosq_, User.constData(),
                                  Settings_.Password.isEmpty() ? nullptr : Password.constData());
    }
    if (Tls_ != nullptr) {
        mosquitto_void_option(Mosq_, MOSQ_OPT_SSL_CTX, Tls_->Get());
        mosquitto_int_option(Mosq_, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
    }
    mosquitto_connect_callback_set(Mosq_, &Broker_Link::On_Connect);
    mosquitto_publish_callback_set(Mosq_, &Broker_Link::On_Publish);
    mosquitto_disconnect_callback_set(Mosq_, &Broker_Link::On_Disconnect);
    mosquitto_log_callback_set(Mosq_, &Broker_Link::On_Log);
    mosquitto_message_callback_set(Mosq_, &Broker_Link::On_Message);
    Last_Error_.clear();
    Refusal_.clear();
    if (Tls_ != nullptr)
        (void)Tls_->Take_Certificate_Asked(); // of an attempt before
    // An address, never a name: libmosquitto would look a name up inside the event loop.
    const int Result =
        mosquitto_connect_async(Mosq_, Address.constData(), Settings_.Port, Settings_.Keep_Alive_S);
    const int Error_Number = errno;
    if (Result != MOSQ_ERR_SUCCESS && Result != MOSQ_ERR_CONN_PENDING) {
        // A connection lost before it was ever made was refused: Windows refuses one on this
        // machine at once, and libmosquitto's first write then finds it reset.
        Ended(Result == MOSQ_ERR_CONN_LOST ? Ending{"Connection refused"}
                                           : Reason_Of(Result, Error_Number));
        return;
    }
    Connect_Limit_.start();
    Watch_Socket();
    Settle(MOSQ_ERR_SUCCESS, 0);
}

void Broker_Link::Watch_Socket() {
    const int Socket = mosquitto_socket(Mosq_);
    if (Socket < 0)
        return;
    Reading_ = new QSocketNotifier(Socket, QSocketNotifier::Read, this);
    Writing_ = new QSocketNotifier(Socket, QSocketNotifier::Write, this);
    connect(Reading_, &QSocketNotifier::activated, this,
            [this] { Guarded([this] { On_Socket(false); }); });
    connect(Writing_, &QSocketNotifier::activated, this,
            [this] { Guarded([this] { On_Socket(true); }); });
    Misc_.start();
}

void Broker_Link::On_Socket(bool Writable) {
    if (Mosq_ == nullptr)
        return;
    // A TLS handshake under way goes on through a read, whichever way the socket is ready.
    const auto* Ssl = static_cast<SSL*>(mosquitto_ssl_get(Mosq_));
    const bool Handshake = Ssl != nullptr && SSL_is_init_finished(Ssl) == 0;
    const int Result =
        Writable && !Handshake ? mosquitto_loop_write(Mosq_, 1) : mosquitto_loop_read(Mosq_, 1);
    Settle(Result, errno);
}

void Broker_Link::Settle(int Result, int Error_Number) {
    if (Mosq_ == nullptr)
        return;
    if (Connack_) {
        const int Code = *Connack_;
        Connack_.reset();
        if (Code == 0)
            Up();
        else
            Refusal_ =
                std::string("the broker refused the login: ") + mosquitto_connack_string(Code);
    }
    std::vector<int> Acks;
    Acks.swap(Acks_);
    for (const int Mid : Acks)
        Acked(Mid);
    std::vector<std::pair<std::string, std::string>> Heard;
    Heard.swap(Heard_);
    for (const auto& [Topic, Payload] : Heard)
        if (Up_ && Role_.Heard)
            Role_.Heard(Topic, Payload);
    if (Mosq_ == nullptr)
        return;
    const bool Failed = Result != MOSQ_ERR_SUCCESS && Result != MOSQ_ERR_CONN_PENDING;
    if (!Failed && mosquitto_socket(Mosq_) >= 0 && Up_)
        Pump();
    if (Failed || Send_Error_ != MOSQ_ERR_SUCCESS || mosquitto_socket(Mosq_) < 0) {
        Ended(Failed                            ? Reason_Of(Result, Error_Number)
              : Send_Error_ != MOSQ_ERR_SUCCESS ? Reason_Of(Send_Error_, Send_Errno_)
                                                : Reason_Of(MOSQ_ERR_CONN_LOST, Disconnect_Errno_));
        return;
    }
    if (Writing_ != nullptr)
        Writing_->setEnabled(mosquitto_want_write(Mosq_));
}

Broker_Link::Ending Broker_Link::Reason_Of(int Result, int Error_Number) {
    const std::string Tls_Refusal = Tls_ != nullptr ? Tls_->Take_Refusal() : std::string();
    if (!Tls_Refusal.empty())
        return {"TLS: the broker's certificate was refused: " + Tls_Refusal, true};
    if (!Refusal_.empty())
        return {Refusal_, true};
    // A broker that demands a client certificate closes the connection once it has none,
    // which libmosquitto tells as any closed connection (TLS 1.3: after the handshake ended).
    if (Tls_ != nullptr && Tls_->Take_Certificate_Asked() && !Up_)
        return {"TLS: the broker asks for a client certificate and none is given ([MQTT] "
                "Cert_File and Key_File)",
                true};
    if (Result == MOSQ_ERR_TIMEOUT)
        return {"no answer within " + std::to_string(Connect_Limit_Ms / 1000) + " s"};
    if (Result == MOSQ_ERR_KEEPALIVE)
        return {"the broker did not answer within the keep-alive of " +
                std::to_string(Settings_.Keep_Alive_S) + " s"};
    if (Result == MOSQ_ERR_TLS || Result == MOSQ_ERR_TLS_HANDSHAKE)
        return {"TLS failed" + (Last_Error_.empty() ? std::string() : ": " + Last_Error_), true};
    if (Result == MOSQ_ERR_ERRNO && Error_Number != 0)
        return {Socket_Error_Text(Error_Number)};
    if (Result == MOSQ_ERR_CONN_LOST)
        return {"the broker closed the connection"};
    return {mosquitto_strerror(Result)};
}

void Broker_Link::Up() {
    Connect_Limit_.stop();
    Up_ = true;
    Backoff_S_ = 1;
    if (Outage_Told_) {
        const std::size_t Held = Outbox_.Held() + (Role_.Held ? Role_.Held() : 0);
        Say_(Role_.Who + " at " + Settings_.Place().toStdString() + " connected again; " +
             (Held == 1 ? std::string("1 held event is")
                        : std::to_string(Held) + " held events are") +
             " published now");
    } else if (!Ever_Up_ && Inform_) {
        Inform_(Role_.Who + " at " + Settings_.Place().toStdString() + " connected" +
                (Role_.Serves.empty() ? std::string() : "; " + Role_.Serves));
    }
    Ever_Up_ = true;
    Outage_Told_ = false;
    Tell_Dropped();
    for (const std::string& Topic : Role_.Subscriptions)
        if (const int Result = mosquitto_subscribe(Mosq_, nullptr, Topic.c_str(), 1);
            Result != MOSQ_ERR_SUCCESS) {
            Send_Error_ = Result; // Settle ends the connection
            Send_Errno_ = errno;
            return;
        }
    if (Role_.Up)
        Role_.Up();
}

void Broker_Link::Tell_Dropped() {
    const std::uint64_t Dropped = Outbox_.Take_Dropped();
    if (Dropped == 0)
        return;
    Say_(Role_.Who + ": " + std::to_string(Dropped) + " of the oldest events held for it in " +
         "memory were dropped, more than " + std::to_string(Most_Held) + " being held; " +
         (Kept_ == Kept_Elsewhere::In_History
              ? "the alarm history keeps them"
              : "there is no alarm history, so the broker never gets them (they were printed)"));
}

void Broker_Link::Pump() {
    if (!Up_ || Mosq_ == nullptr)
        return;
    int Mid = 0;
    if (!Online_Sent_ && Role_.Online) {
        if (!Send(Role_.Online->Topic, Role_.Online->Payload, Role_.Online->Retain, Mid))
            return;
        Online_Mid_ = Mid;
        Online_Sent_ = true;
    }
    while (const auto Next = Outbox_.Next(Window)) {
        if (!Send(Next->Topic, Next->Payload, Next->Retain, Mid))
            return;
        Outbox_.Sent(Mid);
    }
    if (Finishing_ && Offline_Mid_ == 0 && (Outbox_.Delivered() || Offline_Now_)) {
        if (!Send(Last_Word_.Topic, Last_Word_.Payload, Last_Word_.Retain, Mid))
            return;
        Offline_Mid_ = Mid;
    }
}

bool Broker_Link::Send(const std::string& Topic, const std::string& Payload, bool Retain, int& Mid,
                       int Qos) {
    const int Result = mosquitto_publish(Mosq_, &Mid, Topic.c_str(), int(Payload.size()),
                                         Payload.data(), Qos, Retain);
    if (Result == MOSQ_ERR_SUCCESS)
        return true;
    // Seen by Settle, which ends the connection: what was not acknowledged is sent again.
    Send_Error_ = Result;
    Send_Errno_ = errno;
    return false;
}

// Packet ids have 16 bits and come round again, so Online_Mid_ is cleared once used: a later event
// with the same id has to reach the outbox. The DISCONNECT waits for the acknowledgement of
// "offline", as it makes the broker discard the will; the closed socket then leads to Ended, which
// quits the loop in Finish.
void Broker_Link::Acked(int Mid) {
    if (Mid == Online_Mid_)
        Online_Mid_ = 0;
    else if (Mid == Offline_Mid_ && Finishing_)
        mosquitto_disconnect(Mosq_);
    else
        Outbox_.Acked(Mid);
}

void Broker_Link::Ended(const Ending& Reason) {
    const bool Was_Up = Up_;
    const bool Refused = Reason.Refused;
    Tear_Down();
    if (Finishing_) {
        if (Finish_Loop_ != nullptr)
            Finish_Loop_->quit();
        return;
    }
    // Another address of the same name may answer; a broker that refused us will not change
    // its mind on another of its addresses.
    if (!Was_Up && !Refused && Next_Address_ + 1 < Addresses_.size()) {
        ++Next_Address_;
        Connect_Next();
        return;
    }
    if (Was_Up)
        Backoff_S_ = 1;
    Attempt_Failed(Was_Up ? "connection lost: " + Reason.Text : Reason.Text, Refused);
}

void Broker_Link::Attempt_Failed(const std::string& Reason, bool Refused) {
    if (Finishing_)
        return;
    if (!Outage_Told_)
        Say_(Role_.Who + " at " + Settings_.Place().toStdString() + " not reachable (" + Reason +
             "); the watch goes on, its events are held and published once it is back");
    Outage_Told_ = true;
    Retry_.start(Backoff_S_ * 1000);
    Backoff_S_ = std::min(Backoff_S_ * 2, Refused ? Most_Backoff_Refused_S : Most_Backoff_S);
}

void Broker_Link::Tear_Down() {
    Misc_.stop();
    Connect_Limit_.stop();
    // Never deleted under their own signal; the socket they watched is closed below.
    for (QSocketNotifier** Notifier : {&Reading_, &Writing_}) {
        if (*Notifier == nullptr)
            continue;
        (*Notifier)->setEnabled(false);
        (*Notifier)->deleteLater();
        *Notifier = nullptr;
    }
    if (Mosq_ != nullptr) {
        mosquitto_destroy(Mosq_);
        Mosq_ = nullptr;
    }
    Up_ = false;
    Online_Sent_ = false;
    Send_Error_ = MOSQ_ERR_SUCCESS;
    Offline_Mid_ = 0;
    Acks_.clear();
    Heard_.clear();
    Connack_.reset();
    Online_Mid_ = 0;
    Outbox_.Connection_Ended();
}

// Settle rather than Pump: it also ends the connection if the publish fails and turns the write
// notifier on for what could not be written yet. While the link is down the event just waits in
// the outbox.
void Broker_Link::Publish_Event(std::string Topic, std::string Payload) {
    Outbox_.Add_Event(std::move(Topic), std::move(Payload));
    if (Up_)
        Settle(MOSQ_ERR_SUCCESS, 0);
}

void Broker_Link::Publish_State(const std::string& Topic, std::string Payload) {
    Outbox_.Set_State(Topic, std::move(Payload));
    if (Up_)
        Settle(MOSQ_ERR_SUCCESS, 0);
}

bool Broker_Link::Publish_Now(const std::string& Topic, const std::string& Payload) {
    if (!Up_ || Mosq_ == nullptr || Send_Error_ != MOSQ_ERR_SUCCESS)
        return false;
    int Mid = 0;
    if (!Send(Topic, Payload, false, Mid, 0))
        return false; // the next settling ends the connection
    if (Writing_ != nullptr)
        Writing_->setEnabled(mosquitto_want_write(Mosq_));
    return true;
}

void Broker_Link::Reconnect() {
    if (!Up_ || Mosq_ == nullptr)
        return;
    int Mid = 0;
    // Written at once where the socket takes it, as the disconnection after it.
    if (Send(Last_Word_.Topic, Last_Word_.Payload, Last_Word_.Retain, Mid))
        mosquitto_disconnect(Mosq_);
    Tear_Down();
    Backoff_S_ = 1;
    Retry_.start(0);
}

void Broker_Link::Finish(std::chrono::milliseconds Bound) {
    Finishing_ = true;
    Retry_.stop();
    Lookup_Limit_.stop();
    if (Lookup_Id_ >= 0)
        QHostInfo::abortHostLookup(Lookup_Id_);
    Lookup_Id_ = -1;
    if (Up_) {
        QEventLoop Loop;
        Finish_Loop_ = &Loop;
        // "offline" in any case before the end, after what is held where time allows.
        QTimer::singleShot(Bound * 3 / 4, &Loop, [this] {
            Guarded([this] {
                Offline_Now_ = true;
                Settle(MOSQ_ERR_SUCCESS, 0);
            });
        });
        QTimer::singleShot(Bound, &Loop, &QEventLoop::quit);
        QMetaObject::invokeMethod(
            &Loop, [this] { Guarded([this] { Settle(MOSQ_ERR_SUCCESS, 0); }); },
            Qt::QueuedConnection);
        Loop.exec();
        Finish_Loop_ = nullptr;
    }
    Tear_Down();
    Tell_Dropped();
    if (Outbox_.Held() != 0)
        Say_(Role_.Who + " at " + Settings_.Place().toStdString() + ": " +
             std::to_string(Outbox_.Held()) + " events were not published before the watch ended");
}

void Broker_Link::On_Connect(mosquitto*, void* Self, int Code) {
    static_cast<Broker_Link*>(Self)->Connack_ = Code;
}

void Broker_Link::On_Publish(mosquitto*, void* Self, int Mid) {
    // The caller is C code, through which no exception may pass.
    try {
        static_cast<Broker_Link*>(Self)->Acks_.push_back(Mid);
    } catch (...) {
        // Out of memory: the message is sent again on the next connection.
    }
}

void Broker_Link::On_Disconnect(mosquitto*, void* Self, int) {
    static_cast<Broker_Link*>(Self)->Disconnect_Errno_ = errno;
}

void Broker_Link::On_Message(mosquitto*, void* Self, const struct mosquitto_message* Message) {
    try {
        static_cast<Broker_Link*>(Self)->Heard_.emplace_back(
            Message->topic, std::string(static_cast<const char*>(Message->payload),
                                        std::size_t(Message->payloadlen)));
    } catch (...) {
        // Out of memory: the message is not heard.
    }
}

void Broker_Link::On_Log(mosquitto*, void* Self, int Level, const char* Text) {
    if (Level != MOSQ_LOG_ERR || Text == nullptr)
        return;
    try {
        static_cast<Broker_Link*>(Self)->Last_Error_ = Text;
    } catch (...) {
        // The reason is then told without libmosquitto's words.
    }
}
