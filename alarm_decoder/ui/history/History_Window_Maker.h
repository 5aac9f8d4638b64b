#pragma once

#include <QString>

#include <functional>

class QWidget;

// Shows a message in a modal box over Parent.
using History_Error_Box = std::function<void(QWidget& Parent, const QString& Message)>;

// Makes the Alarm History window of a site's controller file, owned by Owner's window; null
// after Show_Error told why the file names no history that can be shown.
using History_Window_Maker = QWidget* (*)(QWidget& Owner, const QString& Controller_File,
                                          const History_Error_Box& Show_Error);

// The maker, or null with Error saying why. The program links one of two units: the window
// linked in (Windows, where everything is static, and the tests), or loaded from a module of
// its own at first use (Linux), so that the decode window's start-up loads nothing of the
// history, SQLite included.
History_Window_Maker Find_History_Window_Maker(QString& Error);

// The Alarm History window's own maker, in its target.
QWidget* Make_History_Window(QWidget& Owner, const QString& Controller_File,
                             const History_Error_Box& Show_Error);
