#include "History_Window_Maker.h"

#include "History_Location.h"
#include "THistory_Form.h"

QWidget* Make_History_Window(QWidget& Owner, const QString& Controller_File,
                             const History_Error_Box& Show_Error) {
    return new THistory_Form(Owner, History_File_For(Controller_File), Show_Error);
}
