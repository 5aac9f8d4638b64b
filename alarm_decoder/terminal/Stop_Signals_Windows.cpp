#include "Stop_Signals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {
// Runs on a thread of its own that Windows starts: the event loop is told by a queued call.
BOOL WINAPI On_Control(DWORD Event) {
    if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT)
        return FALSE;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    return TRUE;
}
} // namespace

void Quit_On_Stop_Request(QObject&) { SetConsoleCtrlHandler(On_Control, TRUE); }
