// What the watch holds for its broker: order, the window, acknowledgements in any order, a
// connection that ends, the bound and the states' latest-only rule.
#include "Broker_Outbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Sends what the outbox gives, up to Window unacknowledged, with ids from First on; returns
// the payloads in the order sent.
std::vector<std::string> Send_All(Broker_Outbox& Outbox, std::size_t Window, int First = 1) {
    std::vector<std::string> Payloads;
    for (int Mid = First; const auto Next = Outbox.Next(Window); ++Mid) {
        Payloads.push_back(Next->Payload);
        Outbox.Sent(Mid);
    }
    return Payloads;
}

void Add_Events(Broker_Outbox& Outbox, int From, int To) {
    for (int Number = From; Number <= To; ++Number) {
        std::string Payload = "e";
        Payload += std::to_string(Number);
        Outbox.Add_Event("p/c/event", std::move(Payload));
    }
}

using Payloads = std::vector<std::string>;
} // namespace

TEST(Broker_Outbox, Events_Go_In_Order_At_Most_A_Window_Unacknowledged) {
    Broker_Outbox Outbox(100);
    Add_Events(Outbox, 1, 5);
    EXPECT_EQ(Send_All(Outbox, 2), (Payloads{"e1", "e2"}));
    Outbox.Acked(1);
    EXPECT_EQ(Send_All(Outbox, 2, 3), (Payloads{"e3"}));
    EXPECT_EQ(Outbox.Held(), 4u);
    const auto Next = Outbox.Next(100);
    ASSERT_TRUE(Next);
    EXPECT_EQ(Next->Topic, "p/c/event");
    EXPECT_FALSE(Next->Retain);
}

TEST(Broker_Outbox, An_Event_Is_Held_Until_It_And_Every_One_Before_It_Is_Acknowledged) {
    Broker_Outbox Outbox(100);
    Add_Events(Outbox, 1, 3);
    Send_All(Outbox, 10);
    Outbox.Acked(3);
    Outbox.Acked(2);
    EXPECT_EQ(Outbox.Held(), 3u);
    Outbox.Acked(1);
    EXPECT_EQ(Outbox.Held(), 0u);
    EXPECT_TRUE(Outbox.Delivered());
    Outbox.Acked(1); // twice, or an id never given: nothing
    Outbox.Acked(42);
    EXPECT_EQ(Outbox.Held(), 0u);
}

TEST(Broker_Outbox, A_Connection_That_Ends_Takes_Nothing_With_It) {
    Broker_Outbox Outbox(100);
    Add_Events(Outbox, 1, 4);
    EXPECT_EQ(Send_All(Outbox, 10), (Payloads{"e1", "e2", "e3", "e4"}));
    Outbox.Acked(2); // e2 reached the broker, the others perhaps not
    Outbox.Connection_Ended();
    Add_Events(Outbox, 5, 5);
    EXPECT_EQ(Send_All(Outbox, 10), (Payloads{"e1", "e3", "e4", "e5"}));
    for (int Mid = 1; Mid <= 4; ++Mid)
        Outbox.Acked(Mid);
    EXPECT_TRUE(Outbox.Delivered());
}

TEST(Broker_Outbox, Past_The_Bound_The_Oldest_Go_And_Are_Counted) {
    Broker_Outbox Outbox(3);
    Add_Events(Outbox, 1, 5);
    EXPECT_EQ(Outbox.Held(), 3u);
    EXPECT_EQ(Outbox.Take_Dropped(), 2u);
    EXPECT_EQ(Outbox.Take_Dropped(), 0u);
    EXPECT_EQ(Send_All(Outbox, 1), (Payloads{"e3"}));
    // e3 dropped while on the wire: its window place is free, its late acknowledgement nothing.
    Add_Events(Outbox, 6, 6);
    EXPECT_EQ(Outbox.Take_Dropped(), 1u);
    EXPECT_EQ(Send_All(Outbox, 1, 2), (Payloads{"e4"}));
    Outbox.Acked(1);
    EXPECT_EQ(Outbox.Held(), 3u);
    Outbox.Acked(2);
    EXPECT_EQ(Send_All(Outbox, 1, 3), (Payloads{"e5"}));
}

TEST(Broker_Outbox, States_Go_First_Retained_And_Only_Their_Latest) {
    Broker_Outbox Outbox(100);
    Add_Events(Outbox, 1, 1);
    Outbox.Set_State("p/a/state", "a1");
    Outbox.Set_State("p/a/state", "a2");
    Outbox.Set_State("p/b/state", "b1");
    const auto First = Outbox.Next(10);
    ASSERT_TRUE(First);
    EXPECT_TRUE(First->Retain);
    EXPECT_EQ(Send_All(Outbox, 10), (Payloads{"a2", "b1", "e1"}));
    // a3 overtakes a2 on its way: a2's acknowledgement does not deliver a3.
    Outbox.Set_State("p/a/state", "a3");
    EXPECT_EQ(Send_All(Outbox, 10, 4), (Payloads{"a3"}));
    Outbox.Acked(1);
    Outbox.Acked(2);
    Outbox.Acked(3);
    EXPECT_FALSE(Outbox.Delivered());
    Outbox.Acked(4);
    EXPECT_TRUE(Outbox.Delivered());
    // Every state again on the next connection: a restarted broker may have lost them.
    Outbox.Connection_Ended();
    EXPECT_EQ(Send_All(Outbox, 10), (Payloads{"a3", "b1"}));
}
