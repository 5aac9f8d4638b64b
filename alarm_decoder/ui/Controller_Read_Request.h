#pragma once

#include "Alarm_Flags.h"
#include "Reader_Program.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

// One read of both alarm words on request, from the controller that a site's controller file
// names, made by the terminal program (Reader_Program). The file is read anew at each
// request, so an edit counts at the next.
class Controller_Read_Request : public QObject {
    Q_OBJECT

public:
    // Reader is the terminal program (alarm_decode), run in Working_Dir.
    Controller_Read_Request(QString File_Path, QString Reader, QString Working_Dir);
    ~Controller_Read_Request() override;

    bool Pending() const { return Process_ && Process_->state() != QProcess::NotRunning; }

    // Starts a read, of the controller named Only where the file names several (--only);
    // nothing while one is pending.
    void Start(const QString& Only = {});

Q_SIGNALS:
    void Words_Read(Alarm_Words Words);
    // The whole message for the user: the file and key at fault, or where and why a read failed.
    void Failed(QString Message);
    // Each of the program's own messages besides: a key of the file that is not read, before
    // words read or a failure.
    void Warning(QString Message);

private:
    void Finished(int Exit_Code, QProcess::ExitStatus Status);
    void Failed_To_Start(QProcess::ProcessError Error);

    Reader_Program Reader_;
    std::unique_ptr<QProcess> Process_;
    QTimer Watchdog_;
};
