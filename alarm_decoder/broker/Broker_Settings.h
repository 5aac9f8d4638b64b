#pragma once

#include "Known_Keys.h"
#include "File_Exposure.h"

#include <QString>

#include <optional>
#include <vector>

// Where a watch publishes its changes, as the [MQTT] section of a site's controller file gives
// it. File names are absolute, taken relative to the controller file's folder.
struct Broker_Settings {
    QString Host;
    int Port = 1883;
    QString Client_Id; // "alarm-decoder-" and this machine's host name by default
    QString Topic = QStringLiteral("alarm-decoder"); // the prefix of every topic
    bool Topic_Written = false;                      // rather than the default
    QString Username;
    QString Password; // read from Password_File
    QString Password_File;
    QString CA_File; // TLS where set
    QString Cert_File;
    QString Key_File;
    int Keep_Alive_S = 30;

    bool Tls() const { return !CA_File.isEmpty(); }
    // "HOST:PORT", an IPv6 address in brackets.
    QString Place() const;
};

// The [MQTT] section read: its settings, none where the file has no such section, or one
// message naming the file, the section and the key at fault.
struct Broker_File {
    std::optional<Broker_Settings> Settings;
    QString Error;
    // Password_File and Key_File where every user may read them (Secret_Exposure).
    std::vector<File_Exposure> Exposed;
};
Broker_File Read_Broker_Settings(const QString& Path);
// The keys of [MQTT] read here, Password= among them (refused by name).
Known_Section Broker_Known_Section();

class Ini_Section;
// What libmosquitto would refuse in a client id or a topic, named: the broker link must never
// hand it such a string (see Broker_Link::Connect_Next).
void Check_Mqtt_String(Ini_Section& Ini, const char* Key, const QString& Value);
