#pragma once

#include "Controller_Reader.h"
#include "Decode_Output.h"
#include "Flag_Meanings.h"

#include <QObject>
#include <QTimer>

#include <optional>
#include <string>

// Reads the controller every Poll_Ms and prints every flag raised or cleared since the read
// before, with its time; a lost controller once, and again when it answers.
class Alarm_Watch : public QObject {
    Q_OBJECT

public:
    // Words: also print both words after the first read and after each read that changed them.
    Alarm_Watch(Controller_Reader& Reader, const Decode_Output& Output, std::string Help_File,
                bool Words = false);

    // Reads now and then at every tick of the poll interval.
    void Start();

private:
    void Poll();
    void Read_Done(Alarm_Words Words);
    void Read_Failed(const QString& Reason);

    Controller_Reader& Reader_;
    const Decode_Output& Output_;
    std::string Help_File_;
    Flag_Meanings Meanings_;
    QTimer Ticks_;
    std::optional<Alarm_Words> Last_;
    bool Unreachable_ = false;
    bool Words_;
};
