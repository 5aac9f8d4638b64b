#pragma once

#include "Broker_Settings.h"
#include "Controller_Settings.h"
#include "Sparkplug_Settings.h"

#include <QString>

// The controller file read as every command reads it (a read, a watch, the service, the
// history's), with its warnings written first: the lines nothing reads.
Controller_File Read_Controller_File_Told(const QString& Path);

// [MQTT] and [Sparkplug] read as one: the first fault of either.
struct Site_Brokers {
    Broker_File Mqtt;
    Sparkplug_File Sparkplug;
    QString Error() const { return Mqtt.Error.isEmpty() ? Sparkplug.Error : Mqtt.Error; }
};
Site_Brokers Read_Site_Brokers(const QString& Path);

// Every file of the site that every user may change, or a secret every user may read: one line
// each. A service, whose start nobody watches, refuses them instead, as OpenSSH refuses a key
// others may read; false then.
bool Tell_Exposed(const Controller_File& File, const Broker_File& Broker, bool Service);

// --check: the file checked as a watch would take it, [MQTT] and its files included, without
// asking any controller or broker anything. Writes the warnings and the refusal, then one line
// saying whether the file is fine; true where it is.
bool Check_Controller_File(const QString& Path);
