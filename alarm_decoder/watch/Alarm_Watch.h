#pragma once

#include "Alarm_Event.h"
#include "Controller_Reader.h"
#include "Flag_Meanings.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reads each controller every Poll_Ms of its own and hands each read, with every flag raised or
// cleared since that controller's read before and the controller lost (once) or found again,
// to its sinks in their order: the history first, so that what the others show is on disk.
// One watch, in one event loop, for every controller and every consumer.
//
// The controllers' reads are spread over their interval, as a Modbus master spreads its
// requests, rather than all made in one burst; reads that still end in the same moment are
// handed over together, so that the history syncs them once.
class Alarm_Watch : public QObject {
    Q_OBJECT

public:
    // The readers (their settings name the controllers) and the sinks outlive the watch.
    Alarm_Watch(const std::vector<Controller_Reader*>& Readers, std::string Help_File,
                std::vector<Watch_Sink*> Sinks);
    ~Alarm_Watch() override;

    // Reads every controller now, so that each is shown at once, then the n-th of N again after
    // n/N of its poll interval (or, with more controllers than 200 ms steps in it, after its
    // group's step) and from there at every tick of it: no gap longer than the interval, and
    // the reads that follow spread over it.
    void Start();
    // Tells the sinks that the watch has ended, after the reads already made; nothing is read
    // after.
    void Stop();

Q_SIGNALS:
    // A sink failed in a way the watch cannot go on from.
    void Failed(QString Reason);

private:
    struct Watched;
    void Read_Done(Watched& Controller, Alarm_Words Words);
    void Read_Failed(Watched& Controller, const QString& Reason);
    void Gather(Watch_Read Read);
    void Hand_Over();
    template <class Body> void Guarded(Body&& Run) noexcept;

    std::vector<std::unique_ptr<Watched>> Controllers_;
    std::string Help_File_;
    std::vector<Watch_Sink*> Sinks_;
    Flag_Meanings Meanings_;
    QTimer Sink_Ticks_;
    // Reads ended since the loop last waited, handed over when it has dealt with every answer
    // that came with them.
    std::vector<Watch_Read> Gathered_;
    bool Running_ = false;
};
