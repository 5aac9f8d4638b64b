#pragma once

#include "THistory_Form.h"

#include <memory>

// The Alarm History window of a site's controller file, made the first time it is asked for:
// until then nothing of the history is read or loaded.
class History_Window_Opener {
public:
    History_Window_Opener(QWidget& Owner, QString Controller_File,
                          THistory_Form::Error_Box Show_Error);
    ~History_Window_Opener();
    History_Window_Opener(const History_Window_Opener&) = delete;
    History_Window_Opener& operator=(const History_Window_Opener&) = delete;

    void Show();
    // Null until first shown.
    THistory_Form* Window() const { return Form_.get(); }

private:
    QWidget& Owner_;
    QString Controller_File_;
    THistory_Form::Error_Box Show_Error_;
    std::unique_ptr<THistory_Form> Form_;
};
