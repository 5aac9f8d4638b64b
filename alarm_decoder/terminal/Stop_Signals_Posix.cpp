#include "Stop_Signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int Wake_Fd = -1;

// Only what is safe in a signal handler: the event loop is told through a socket.
void On_Signal(int) {
    const char Byte = 1;
    [[maybe_unused]] const auto Ignored = ::write(Wake_Fd, &Byte, 1);
}
} // namespace

void Quit_On_Stop_Request(QObject& Context) {
    int Pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, Pair) != 0)
        return; // the default action still ends the program
    Wake_Fd = Pair[0];
    auto* Notifier = new QSocketNotifier(Pair[1], QSocketNotifier::Read, &Context);
    // The byte is taken, so that a loop run after this one (the broker's bounded farewell)
    // ends only on another signal.
    QObject::connect(Notifier, &QSocketNotifier::activated, &Context, [Fd = Pair[1]] {
        char Byte = 0;
        [[maybe_unused]] const auto Ignored = ::read(Fd, &Byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction Action {};
    Action.sa_handler = On_Signal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &Action, nullptr);
    sigaction(SIGTERM, &Action, nullptr);
}
