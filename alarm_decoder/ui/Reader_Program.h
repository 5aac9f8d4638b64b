#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The terminal program (alarm_decode) that reads a site's controller for the window, run as a
// child process in the start folder: the window itself loads nothing of Modbus, serial lines
// or networks, and starts as fast as without them.
class Reader_Program {
public:
    Reader_Program(QString Controller_File, QString Program, QString Working_Dir);

    const QString& Program() const { return Program_; }

    // A process of the program, to be started: Options, then the controller file.
    std::unique_ptr<QProcess> Prepare(const QStringList& Options) const;
    // The message for a process that did not start.
    QString Cannot_Start(const QProcess& Process) const;
    // A message line of the program without its name before it.
    static QString Message_Text(QString Line);

private:
    QString Controller_File_;
    QString Program_;
    QString Working_Dir_;
};

// Where the system can, a child gets the stop request when this program ends in any way.
void End_With_This_Program(QProcess& Process);
// Asks a child to end as it ends on a stop request where the system has one (on POSIX
// SIGTERM, which the terminal program takes as Ctrl+C); ends it at once where not.
void Ask_To_End(QProcess& Process);
// Ends a child within about Grace_Ms, first asking, then killing it: for when the window goes.
void End_Within(QProcess& Process, int Grace_Ms);
