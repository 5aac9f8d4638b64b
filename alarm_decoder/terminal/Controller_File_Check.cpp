#include "Controller_File_Check.h"

#include "Broker_Settings.h"
#include "Console.h"
#include "Tls_Context.h"

#include <QStringList>

namespace {
void Write_Error(const QString& Text) { Write_Error_Line(("alarm_decode: " + Text).toStdString()); }

// The refusal, then the verdict.
bool Refused(const QString& Path, const QString& Why) {
    Write_Error(Why);
    Write_Output_Line(QStringLiteral("%1 is not fine: a read, a watch and the service refuse it")
                          .arg(Path)
                          .toStdString());
    return false;
}
} // namespace

Controller_File Read_Controller_File_Told(const QString& Path) {
    Controller_File File =
        Read_Controller_File(Path, {Broker_Known_Section(), Sparkplug_Known_Section()});
    for (const Unread_Line& Line : File.Unread)
        Write_Error(Unread_Text(Path, Line));
    return File;
}

Site_Brokers Read_Site_Brokers(const QString& Path) {
    Site_Brokers Read{Read_Broker_Settings(Path), {}};
    if (Read.Mqtt.Error.isEmpty())
        Read.Sparkplug = Read_Sparkplug_Settings(Path, Read.Mqtt);
    return Read;
}

bool Tell_Exposed(const Controller_File& File, const Broker_File& Broker, bool Service) {
    std::vector<File_Exposure> Exposed = Broker.Exposed;
    if (File.Exposed)
        Exposed.insert(Exposed.begin(), *File.Exposed);
    for (const File_Exposure& Each : Exposed)
        Write_Error(QString::fromStdString(Exposure_Text(Each)) +
                    (Service ? QStringLiteral("; the service does not start until it is mended")
                             : QString()));
    return !Service || Exposed.empty();
}

bool Check_Controller_File(const QString& Path) {
    const Controller_File File = Read_Controller_File_Told(Path);
    if (!File.Ok())
        return Refused(Path, File.Error);
    if (File.Configures_Nothing())
        return Refused(Path, Nothing_Configured_Text(Path));
    const Site_Brokers Brokers = Read_Site_Brokers(Path);
    if (const QString Error = Brokers.Error(); !Error.isEmpty())
        return Refused(Path, Error);
    const Broker_File& Broker = Brokers.Mqtt;
    // Checked for the service, which refuses what a read or a watch only warns of.
    if (!Tell_Exposed(File, Broker, true)) {
        Write_Output_Line(
            QStringLiteral("%1 is not fine: the service refuses it (a read and a watch warn)")
                .arg(Path)
                .toStdString());
        return false;
    }
    if (Broker.Settings && Broker.Settings->Tls()) {
        QString Error;
        if (!Tls_Context::Make(Path, *Broker.Settings, Error))
            return Refused(Path, Error);
    }
    QStringList Names;
    for (const Controller_Settings& Controller : File.Controllers)
        Names.append(Controller.Name + u' ' + Controller.Place());
    QString Verdict = QStringLiteral("%1 is fine: %2").arg(Path, Names.join(QStringLiteral(", ")));
    if (Broker.Settings)
        Verdict += QStringLiteral("; broker %1").arg(Broker.Settings->Place());
    if (const auto& Node = Brokers.Sparkplug.Settings)
        Verdict +=
            QStringLiteral("; Sparkplug edge node %1/%2").arg(Node->Group_Id, Node->Edge_Node_Id);
    if (!File.Unread.empty())
        Verdict += QStringLiteral("; %1 warning%2 above")
                       .arg(File.Unread.size())
                       .arg(File.Unread.size() == 1 ? "" : "s");
    Write_Output_Line(Verdict.toStdString());
    return true;
}
