#pragma once

#include "Alarm_Event.h"
#include "Decode_Output.h"

// The watch's sink that prints its events, one line each, as text or JSON; with Words, also
// both words after the first read and after each read that changed them.
class Printed_Lines : public Watch_Sink {
public:
    Printed_Lines(const Decode_Output& Output, bool Words) : Output_(Output), Words_(Words) {}

    void Started(std::int64_t) override {}
    void Read(const Watch_Read& Read) override;
    void Tick(std::int64_t) override {}
    void Stopped(std::int64_t) override {}

private:
    const Decode_Output& Output_;
    bool Words_;
};
