// What the broker link tells a person, on every system.
#include "Broker_Link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <string>
#include <vector>

// Past Most_Held the oldest events are dropped: said so, and where else they are, if anywhere.
TEST(Broker_Link, Dropped_Events_Are_Said_With_Where_They_Are_Kept) {
    int Argc = 1;
    char Name[] = "broker_tests";
    char* Argv[] = {Name, nullptr};
    QCoreApplication App(Argc, Argv);
    const struct {
        Broker_Link::Kept_Elsewhere Kept;
        const char* Said;
    } Cases[] = {
        {Broker_Link::Kept_Elsewhere::In_History, "; the alarm history keeps them"},
        {Broker_Link::Kept_Elsewhere::Nowhere,
         "; there is no alarm history, so the broker never gets them (they were printed)"},
    };
    for (const auto& Case : Cases) {
        Broker_Settings Settings;
        Settings.Host = QStringLiteral("127.0.0.1");
        Settings.Port = 1; // never reached: everything is held
        Settings.Client_Id = QStringLiteral("test");
        std::vector<std::string> Said;
        Broker_Link Link(Settings, nullptr, Case.Kept,
                         [&](const std::string& Line) { Said.push_back(Line); });
        for (std::size_t Event = 0; Event < Broker_Link::Most_Held + 3; ++Event)
            Link.Publish_Event("t/event", std::to_string(Event));
        Link.Finish(std::chrono::milliseconds(0));
        ASSERT_FALSE(Said.empty());
        const std::string Dropped = "MQTT broker: 3 of the oldest events held for it in memory "
                                    "were dropped, more than 100000 being held" +
                                    std::string(Case.Said);
        EXPECT_NE(std::find(Said.begin(), Said.end(), Dropped), Said.end())
            << Said.front() << (Said.size() > 1 ? " | " + Said.back() : "");
    }
}
