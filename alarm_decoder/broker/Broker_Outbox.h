#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

// What a watch has for its broker and the broker has not yet acknowledged: events in the order
// given, at most Most_Held of them (past that the oldest go, counted); the retained state of each
// topic as its latest only. A connection that ends takes nothing with it: what it did not
// acknowledge is sent again, in order, on the next one, and every state again with it.
class Broker_Outbox {
public:
    explicit Broker_Outbox(std::size_t Most_Held) : Most_Held_(Most_Held) {}

    void Add_Event(std::string Topic, std::string Payload);
    // An older state of the topic still on its way is overtaken: its acknowledgement no
    // longer counts.
    void Set_State(const std::string& Topic, std::string Payload);

    struct Message {
        const std::string& Topic;
        const std::string& Payload;
        bool Retain;
    };
    // What to send next on this connection: the states first, then the events in order, at
    // most Window of them unacknowledged at once; none where there is nothing to send.
    std::optional<Message> Next(std::size_t Window) const;
    // The message Next gave was handed over with this id.
    void Sent(int Mid);
    // The broker has it; an id not given by Sent on this connection is ignored.
    void Acked(int Mid);
    // Nothing sent on the connection that ended counts as delivered unless acknowledged; the
    // next connection sends every state again, a restarted broker having perhaps lost them.
    void Connection_Ended();

    std::size_t Held() const { return Events_.size(); }
    bool Delivered() const; // every event and the latest of every state acknowledged
    // The events dropped since the last call.
    std::uint64_t Take_Dropped();

private:
    struct Event {
        std::string Topic;
        std::string Payload;
        bool Sent = false;
        bool Acked = false;
    };
    struct State {
        std::string Payload;
        int Mid = 0; // 0 while not sent on this connection
        bool Done = false;
    };
    struct Sent_Message {
        bool Event = true;
        std::uint64_t Sequence = 0; // of an event
        std::string Topic;          // of a state
    };
    const std::pair<const std::string, State>* Next_State() const;

    std::size_t Most_Held_;
    std::deque<Event> Events_;
    std::uint64_t First_Sequence_ = 0; // of Events_.front()
    std::size_t Next_ = 0;             // the first event not yet sent on this connection
    std::size_t In_Flight_ = 0;
    std::map<std::string, State> States_;
    std::unordered_map<int, Sent_Message> Sent_;
    std::uint64_t Dropped_ = 0;
};
