#pragma once

#include "History_Window_Maker.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// The Alarm History window of a site's controller file, made the first time it is asked for:
// until then nothing of the history is read or loaded.
class History_Window_Opener {
public:
    History_Window_Opener(QWidget& Owner, QString Controller_File, History_Error_Box Show_Error);

    void Show();
    // Null until first shown.
    QWidget* Window() const { return Form_; }

private:
    QWidget& Owner_;
    QString Controller_File_;
    History_Error_Box Show_Error_;
    // Owned by Owner_, as a child window.
    QPointer<QWidget> Form_;
};
