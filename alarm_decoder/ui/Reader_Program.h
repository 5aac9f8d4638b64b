#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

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
    // A line of the child's standard error as the program's own message, without its name
    // before it; none for any other line. Libraries write there too (Qt's categories, where a
    // user's QT_LOGGING_RULES lets them through): those are not what the program said.
    static std::optional<QString> Own_Message(const QString& Line);
    // The program's own messages in Text, one a line, in order.
    static QStringList Own_Messages(const QString& Text);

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
