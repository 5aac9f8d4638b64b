#pragma once

#include <string>

// Every way a run can fail outside an event handler ends in one line on standard error and
// exit status 1: a fatal Qt message (no display to connect to), an exception nothing caught,
// an abort or a crash. Never a silent end, never a core dump.
void Install_Failure_Reports(const char* Program_Path);

// Writes "<program>: <What>" as one line and ends the process with status 1.
[[noreturn]] void Report_Failure_And_Exit(const std::string& What);

// While one lives, Qt's warnings are held back: if the start fails, the fatal line names
// their cause; if it goes on, they are passed on as they came when this ends.
class Held_Warnings {
public:
    Held_Warnings();
    ~Held_Warnings();
    Held_Warnings(const Held_Warnings&) = delete;
    Held_Warnings& operator=(const Held_Warnings&) = delete;
};
