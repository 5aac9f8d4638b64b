#include "Application_Windows.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Window tests run headless unless a display is chosen on purpose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication App(argc, argv);
    Prepare_Application(App, QStringLiteral("Alarm"));
    return RUN_ALL_TESTS();
}
