#include "Reader_Program.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void Ask_To_End(QProcess& Process) { Process.terminate(); }

void End_With_This_Program(QProcess& Process) {
    // The stop request reaches the child also when this program is killed or crashes: no
    // watch is left running without its window. Set in the child before it runs the program;
    // a parent gone before that is seen at once.
    const pid_t Parent = ::getpid();
    Process.setChildProcessModifier([Parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != Parent)
            ::raise(SIGTERM);
    });
}
