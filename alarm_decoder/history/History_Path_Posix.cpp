#include "History_Path.h"

#include <cstdlib>

std::string Default_History_Path() {
    // The XDG base directory rules: a relative XDG_DATA_HOME is ignored.
    const char* Data_Home = std::getenv("XDG_DATA_HOME");
    std::string Folder;
    if (Data_Home != nullptr && Data_Home[0] == '/') {
        Folder = Data_Home;
    } else {
        const char* Home = std::getenv("HOME");
        if (Home == nullptr || Home[0] != '/')
            return {};
        Folder = std::string(Home) + "/.local/share";
    }
    return Folder + "/alarm-decoder/history.sqlite";
}
