#include "Watch_Service.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

std::unique_ptr<Watch_Service> Connect_Watch_Service(const QString&, QString& Error) {
    Error = QStringLiteral("--service is for Windows' service manager; systemd runs the watch "
                           "without it (alarm-decode-watch.service)");
    return nullptr;
}

bool Started_By_Systemd() {
    const char* Started = std::getenv("SYSTEMD_EXEC_PID");
    return Started != nullptr && std::string(Started) == std::to_string(::getpid());
}
