#include "Fatal_Signals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <io.h>

namespace {

// Made before any signal comes: a signal handler may only write and leave.
char Abort_Line[160];
char Fault_Line[160];

extern "C" void On_Fatal_Signal(int Signal) {
    const char* Line = Signal == SIGABRT ? Abort_Line : Fault_Line;
    _write(2, Line, static_cast<unsigned>(std::strlen(Line)));
    _exit(1);
}

} // namespace

void Catch_Fatal_Signals(const char* Program_Name) {
    std::snprintf(Abort_Line, sizeof Abort_Line,
                  "%s: stopped by an abort signal (an internal check failed)\n", Program_Name);
    std::snprintf(Fault_Line, sizeof Fault_Line, "%s: stopped by a program fault\n", Program_Name);
    for (const int Signal : {SIGABRT, SIGSEGV, SIGFPE, SIGILL}) {
        const auto Old = std::signal(Signal, On_Fatal_Signal);
        if (Old != SIG_DFL && Old != SIG_ERR)
            std::signal(Signal, Old);
    }
}
