#include "Qt_Messages.h"

#include <QLoggingCategory>

void Keep_Qt_Messages_Out() {
    // Criticals stay: they tell of a fault in the program, not of the line or the network,
    // whose faults the program reports in its own words.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.*.info=false\nqt.*.warning=false"));
}
