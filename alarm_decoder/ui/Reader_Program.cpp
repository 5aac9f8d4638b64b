/*
 * Prepares the child process without starting it, so that callers can connect its signals first,
 * picks the program's own messages out of its standard error, and ends it in bounded time.
 */
#include "Reader_Program.h"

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
    End_With_This_Program(*Process);
    return Process;
}

QString Reader_Program::Cannot_Start(const QProcess& Process) const {
    return QStringLiteral("cannot start %1: %2").arg(Program_, Process.errorString());
}

std::optional<QString> Reader_Program::Own_Message(const QString& Line) {
    if (!Line.startsWith(Reader_Prefix))
        return std::nullopt;
    // Trimming also drops a carriage return left before the line break: "alarm_decode: no reply\r"
    // gives "no reply".
    const QString Message = Line.mid(Reader_Prefix.size()).trimmed();
    if (Message.isEmpty())
        return std::nullopt;
    return Message;
}

QStringList Reader_Program::Own_Messages(const QString& Text) {
    QStringList Messages;
    for (const QString& Line : Text.split(u'\n'))
        if (const auto Message = Own_Message(Line))
            Messages.append(*Message);
    return Messages;
}

void End_Within(QProcess& Process, int Grace_Ms) {
    if (Process.state() == QProcess::NotRunning)
        return;
    Ask_To_End(Process);
    // Blocks the calling thread, at worst for both waits: a Grace_Ms of 3000 can take about 6
    // seconds. The second wait gives the killed child time to be reaped.
    if (!Process.waitForFinished(Grace_Ms)) {
        Process.kill();
        Process.waitForFinished(Grace_Ms);
    }
}
