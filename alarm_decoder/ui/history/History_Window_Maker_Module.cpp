#include "History_Window_Maker.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {
using Entry = History_Window_Maker (*)();
}

History_Window_Maker Find_History_Window_Maker(QString& Error) {
    // Beside the program in a build, in the package's library folder when installed. Loaded
    // once and kept: the window it makes lives as long as the program.
    static QLibrary* Module = nullptr;
    if (Module == nullptr) {
        QStringList Tried;
        for (const QString& Folder : {QCoreApplication::applicationDirPath(),
                                      QStringLiteral(ALARM_DECODER_MODULE_DIR)}) {
            auto* Candidate = new QLibrary(QDir(Folder).filePath(QStringLiteral(
                "alarm_history_window")));
            if (Candidate->load()) {
                Module = Candidate;
                break;
            }
            Tried.append(Candidate->errorString());
            delete Candidate;
        }
        if (Module == nullptr) {
            Error = Tried.join(QStringLiteral("; "));
            return nullptr;
        }
    }
    const auto Find = reinterpret_cast<Entry>(Module->resolve("alarm_history_window_maker"));
    if (Find == nullptr) {
        Error = Module->errorString();
        return nullptr;
    }
    return Find();
}
