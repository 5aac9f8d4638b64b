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

QString Reader_Program::Message_Text(QString Line) {
    if (Line.startsWith(Reader_Prefix))
        Line.remove(0, Reader_Prefix.size());
    return Line.section(u'\n', 0, 0).trimmed();
}

void End_Within(QProcess& Process, int Grace_Ms) {
    if (Process.state() == QProcess::NotRunning)
        return;
    Ask_To_End(Process);
    if (!Process.waitForFinished(Grace_Ms)) {
        Process.kill();
        Process.waitForFinished(Grace_Ms);
    }
}
