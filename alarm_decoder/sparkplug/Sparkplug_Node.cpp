/*
 * Tells a Sparkplug host, over an MQTT broker, the alarm state of a set of controllers, and holds
 * changes while the node is not born. The link takes the node's death from Will, then reports
 * through Connected and Heard, which lead to Births at once or when the primary host is online.
 * Read publishes or holds what each poll brings, and Publish_Held sends the held changes after the
 * births. A failed Publish ends the born state, so later reads are held until the next births. The
 * time of the first held change is kept in the state file, from which Start reads an earlier run's
 * changes back.
 */
#include "Sparkplug_Node.h"

#include "Flag_Meanings.h"
#include "History_Query.h"
#include "Sparkplug_Metrics.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr std::uint64_t Seq_Count = 256;

constexpr std::size_t Page = 1000;

std::int64_t Now_Ms() { return QDateTime::currentMSecsSinceEpoch(); }

QString State_Path(const std::string& History_File) {
    return History_File.empty() ? QString()
                                : QString::fromStdString(History_File + ".sparkplug-node");
}
} // namespace

// Parts_ and Say_ must stay declared before Prefix_ and State_ in the class: members are
// initialised in the order of declaration, and the later two read the first two.
Sparkplug_Node::Sparkplug_Node(Parts Given, Tell Say)
    : Parts_(std::move(Given)), Say_(std::move(Say)),
      Prefix_("spBv1.0/" + Parts_.Settings.Group_Id.toStdString() + '/'),
      State_(State_Path(Parts_.History_File), Say_), Meanings_(std::make_unique<Flag_Meanings>()) {
    const std::string Node = Parts_.Settings.Edge_Node_Id.toStdString();
    Node_Birth_Topic_ = Prefix_ + "NBIRTH/" + Node;
    Node_Death_Topic_ = Prefix_ + "NDEATH/" + Node;
    Command_Topic_ = Prefix_ + "NCMD/" + Node;
    if (!Parts_.Settings.Primary_Host_Id.isEmpty())
        State_Topic_ = "spBv1.0/STATE/" + Parts_.Settings.Primary_Host_Id.toStdString();
    for (const std::string& Name : Parts_.Devices) {
        Device_Index_.emplace(Name, Devices_.size());
        Device Made;
        Made.Name = Name;
        Made.Birth_Topic = Prefix_ + "DBIRTH/" + Node + '/' + Name;
        Made.Data_Topic = Prefix_ + "DDATA/" + Node + '/' + Name;
        Made.Death_Topic = Prefix_ + "DDEATH/" + Node + '/' + Name;
        Devices_.push_back(std::move(Made));
    }
    Broker_Role Role;
    Role.Who = "Sparkplug: MQTT broker";
    // The link's callbacks capture this, so the node must stay at its address for as long as the
    // link can call them.
    Role.Last_Word = [this] { return Will(); };
    Role.Subscriptions.push_back(Command_Topic_);
    if (!State_Topic_.empty())
        Role.Subscriptions.push_back(State_Topic_);
    Role.Up = [this] { Connected(); };
    Role.Held = [this] { return Held_.size(); };
    Role.Heard = [this](const std::string& Topic, const std::string& Payload) {
        Heard(Topic, Payload);
    };
    Link_ = std::make_unique<Broker_Link>(Parts_.Settings.Broker, std::move(Role), Parts_.Tls,
                                          Parts_.Kept, Say_);
}

Sparkplug_Node::~Sparkplug_Node() = default;

void Sparkplug_Node::Start() {
    // Read back before the link starts, so that the older changes stand in the queue ahead of any
    // this run holds.
    if (const auto Since = State_.Held_Since(); Since && !Parts_.History_File.empty())
        Read_Back(*Since);
    Link_->Start();
}

void Sparkplug_Node::Read_Back(std::int64_t Since_Ms) {
    std::string Error;
    std::size_t Read = 0;
    try {
        const std::optional<History_Query> Query = History_Query::Open(Parts_.History_File, Error);
        if (!Query) {
            Say_("Sparkplug: the changes held when the watch ended before cannot be read back: " +
                 Error);
            return;
        }
        const History_Period Period{Since_Ms, Now_Ms()};
        // Each page starts after the last Id of the one before, and an empty page ends the loop:
        // 2500 events in full pages come as 1000, 1000, 500 and none. After must move on before
        // the events are handled, as some are skipped.
        for (std::int64_t After = 0;;) {
            const std::vector<History_Event> Events = Query->Events(Period, Page, After);
            if (Events.empty())
                break;
            After = Events.back().Id;
            for (const History_Event& Event : Events) {
                const auto Found = Device_Index_.find(Event.Controller);
                if (Found == Device_Index_.end())
                    continue;
                ++Read;
                // The changes of one read together, as they were held.
                Sparkplug_Metric Metric = Event_Metric(Event);
                // Only the newest held entry is looked at, so events join when they follow one
                // another with the same controller and time: three flags raised by one read become
                // one entry, and later one DDATA.
                if (!Held_.empty() && Held_.back().Device == Found->second &&
                    Held_.back().Utc_Ms == Event.Utc_Ms)
                    Held_.back().Metrics.push_back(std::move(Metric));
                else
                    Hold(Found->second, Event.Utc_Ms, {std::move(Metric)});
            }
        }
    } catch (const std::exception& Failure) {
        Say_(std::string("Sparkplug: the changes held when the watch ended before cannot be "
                         "read back from the alarm history: ") +
             Failure.what());
    }
    if (Read != 0)
        Say_("Sparkplug: " + std::to_string(Read) +
             " changes held when the watch ended before are read back from the alarm history");
}

void Sparkplug_Node::Finish(std::chrono::milliseconds Bound) {
    Link_->Finish(Bound);
    if (!Held_.empty())
        Say_("Sparkplug: " + std::to_string(Held_.size()) +
             " changes were not published before the watch ended" +
             (Parts_.History_File.empty()
                  ? std::string()
                  : "; the next watch reads them back from the alarm history"));
}

// The number is remembered for Births, because Connected moves the state on: with 7 in the will,
// the state goes to 8, yet each birth on this connection, a rebirth included, must still say 7.
Broker_Message Sparkplug_Node::Will() {
    // The number is used once the connection is made; an attempt that failed tries it again.
    Connection_Bd_Seq_ = State_.Next_Bd_Seq();
    return {Node_Death_Topic_, Encode_Sparkplug(Node_Death(Connection_Bd_Seq_, Now_Ms())), false};
}

void Sparkplug_Node::Connected() {
    State_.Bd_Seq_Used();
    Node_Born_ = false;
    Host_Online_ = false;
    for (Device& Each : Devices_)
        Each.Born = false;
    // With a primary host, the births wait for its STATE (retained) to say online.
    if (State_Topic_.empty())
        Births();
}

void Sparkplug_Node::Heard(const std::string& Topic, const std::string& Payload) {
    if (Topic == Command_Topic_) {
        // With a primary host set, a rebirth is refused while that host is not online; its STATE
        // turning online brings the births instead.
        const std::optional<Sparkplug_Payload> Command = Decode_Sparkplug(Payload);
        if (!Command)
            Say_("Sparkplug: an NCMD that is no Sparkplug B payload is ignored");
        else if (Asks_Rebirth(*Command) && (State_Topic_.empty() || Host_Online_))
            Births();
        return;
    }
    if (Topic != State_Topic_)
        return;
    const QJsonDocument State = QJsonDocument::fromJson(QByteArray::fromStdString(Payload));
    const QJsonValue Online = State.object().value(QStringLiteral("online"));
    const QJsonValue Stamp = State.object().value(QStringLiteral("timestamp"));
    if (!Online.isBool()) {
        Say_("Sparkplug: the primary host's STATE is not {\"online\": true or false, ...}; "
             "ignored");
        return;
    }
    // A STATE older than the one heard before is a stale retained one.
    if (Stamp.isDouble()) {
        const auto Stamp_Ms = static_cast<std::int64_t>(Stamp.toDouble());
        // An equal stamp passes: the last stamp outlives a reconnect, and the broker then delivers
        // the same retained STATE again. Refusing it would leave the node waiting for births that
        // never come.
        if (Host_State_Ms_ && Stamp_Ms < *Host_State_Ms_)
            return;
        Host_State_Ms_ = Stamp_Ms;
    }
    // Only the step from offline to online gives births; a repeated online message changes
    // nothing.
    const bool Was_Online = Host_Online_;
    Host_Online_ = Online.toBool();
    if (Host_Online_ && !Was_Online)
        Births();
    else if (!Host_Online_ && Node_Born_) {
        // Sparkplug's answer to a host gone offline: this node dies and connects anew, to be
        // born again once the host is back.
        Say_("Sparkplug: the primary host " + Parts_.Settings.Primary_Host_Id.toStdString() +
             " is offline; the edge node connects anew and waits for it");
        Node_Born_ = false;
        Link_->Reconnect();
    }
}

void Sparkplug_Node::Births() {
    Node_Born_ = true;
    const std::int64_t Now = Now_Ms();
    // The node's birth goes first and restarts the sequence at 0. With two reachable controllers,
    // their births get 1 and 2 and the first held change 3.
    if (!Publish(Node_Birth_Topic_,
                 Node_Birth(Connection_Bd_Seq_, Now, Parts_.Version, Devices_.size())))
        return;
    // Read anew at each birth: a site that edited its help file sees it after a rebirth.
    Meanings_->Read_Help_File(Parts_.Help_File);
    for (Device& Each : Devices_) {
        Each.Born = false;
        if (Each.Reachable && Each.Words)
            Device_Birth(Each, Now);
        if (!Born())
            return;
    }
    Publish_Held();
}

// Into.Words must hold a value: Births checks it, and Read has just set it. The metrics carry the
// time of the read, the payload the time of the birth.
void Sparkplug_Node::Device_Birth(Device& Into, std::int64_t Now_Ms) {
    if (Publish(Into.Birth_Topic, ::Device_Birth(*Into.Words, Into.Words_Ms, Now_Ms, *Meanings_)))
        Into.Born = true;
}

void Sparkplug_Node::Read(const Watch_Read& Read) {
    const auto Found = Device_Index_.find(Read.Controller);
    if (Found == Device_Index_.end())
        return;
    Device& Now = Devices_[Found->second];
    // Both are copied before the update, as the rest of the method compares old with new. A failed
    // read leaves Words alone, so the next answer is compared with the last words known.
    const bool Was_Reachable = Now.Reachable;
    const std::optional<Alarm_Words> Before = Now.Words;
    Now.Reachable = Read.Words.has_value();
    if (Read.Words) {
        Now.Words = Read.Words;
        Now.Words_Ms = Read.Utc_Ms;
    }
    if (Born()) {
        // What the connection failed to take is held as if it had been down already.
        if (!Read.Words) {
            if (!Now.Born)
                return;
            if (Publish(Now.Death_Topic, {std::uint64_t(Read.Utc_Ms), 0, {}}))
                Now.Born = false;
            else if (Was_Reachable)
                Hold(Found->second, Read.Utc_Ms, {Reachable_Metric(false, Read.Utc_Ms)});
        } else if (!Now.Born) {
            Device_Birth(Now, Now_Ms()); // the meanings of this connection's births
            if (!Held_.empty())
                Publish_Held();
        } else if (auto Changed = Changed_Metrics(Before, *Read.Words, Read.Utc_Ms);
                   !Changed.empty()) {
            // Data gets a copy of Changed, so the list is still whole for Hold when the send
            // fails.
            if (!Data(Now, Read.Utc_Ms, Changed, false))
                Hold(Found->second, Read.Utc_Ms, std::move(Changed));
        }
        return;
    }
    // Not born: what a host would have seen change is kept for afterwards. A controller's
    // first answer is no change: the next births tell it.
    if (!Before)
        return;
    // One entry can tell both: a controller that answers again with flag 5 newly set gives
    // Reachable true and flag 5 true, with the same time.
    std::vector<Sparkplug_Metric> Changed;
    if (Was_Reachable != Now.Reachable)
        Changed.push_back(Reachable_Metric(Now.Reachable, Read.Utc_Ms));
    if (Read.Words) {
        auto Words = Changed_Metrics(Before, *Read.Words, Read.Utc_Ms);
        Changed.insert(Changed.end(), std::make_move_iterator(Words.begin()),
                       std::make_move_iterator(Words.end()));
    }
    if (!Changed.empty())
        Hold(Found->second, Read.Utc_Ms, std::move(Changed));
}

bool Sparkplug_Node::Data(Device& Of, std::int64_t Utc_Ms, std::vector<Sparkplug_Metric> Metrics,
                          bool Historical) {
    for (Sparkplug_Metric& Metric : Metrics)
        Metric.Historical = Historical;
    return Publish(Of.Data_Topic, {std::uint64_t(Utc_Ms), 0, std::move(Metrics)});
}

void Sparkplug_Node::Hold(std::size_t Device, std::int64_t Utc_Ms,
                          std::vector<Sparkplug_Metric> Metrics) {
    // Only the first held change sets the time, and dropping entries does not move it, so a
    // read-back after a restart starts early enough to cover the dropped ones.
    if (!State_.Held_Since())
        State_.Set_Held_Since(Utc_Ms);
    Held_.push_back({Device, Utc_Ms, std::move(Metrics)});
    if (Held_.size() <= Most_Held)
        return;
    Held_.pop_front();
    // Said at the first drop only; Publish_Held gives the total once the queue is empty.
    if (Dropped_++ == 0)
        Say_("Sparkplug: more than " + std::to_string(Most_Held) +
             " changes held for the broker; the oldest are dropped" +
             (Parts_.Kept == Broker_Link::Kept_Elsewhere::In_History
                  ? ", the alarm history keeps them"
                  : ", and there is no alarm history to keep them"));
}

void Sparkplug_Node::Publish_Held() {
    // In order, before anything new; a controller not born now is given its own after its
    // birth.
    std::deque<Held> Unborn;
    // Entries of unborn controllers are set aside and put back in front, which keeps the order.
    // With A1, B1, A2 held and B unborn, A1 and A2 go out and B1 stays; if A2 fails, B1 and A2
    // stay.
    while (!Held_.empty() && Born()) {
        Held& Next = Held_.front();
        if (!Devices_[Next.Device].Born)
            Unborn.push_back(std::move(Next));
        else if (!Data(Devices_[Next.Device], Next.Utc_Ms, Next.Metrics, true))
            break; // kept for the next births
        // Reached when the entry was sent or set aside. A failed send leaves the loop before this,
        // with the entry intact because Data took a copy of its metrics.
        Held_.pop_front();
    }
    Held_.insert(Held_.begin(), std::make_move_iterator(Unborn.begin()),
                 std::make_move_iterator(Unborn.end()));
    if (Held_.empty()) {
        State_.Set_Held_Since(std::nullopt);
        if (Dropped_ != 0)
            Say_("Sparkplug: " + std::to_string(Dropped_) +
                 " of the oldest changes held were dropped" +
                 (Parts_.Kept == Broker_Link::Kept_Elsewhere::In_History
                      ? "; the alarm history keeps them"
                      : "; there is no alarm history, so no host gets them"));
        Dropped_ = 0;
    }
}

bool Sparkplug_Node::Publish(const std::string& Topic, Sparkplug_Payload Payload) {
    // The one place that numbers messages: whatever Seq a caller put in is replaced. The node's
    // birth restarts at 0, and 255 is followed by 0, as (255 + 1) % 256 is 0. A number spent on a
    // failed send leaves no gap, since the next births start over.
    Seq_ = Topic == Node_Birth_Topic_ ? 0 : (Seq_ + 1) % Seq_Count;
    Payload.Seq = Seq_;
    if (Link_->Publish_Now(Topic, Encode_Sparkplug(Payload)))
        return true;
    Node_Born_ = false;
    return false;
}
