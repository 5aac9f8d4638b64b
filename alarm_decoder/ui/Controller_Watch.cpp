#include "Controller_Watch.h"

#include <QTimer>

#include <utility>

Controller_Watch::Controller_Watch(QString File_Path, QString Reader, QString Working_Dir)
    : Reader_(std::move(File_Path), std::move(Reader), std::move(Working_Dir)) {}

Controller_Watch::~Controller_Watch() {
    // The window goes: every watch still ending is waited for, each within its bounds.
    Let_Go();
    for (QProcess* Ending : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        Ending->disconnect(this);
        End_Within(*Ending, Grace_Ms);
    }
}

void Controller_Watch::Start(const QString& Only) {
    if (Watching())
        return;
    Output_Seen_ = false;
    Held_Messages_.clear();
    Error_Text_.clear();
    // The site's broker is its service's: a second client under the same id would end the
    // service's connection at each of its own. Every line of standard error is a warning
    // here: the lines for a person at a terminal (--quiet's) are what the window shows itself.
    QStringList Options{QStringLiteral("--json"), QStringLiteral("--watch"),
                        QStringLiteral("--words"), QStringLiteral("--no-broker"),
                        QStringLiteral("--quiet")};
    if (!Only.isEmpty())
        Options << QStringLiteral("--only") << Only;
    Process_ = Reader_.Prepare(Options);
    connect(Process_.get(), &QProcess::readyReadStandardOutput, this,
            &Controller_Watch::Read_Output);
    connect(Process_.get(), &QProcess::readyReadStandardError, this,
            &Controller_Watch::Read_Errors);
    connect(Process_.get(), &QProcess::finished, this, &Controller_Watch::Finished);
    connect(Process_.get(), &QProcess::errorOccurred, this, &Controller_Watch::Failed_To_Start);
    // Before the start, which may already report that it failed.
    Q_EMIT Started(QDateTime::currentDateTime(), Only);
    if (Process_)
        Process_->start();
}

void Controller_Watch::Stop() { Let_Go(); }

void Controller_Watch::Let_Go() {
    if (!Process_)
        return;
    QProcess* Ending = Process_.release();
    Ending->disconnect(this);
    if (Ending->state() == QProcess::NotRunning) {
        Ending->deleteLater();
        return;
    }
    // Kept as a child until it has ended, so that going away waits for it.
    Ending->setParent(this);
    connect(Ending, &QProcess::finished, Ending, &QObject::deleteLater);
    Ask_To_End(*Ending);
    QTimer::singleShot(Grace_Ms, Ending, [Ending] { Ending->kill(); });
}

void Controller_Watch::Read_Output() {
    while (Process_ && Process_->canReadLine())
        Take_Line(Process_->readLine());
}

void Controller_Watch::Take_Line(const QByteArray& Line) {
    if (!Output_Seen_) {
        Output_Seen_ = true;
        const QStringList Held = std::exchange(Held_Messages_, {});
        for (const QString& Message : Held)
            Q_EMIT Warning(Message);
    }
    const Watch_Line Read = Read_Watch_Line(Line);
    if (const auto* Words = std::get_if<Watch_Words>(&Read))
        Q_EMIT Words_Read(Words->Words);
    else if (const auto* Event = std::get_if<Alarm_Event>(&Read))
        Q_EMIT Event_Read(*Event);
    else
        Q_EMIT Line_Passed_Over(std::get<Line_Fault>(Read));
}

void Controller_Watch::Read_Errors() {
    if (!Process_)
        return;
    Error_Text_ += Process_->readAllStandardError();
    for (qsizetype End = Error_Text_.indexOf('\n'); End >= 0; End = Error_Text_.indexOf('\n')) {
        const auto Message = Reader_Program::Own_Message(QString::fromUtf8(Error_Text_.left(End)));
        Error_Text_.remove(0, End + 1);
        if (!Message)
            continue;
        if (Output_Seen_)
            Q_EMIT Warning(*Message);
        else
            Held_Messages_.append(*Message);
    }
}

void Controller_Watch::Finished(int Exit_Code, QProcess::ExitStatus Status) {
    Read_Output();
    if (!Process_)
        return; // stopped by what the last lines showed
    // What is left on standard error ends with the reason the program gave up.
    QStringList Messages = std::exchange(Held_Messages_, {});
    Error_Text_ += Process_->readAllStandardError();
    Messages += Reader_Program::Own_Messages(QString::fromUtf8(std::exchange(Error_Text_, {})));
    QString Reason = Messages.isEmpty() ? QString() : Messages.takeLast();
    for (const QString& Message : Messages)
        Q_EMIT Warning(Message);
    if (Reason.isEmpty())
        Reason = Status == QProcess::NormalExit
                     ? QStringLiteral("%1 ended the watch (exit status %2)")
                           .arg(Reader_.Program())
                           .arg(Exit_Code)
                     : QStringLiteral("%1 ended the watch unexpectedly").arg(Reader_.Program());
    Process_.release()->deleteLater();
    Q_EMIT Ended(Reason);
}

void Controller_Watch::Failed_To_Start(QProcess::ProcessError Error) {
    if (Error != QProcess::FailedToStart)
        return; // the end comes through Finished
    const QString Message = Reader_.Cannot_Start(*Process_);
    Process_.release()->deleteLater();
    Q_EMIT Ended(Message);
}
