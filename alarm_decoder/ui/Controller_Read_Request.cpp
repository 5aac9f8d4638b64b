#include "Controller_Read_Request.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "Watch_Line.h"

namespace {
// A read ends within its own timeout (at most a minute); this only ends a reader that hangs.
constexpr int Watchdog_Ms = 75000;
} // namespace

Controller_Read_Request::Controller_Read_Request(QString File_Path, QString Reader,
                                                 QString Working_Dir)
    : Reader_(std::move(File_Path), std::move(Reader), std::move(Working_Dir)) {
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

void Controller_Read_Request::Start(const QString& Only) {
    if (Pending())
        return;
    // The last process may still be reporting its end, and is let go once it has.
    if (Process_)
        Process_.release()->deleteLater();
    QStringList Options{QStringLiteral("--json")};
    if (!Only.isEmpty())
        Options << QStringLiteral("--only") << Only;
    Process_ = Reader_.Prepare(Options);
    connect(Process_.get(), &QProcess::finished, this, &Controller_Read_Request::Finished);
    connect(Process_.get(), &QProcess::errorOccurred, this,
            &Controller_Read_Request::Failed_To_Start);
    Watchdog_.start(Watchdog_Ms);
    Process_->start();
}

void Controller_Read_Request::Failed_To_Start(QProcess::ProcessError Error) {
    if (Error != QProcess::FailedToStart)
        return; // the end comes through Finished
    Watchdog_.stop();
    Q_EMIT Failed(Reader_.Cannot_Start(*Process_));
}

void Controller_Read_Request::Finished(int Exit_Code, QProcess::ExitStatus Status) {
    Watchdog_.stop();
    const QString Output = QString::fromUtf8(Process_->readAllStandardOutput());
    // The last of the program's own messages is why it gave up; warnings may come before it.
    QStringList Messages =
        Reader_Program::Own_Messages(QString::fromUtf8(Process_->readAllStandardError()));
    const bool Read = Status == QProcess::NormalExit && Exit_Code == 0;
    const bool Gave_Up = Status == QProcess::NormalExit && Exit_Code != 0;
    const QString Reason = Gave_Up && !Messages.isEmpty() ? Messages.takeLast() : QString();
    for (const QString& Message : Messages)
        Q_EMIT Warning(Message);
    if (Read) {
        const auto Words = Words_Of(QJsonDocument::fromJson(Output.toUtf8()).object());
        if (Words) {
            Q_EMIT Words_Read(*Words);
            return;
        }
        Q_EMIT Failed(
            QStringLiteral("%1 gave no alarm words: %2").arg(Reader_.Program(), Output.trimmed()));
    } else if (Status != QProcess::NormalExit) {
        Q_EMIT Failed(
            QStringLiteral("%1 ended without reading the controller").arg(Reader_.Program()));
    } else if (!Reason.isEmpty()) {
        Q_EMIT Failed(Reason);
    } else {
        Q_EMIT Failed(QStringLiteral("%1 did not read the controller (exit status %2)")
                          .arg(Reader_.Program())
                          .arg(Exit_Code));
    }
}
