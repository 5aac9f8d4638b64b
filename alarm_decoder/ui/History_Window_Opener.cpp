#include "History_Window_Opener.h"

History_Window_Opener::History_Window_Opener(QWidget& Owner, QString Controller_File,
                                             History_Error_Box Show_Error)
    : Owner_(Owner), Controller_File_(std::move(Controller_File)),
      Show_Error_(std::move(Show_Error)) {}

void History_Window_Opener::Show() {
    if (!Form_) {
        QString Error;
        const History_Window_Maker Make = Find_History_Window_Maker(Error);
        if (Make == nullptr) {
            Show_Error_(Owner_,
                        QStringLiteral("The Alarm History window cannot be shown: %1").arg(Error));
            return;
        }
        // Null where the controller file says no history: it said why, and is read again.
        Form_ = Make(Owner_, Controller_File_, Show_Error_);
        if (!Form_)
            return;
    }
    Form_->show();
    Form_->raise();
    Form_->activateWindow();
}
