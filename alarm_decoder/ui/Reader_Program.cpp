/*
 * Builds the command line of the child program that reads the controller, and interprets what
 * comes back: message lines by their prefix, alarm words from a JSON object. Prepare only sets a
 * QProcess up; the caller starts it and owns it. End_Within relies on Ask_To_End, which the
 * platform's own source defines.
 */
#include "Reader_Program.h"

#include <QJsonObject>

namespace {
const QString Reader_Prefix = QStringLiteral("alarm_decode: ");
} // namespace

Reader_Program::Reader_Program(QString Controller_File, QString Program, QString Working_Dir)
    : Controller_File_(std::move(Controller_File)), Program_(std::move(Program)),
      Working_Dir_(std::move(Working_Dir)) {}

std::unique_ptr<QProcess> Reader_Program::Prepare(const QStringList& Options) const {
    auto Process = std::make_unique<QProcess>();
    Process->setWorkingDirectory(Working_Dir_);
    Process->setProgram(Program_);
    Process->setArguments(Options + QStringList{QStringLiteral("--controller"), Controller_File_});
    return Process;
}

QString Reader_Program::Cannot_Start(const QProcess& Process) const {
    return QStringLiteral("cannot start %1: %2").arg(Program_, Process.errorString());
}

bool Reader_Program::Is_Message(const QString& Line) { return Line.startsWith(Reader_Prefix); }

QString Reader_Program::Message_Text(QString Line) {
    if (Line.startsWith(Reader_Prefix))
        Line.remove(0, Reader_Prefix.size());
    // Only the first line is kept: "alarm_decode: no answer\ndetails" gives "no answer".
    return Line.section(u'\n', 0, 0).trimmed();
}

void End_Within(QProcess& Process, int Grace_Ms) {
    if (Process.state() == QProcess::NotRunning)
        return;
    Ask_To_End(Process);
    if (!Process.waitForFinished(Grace_Ms)) {
        Process.kill();
        // A killed child still has to be waited for, so that the QProcess is not destroyed while
        // it counts as running.
        Process.waitForFinished(Grace_Ms);
    }
}

std::optional<Alarm_Words> Reader_Program::Words_Of(const QJsonObject& Line) {
    const QJsonValue Alarm = Line.value(QStringLiteral("alarm"));
    const QJsonValue Alarm_E = Line.value(QStringLiteral("alarm_e"));
    // A missing key gives an undefined value, which is no double either, so one check covers
    // absent and mistyped words.
    if (!Alarm.isDouble() || !Alarm_E.isDouble())
        return std::nullopt;
    return Alarm_Words{static_cast<std::uint32_t>(Alarm.toInteger()),
                       static_cast<std::uint32_t>(Alarm_E.toInteger())};
}
