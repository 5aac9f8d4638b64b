/*
 * Turns the [Sparkplug] section into the edge node's settings, or into one error text. A missing
 * section is no error and gives neither. The ids are checked first; topic length, the need for
 * [MQTT] and the client id are looked at only while nothing has failed, so the later steps can
 * rely on the earlier ones. Settings are handed out only if no check failed.
 */
#include "Sparkplug_Settings.h"

#include "Ini_File.h"
#include "Ini_Section.h"
#include "Sparkplug_Payload.h"

#include <QSysInfo>

namespace {
// What MQTT takes in a topic.
constexpr qsizetype Most_Topic_Bytes = 65535;
// The longest controller name, as the controller file allows it.
constexpr qsizetype Most_Device_Bytes = 32;

// An id is one level of every topic of the node: Sparkplug takes any UTF-8 but MQTT's
// wildcards and the level separator.
void Check_Id(Ini_Section& Ini, const char* Key, const QString& Value, const QString& Given_As) {
    // An empty id would leave an empty level in every topic, as in spBv1.0//NBIRTH.
    if (Value.isEmpty()) {
        Ini.Fail(Key, QStringLiteral("is empty"));
        return;
    }
    Check_Mqtt_String(Ini, Key, Value);
    // A slash would split one id into two levels. Given_As goes before the quoted value, so a
    // fault in a default tells where the value came from.
    if (Value.contains(u'+') || Value.contains(u'#') || Value.contains(u'/'))
        Ini.Fail(Key, QStringLiteral("%1\"%2\" holds +, # or /, which a Sparkplug id must not")
                          .arg(Given_As, Value));
}
} // namespace

// Names the same four keys that are read below; a key added there belongs here as well.
Known_Section Sparkplug_Known_Section() {
    return {QStringLiteral("Sparkplug"),
            {QStringLiteral("Group_Id"), QStringLiteral("Edge_Node_Id"),
             QStringLiteral("Primary_Host_Id"), QStringLiteral("Client_Id")}};
}

Sparkplug_File Read_Sparkplug_Settings(const QString& Path, const Broker_File& Mqtt) {
    const Ini_File Text = Ini_File::Read(Path);
    Ini_Section Ini(Text, QStringLiteral("Sparkplug"));
    if (!Ini.Present())
        return {};
    if (!Sparkplug_In_Build()) {
        Ini.Fail("Group_Id", QStringLiteral("is refused: this build of the program has no "
                                            "Sparkplug B (its protobuf library is not built "
                                            "for this system)"));
        return {std::nullopt, Ini.Error()};
    }
    Sparkplug_Settings S;
    S.Group_Id = Ini.Text("Group_Id");
    if (!Ini.Contains("Group_Id"))
        Ini.Fail("Group_Id", QStringLiteral("is missing: the Sparkplug group of this edge node"));
    Check_Id(Ini, "Group_Id", S.Group_Id, QString());
    if (Ini.Contains("Edge_Node_Id")) {
        S.Edge_Node_Id = Ini.Text("Edge_Node_Id");
        Check_Id(Ini, "Edge_Node_Id", S.Edge_Node_Id, QString());
    } else {
        // With this default, renaming the machine makes it another edge node to the host.
        S.Edge_Node_Id = QSysInfo::machineHostName();
        Check_Id(Ini, "Edge_Node_Id", S.Edge_Node_Id,
                 QStringLiteral("is missing, and the host name "));
    }
    if (Ini.Contains("Primary_Host_Id")) {
        S.Primary_Host_Id = Ini.Text("Primary_Host_Id");
        Check_Id(Ini, "Primary_Host_Id", S.Primary_Host_Id, QString());
    }
    // The longest device topic, in UTF-8 bytes as MQTT counts them: 17 fixed bytes, both ids and
    // the longest device name. Ids of 5 bytes each give 17 + 5 + 5 + 32 = 59. Taking the longest
    // name keeps the result the same whatever controllers the file lists.
    const qsizetype Longest =
        (QStringLiteral("spBv1.0//DBIRTH//") + S.Group_Id + S.Edge_Node_Id).toUtf8().size() +
        Most_Device_Bytes;
    if (!Ini.Failed() && Longest > Most_Topic_Bytes)
        Ini.Fail("Edge_Node_Id", QStringLiteral("and Group_Id make topics of %1 bytes: MQTT "
                                                "takes at most %2")
                                     .arg(Longest)
                                     .arg(Most_Topic_Bytes));
    // Must come before the copy below, which dereferences Mqtt.Settings.
    if (!Ini.Failed() && !Mqtt.Settings)
        Ini.Fail("Group_Id", QStringLiteral("needs an [MQTT] section with the broker's Host: "
                                            "the edge node publishes to that broker"));
    if (!Ini.Failed()) {
        // Copies host, login and TLS from [MQTT]; only the client id is then replaced, in the
        // copy.
        S.Broker = *Mqtt.Settings;
        S.Broker.Client_Id = Ini.Text("Client_Id");
        if (S.Broker.Client_Id.isEmpty())
            S.Broker.Client_Id = QStringLiteral("alarm-decoder-sp-") + QSysInfo::machineHostName();
        // The client id is no topic level, but it is held to the same rule, so +, # and / are
        // refused in it too.
        Check_Id(Ini, "Client_Id", S.Broker.Client_Id, QString());
        // A broker ends a connection when another takes its client id.
        if (!Ini.Failed() && S.Broker.Client_Id == Mqtt.Settings->Client_Id)
            Ini.Fail("Client_Id", QStringLiteral("\"%1\" is [MQTT]'s Client_Id too: the edge "
                                                 "node needs a connection of its own")
                                      .arg(S.Broker.Client_Id));
    }
    if (Ini.Failed())
        return {std::nullopt, Ini.Error()};
    return {S, QString()};
}
