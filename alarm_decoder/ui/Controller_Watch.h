#pragma once

#include "Alarm_Event.h"
#include "Reader_Program.h"
#include "Watch_Line.h"

#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// A watch of the controller that a site's controller file names, for the decode window: the
// terminal program watches (alarm_decode --watch), keeps the alarm history and prints each
// change once it is in the history; this reports what it prints. Stopping asks the program to
// end and kills it if it has not within a bounded time; nothing here waits in the event loop
// except when the watch itself goes.
class Controller_Watch : public QObject {
    Q_OBJECT

public:
    // Reader is the terminal program (alarm_decode), run in Working_Dir.
    Controller_Watch(QString File_Path, QString Reader, QString Working_Dir);
    ~Controller_Watch() override;

    bool Watching() const { return Process_ != nullptr; }

    // Starts a watch, of the controller named Only where the file names several (--only);
    // nothing while one runs.
    void Start(const QString& Only = {});
    // Ends the watch: what it reports from now on is not passed on.
    void Stop();

    // How long a stopped watch has to end before it is killed.
    static constexpr int Grace_Ms = 3000;

Q_SIGNALS:
    // Controller: as Start was given it.
    void Started(QDateTime Since, QString Controller);
    // After the first read and after every read whose words changed.
    void Words_Read(Alarm_Words Words);
    // A flag raised or cleared, the controller lost or found again, as the watch printed it.
    void Event_Read(Alarm_Event Event);
    // A line that is none of the watch's: passed over, the watch goes on.
    void Line_Passed_Over(Line_Fault Fault);
    // A line the program printed on its standard error while watching, such as a history that
    // cannot be written: the watch goes on.
    void Warning(QString Message);
    // The watch ended without being stopped: the program's message for the user.
    void Ended(QString Message);

private:
    void Read_Output();
    void Read_Errors();
    void Take_Line(const QByteArray& Line);
    void Finished(int Exit_Code, QProcess::ExitStatus Status);
    void Failed_To_Start(QProcess::ProcessError Error);
    void Let_Go();

    Reader_Program Reader_;
    std::unique_ptr<QProcess> Process_;
    // Until the watch prints its first line, a message may still be its last: held till then.
    bool Output_Seen_ = false;
    QStringList Held_Messages_;
    QByteArray Error_Text_; // standard error up to its next line break
};
