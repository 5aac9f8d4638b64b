#include "Fatal_Signals.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::array Signals{SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Made before any signal comes: a signal handler may only write and leave.
std::array<char[160], Signals.size()> Lines{};

extern "C" void On_Fatal_Signal(int Signal) {
    for (std::size_t I = 0; I < Signals.size(); ++I) {
        if (Signals[I] == Signal) {
            const ssize_t Ignored = ::write(STDERR_FILENO, Lines[I], std::strlen(Lines[I]));
            (void)Ignored;
        }
    }
    _exit(1);
}

} // namespace

void Catch_Fatal_Signals(const char* Program_Name) {
    for (std::size_t I = 0; I < Signals.size(); ++I) {
        const int Signal = Signals[I];
        if (Signal == SIGABRT)
            std::snprintf(Lines[I], sizeof Lines[I],
                          "%s: stopped by an abort signal (an internal check failed)\n",
                          Program_Name);
        else
            std::snprintf(Lines[I], sizeof Lines[I], "%s: stopped by signal %d (%s)\n",
                          Program_Name, Signal,
                          Signal == SIGSEGV ? "invalid memory access" : "program fault");
        struct sigaction Old {};
        if (sigaction(Signal, nullptr, &Old) != 0 || Old.sa_handler != SIG_DFL)
            continue;
        struct sigaction New {};
        New.sa_handler = On_Fatal_Signal;
        sigemptyset(&New.sa_mask);
        sigaction(Signal, &New, nullptr);
    }
}
