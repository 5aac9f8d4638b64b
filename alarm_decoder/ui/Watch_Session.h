#pragma once

#include "Alarm_Event.h"
#include "Watch_Tally.h"

#include <QObject>
#include <QStringList>

class App_Frame;
class Controller_Watch;
class QAction;
class QDateTime;
class TDecode_Error_Form;
class Watch_Status_Bar;

// The decode window's watch of a site's controller: the File items that start and end it (a
// submenu of the controllers where the file names several, one checked at most), the watching
// child process's reports, what each flag did in this watch, and the status bar that says
// which controller the window shows, whether it answers and since when it does not. The window
// shows what this tells it.
class Watch_Session : public QObject {
    Q_OBJECT

public:
    // The window, the frame and the watch outlive the session.
    Watch_Session(App_Frame& Frame, TDecode_Error_Form& Form, Controller_Watch& Watch,
                  const QStringList& Names = {});

    bool Watching() const { return Watching_; }
    // A message of a read, in the status bar as the watch's own.
    void Show_Warning(const QString& Message);

private:
    void Toggled(QAction& Item, bool On);
    void Started(const QDateTime& Since, const QString& Controller);
    void Words(Alarm_Words Words);
    void Event(const Alarm_Event& Event);
    void Ended(const QString& Message);
    // Keep_Warning: the last warning stays, as it may say why the watch ended.
    void Leave(bool Keep_Warning = false);

    App_Frame& Frame_;
    TDecode_Error_Form& Form_;
    Controller_Watch& Watch_;
    Watch_Status_Bar* Bar_ = nullptr; // the window's, once set
    QAction* Watched_Item_ = nullptr; // the item checked
    bool Watching_ = false;
    bool Unreachable_ = false;
    Watch_Tally Tally_;
};
