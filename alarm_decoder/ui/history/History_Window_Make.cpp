#include "History_Window_Maker.h"

#include "History_Location.h"
#include "THistory_Form.h"

QWidget* Make_History_Window(QWidget& Owner, const QString& Controller_File,
                             const History_Error_Box& Show_Error) {
    // The history the file's watch writes, whichever program runs it.
    const History_Location Location = Locate_History(Controller_File);
    if (!Location.Error.isEmpty()) {
        Show_Error(Owner, Location.Error);
        return nullptr;
    }
    if (Location.File.isEmpty()) {
        Show_Error(Owner, QStringLiteral("%1 names no History=, and this system gives no "
                                         "folder for a user's alarm history")
                              .arg(Controller_File));
        return nullptr;
    }
    return new THistory_Form(Owner, Location.File, Show_Error);
}
