#pragma once

#include "Alarm_Event.h"
#include "Controller_Reader.h"
#include "Flag_Meanings.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

// Reads the controller every Poll_Ms and hands each read, with every flag raised or cleared
// since the read before and the controller lost (once) or found again, to its sinks in their
// order: the history first, so that what the others show is on disk. One watch for every
// consumer.
class Alarm_Watch : public QObject {
    Q_OBJECT

public:
    // Controller: the name events carry. The sinks outlive the watch.
    Alarm_Watch(Controller_Reader& Reader, std::string Help_File, std::string Controller,
                std::vector<Watch_Sink*> Sinks);

    // Reads now and then at every tick of the poll interval.
    void Start();
    // Tells the sinks that the watch has ended; nothing is read after.
    void Stop();

Q_SIGNALS:
    // A sink failed in a way the watch cannot go on from.
    void Failed(QString Reason);

private:
    void Poll();
    void Read_Done(Alarm_Words Words);
    void Read_Failed(const QString& Reason);
    void Hand_Over(Watch_Read& Read);
    template <class Body> void Guarded(Body&& Run) noexcept;

    Controller_Reader& Reader_;
    std::string Help_File_;
    std::string Controller_;
    std::vector<Watch_Sink*> Sinks_;
    Flag_Meanings Meanings_;
    QTimer Ticks_;
    QTimer Sink_Ticks_;
    std::optional<Alarm_Words> Last_;
    bool Unreachable_ = false;
    bool Running_ = false;
};
