#include "Controller_Read_Request.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A read ends within its own timeout (at most a minute); this only ends a reader that hangs.
constexpr int Watchdog_Ms = 75000;
const QString Reader_Prefix = QStringLiteral("alarm_decode: ");
} // namespace

Controller_Read_Request::Controller_Read_Request(QString File_Path, QString Reader,
                                                 QString Working_Dir)
    : File_Path_(std::move(File_Path)), Reader_(std::move(Reader)),
      Working_Dir_(std::move(Working_Dir)) {
    Watchdog_.setSingleShot(true);
    connect(&Watchdog_, &QTimer::timeout, this, [this] {
        if (Pending())
            Process_->kill(); // ends in Finished, as a crash
    });
}

Controller_Read_Request::~Controller_Read_Request() {
    if (Pending()) {
        Process_->disconnect(this);
        Process_->kill();
        Process_->waitForFinished(5000);
    }
}

void Controller_Read_Request::Start() {
    if (Pending())
        return;
    // The last process may still be reporting its end, and is let go once it has.
    if (Process_)
        Process_.release()->deleteLater();
    Process_ = std::make_unique<QProcess>();
    Process_->setWorkingDirectory(Working_Dir_);
    connect(Process_.get(), &QProcess::finished, this, &Controller_Read_Request::Finished);
    connect(Process_.get(), &QProcess::errorOccurred, this,
            &Controller_Read_Request::Failed_To_Start);
    Watchdog_.start(Watchdog_Ms);
    Process_->start(Reader_,
                    {QStringLiteral("--json"), QStringLiteral("--controller"), File_Path_});
}

void Controller_Read_Request::Failed_To_Start(QProcess::ProcessError Error) {
    if (Error != QProcess::FailedToStart)
        return; // the end comes through Finished
    Watchdog_.stop();
    Q_EMIT Failed(QStringLiteral("cannot start %1: %2").arg(Reader_, Process_->errorString()));
}

void Controller_Read_Request::Finished(int Exit_Code, QProcess::ExitStatus Status) {
    Watchdog_.stop();
    const QString Output = QString::fromUtf8(Process_->readAllStandardOutput());
    QString Message = QString::fromUtf8(Process_->readAllStandardError()).trimmed();
    if (Status == QProcess::NormalExit && Exit_Code == 0) {
        const QJsonObject Decode = QJsonDocument::fromJson(Output.toUtf8()).object();
        const QJsonValue Alarm = Decode.value(QStringLiteral("alarm"));
        const QJsonValue Alarm_E = Decode.value(QStringLiteral("alarm_e"));
        if (Alarm.isDouble() && Alarm_E.isDouble()) {
            Q_EMIT Words_Read({static_cast<std::uint32_t>(Alarm.toInteger()),
                               static_cast<std::uint32_t>(Alarm_E.toInteger())});
            return;
        }
        Message = QStringLiteral("%1 gave no alarm words: %2").arg(Reader_, Output.trimmed());
    } else if (Status != QProcess::NormalExit) {
        Message = QStringLiteral("%1 ended without reading the controller").arg(Reader_);
    }
    // The reader's own message, without its name before it.
    if (Message.startsWith(Reader_Prefix))
        Message.remove(0, Reader_Prefix.size());
    Q_EMIT Failed(Message.section(u'\n', 0, 0));
}
