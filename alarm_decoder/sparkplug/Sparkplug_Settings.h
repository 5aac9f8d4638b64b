#pragma once

#include "Broker_Settings.h"

#include <QString>
#include <QStringList>

#include <optional>

// The edge node a watch is, as the [Sparkplug] section of a site's controller file gives it;
// the broker, its login and TLS are [MQTT]'s.
struct Sparkplug_Settings {
    QString Group_Id;
    QString Edge_Node_Id;    // this machine's host name by default
    QString Primary_Host_Id; // "" where births need no host to be online
    Broker_Settings Broker;  // its Client_Id the node's own
};

// The keys [Sparkplug] knows.
Known_Section Sparkplug_Known_Section();

// The section read: its settings, none where the file has no such section, or one message
// naming the file, the section and the key at fault. Mqtt: the [MQTT] section read before.
struct Sparkplug_File {
    std::optional<Sparkplug_Settings> Settings;
    QString Error;
};
Sparkplug_File Read_Sparkplug_Settings(const QString& Path, const Broker_File& Mqtt);
