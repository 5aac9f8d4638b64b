#include "Window_System.h"

#include <QByteArray>
#include <QtGlobal>

void Choose_Window_System() {
    const char* Platform = Preferred_Platform(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"),
                                              !qEnvironmentVariableIsEmpty("DISPLAY"),
                                              !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
    if (Platform != nullptr)
        qputenv("QT_QPA_PLATFORM", QByteArray(Platform));
}

const char* Preferred_Platform(bool User_Named_One, bool Has_X_Display, bool Has_Wayland_Display) {
    if (User_Named_One || !Has_X_Display || !Has_Wayland_Display)
        return nullptr;
    return "xcb";
}
