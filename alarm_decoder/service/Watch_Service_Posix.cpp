#include "Watch_Service.h"

std::unique_ptr<Watch_Service> Connect_Watch_Service(const QString&, QString& Error) {
    Error = QStringLiteral("--service is for Windows' service manager; systemd runs the watch "
                           "without it (alarm-decode-watch.service)");
    return nullptr;
}
