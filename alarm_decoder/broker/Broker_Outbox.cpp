/*
 * Chooses what is sent next and works out what an acknowledgement stands for. Next only looks and
 * Sent makes the same choice again to mark it, so nothing may change the outbox between the two.
 * Events_[I] has the sequence number First_Sequence_ + I, which lets an id in Sent_ find its event
 * after the front has moved.
 */
#include "Broker_Outbox.h"

#include <algorithm>

void Broker_Outbox::Add_Event(std::string Topic, std::string Payload) {
    // The second test matters for a limit of 0: front() needs an element, and the outbox then
    // still holds the newest event.
    if (Events_.size() >= Most_Held_ && !Events_.empty()) {
        if (Events_.front().Sent)
            --In_Flight_; // its acknowledgement, if it comes, finds nothing
        Events_.pop_front();
        ++First_Sequence_;
        // The index moves with the front: 5 becomes 4 and names the same event.
        if (Next_ > 0)
            --Next_;
        ++Dropped_;
    }
    Events_.push_back({std::move(Topic), std::move(Payload)});
}

void Broker_Outbox::Set_State(const std::string& Topic, std::string Payload) {
    States_[Topic] = {std::move(Payload), 0, false};
}

const std::pair<const std::string, Broker_Outbox::State>* Broker_Outbox::Next_State() const {
    const auto Found = std::find_if(States_.begin(), States_.end(), [](const auto& Entry) {
        return !Entry.second.Done && Entry.second.Mid == 0;
    });
    return Found == States_.end() ? nullptr : &*Found;
}

std::optional<Broker_Outbox::Message> Broker_Outbox::Next(std::size_t Window) const {
    // States do not count against Window, so a full window does not hold them back.
    if (const auto* Entry = Next_State())
        return Message{Entry->first, Entry->second.Payload, true};
    for (std::size_t Index = Next_; Index < Events_.size() && In_Flight_ < Window; ++Index)
        if (!Events_[Index].Acked)
            return Message{Events_[Index].Topic, Events_[Index].Payload, false};
    return std::nullopt;
}

void Broker_Outbox::Sent(int Mid) {
    if (const auto* Entry = Next_State()) {
        States_[Entry->first].Mid = Mid;
        Sent_[Mid] = {false, 0, Entry->first};
        return;
    }
    while (Next_ < Events_.size() && Events_[Next_].Acked)
        ++Next_;
    if (Next_ == Events_.size())
        return;
    Events_[Next_].Sent = true;
    Sent_[Mid] = {true, First_Sequence_ + Next_, {}};
    ++In_Flight_;
    ++Next_;
}

void Broker_Outbox::Acked(int Mid) {
    const auto Found = Sent_.find(Mid);
    if (Found == Sent_.end())
        return;
    const Sent_Message What = Found->second;
    Sent_.erase(Found);
    if (!What.Event) {
        State& Latest = States_[What.Topic];
        // A state sent as 7, replaced and sent again as 9 is done only with 9. The payload is
        // kept, as the next connection sends it again.
        if (Latest.Mid == Mid)
            Latest = {std::move(Latest.Payload), 0, true};
        return;
    }
    // With First_Sequence_ at 10 and three events held, 10 to 12 are valid; 9 was dropped, and
    // Add_Event has already taken it out of In_Flight_.
    if (What.Sequence < First_Sequence_ || What.Sequence - First_Sequence_ >= Events_.size())
        return;
    Event& Done = Events_[What.Sequence - First_Sequence_];
    Done.Acked = true;
    Done.Sent = false;
    --In_Flight_;
    while (!Events_.empty() && Events_.front().Acked) {
        Events_.pop_front();
        ++First_Sequence_;
        --Next_;
    }
}

void Broker_Outbox::Connection_Ended() {
    // Message ids belong to one connection; an old entry could match an id given anew on the next.
    Sent_.clear();
    for (Event& Held : Events_)
        Held.Sent = false;
    Next_ = 0;
    In_Flight_ = 0;
    for (auto& [Topic, Latest] : States_)
        Latest = {std::move(Latest.Payload), 0, false};
}

bool Broker_Outbox::Delivered() const {
    return Events_.empty() && std::all_of(States_.begin(), States_.end(),
                                          [](const auto& Entry) { return Entry.second.Done; });
}

std::uint64_t Broker_Outbox::Take_Dropped() {
    const std::uint64_t Dropped = Dropped_;
    Dropped_ = 0;
    return Dropped;
}
