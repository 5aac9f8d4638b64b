#include "Site_Places.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
QString Users_History() {
    // The XDG base directory rules: a relative XDG_DATA_HOME is ignored.
    QString Folder = qEnvironmentVariable("XDG_DATA_HOME");
    if (!Folder.startsWith(u'/')) {
        const QString Home = qEnvironmentVariable("HOME");
        if (!Home.startsWith(u'/'))
            return {};
        Folder = Home + QStringLiteral("/.local/share");
    }
    return Folder + QStringLiteral("/alarm-decoder/history.sqlite");
}
} // namespace

Site_Places System_Site_Places() {
    // The unit's StateDirectory=, which systemd keeps under /var/lib whatever the prefix.
    return {QStringLiteral(ALARM_DECODER_SITE_DIR),
            QStringLiteral("/var/lib/alarm-decoder/history.sqlite"), Users_History()};
}
