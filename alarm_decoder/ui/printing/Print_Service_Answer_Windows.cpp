#include "Print_Service_Answer.h"

#include <QString>

#include <windows.h>

// The spooler's answer is the thread's last error. Qt checks the spooler's answer to a job
// itself only with a warning, so a refusal cannot be told here; the spooler shows it in the
// printer's queue. A stopped spooler service is told apart from a missing default printer.
Print_Service_Answer Last_Print_Service_Answer() {
    const DWORD Code = GetLastError();
    if (Code == ERROR_SUCCESS)
        return {};
    wchar_t* Buffer = nullptr;
    const DWORD Length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, Code, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    const QString Text = QString::fromWCharArray(Buffer, static_cast<qsizetype>(Length)).trimmed();
    LocalFree(Buffer);
    return {Code == RPC_S_SERVER_UNAVAILABLE, false, Text.toStdString()};
}
