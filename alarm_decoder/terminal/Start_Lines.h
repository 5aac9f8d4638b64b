#pragma once

#include "Alarm_Event.h"
#include "Controller_Settings.h"

#include <set>
#include <string>
#include <vector>

// The watch's sink that says, once per controller at its first read, what is being watched:
// its name, where it is read, how often, and the flags active then (or that it could not be
// read yet). On standard error beside the program's other lines for a person, so that the
// printed events stay what a script reads.
class Start_Lines : public Watch_Sink {
public:
    explicit Start_Lines(std::vector<Controller_Settings> Controllers)
        : Controllers_(std::move(Controllers)) {}

    void Started(std::int64_t) override {}
    void Read(const Watch_Read& Read) override;
    void Tick(std::int64_t) override {}
    void Stopped(std::int64_t) override {}

private:
    std::vector<Controller_Settings> Controllers_;
    std::set<std::string> Told_;
};

// "watching NAME at HOST:PORT (unit U) every N ms: " and what its first read found.
std::string Start_Line(const Controller_Settings& Controller, const Watch_Read& First);
