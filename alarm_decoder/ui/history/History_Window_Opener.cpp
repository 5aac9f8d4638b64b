#include "History_Window_Opener.h"

#include "History_Location.h"

History_Window_Opener::History_Window_Opener(QWidget& Owner, QString Controller_File,
                                             THistory_Form::Error_Box Show_Error)
    : Owner_(Owner), Controller_File_(std::move(Controller_File)),
      Show_Error_(std::move(Show_Error)) {}

History_Window_Opener::~History_Window_Opener() = default;

void History_Window_Opener::Show() {
    if (!Form_)
        Form_ = std::make_unique<THistory_Form>(Owner_, History_File_For(Controller_File_),
                                                Show_Error_);
    Form_->Bring_To_Front();
}
