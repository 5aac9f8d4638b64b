#include "Application_Windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Qt's offscreen screen is 800 x 600, smaller than the desktops the windows are laid out for,
// which they would be fitted to: one of 1280 x 1024 instead. Its file is named relative to
// the temporary folder, made current meanwhile: a drive letter's colon would end the name.
QString Offscreen_Screen() {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return {};
    const QString Name =
        QStringLiteral("alarm_offscreen_%1.json").arg(QCoreApplication::applicationPid());
    QFile File(QDir::temp().filePath(Name));
    if (!File.open(QIODevice::WriteOnly))
        return {};
    File.write(R"({"screens": [{"name": "Offscreen", "x": 0, "y": 0, "width": 1280,
                  "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96}]})");
    File.close();
    QDir::setCurrent(QDir::tempPath());
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + Name).toUtf8());
    return File.fileName();
}
} // namespace

int main(int argc, char** argv) {
    // Window tests run headless unless a display is chosen on purpose.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    const QString Start_Dir = QDir::currentPath();
    const QString Screen_File = Offscreen_Screen();
    QApplication App(argc, argv);
    QDir::setCurrent(Start_Dir);
    if (!Screen_File.isEmpty()) {
        // Read by now; what the tests start (death tests among them) chooses afresh.
        QFile::remove(Screen_File);
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    Prepare_Application(App, QStringLiteral("Alarm"));
    return RUN_ALL_TESTS();
}
