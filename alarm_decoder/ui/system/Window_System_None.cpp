#include "Window_System.h"

// Window systems whose owned windows and frames Qt's window flags already express.

void Set_Owner(QWidget&, const QWidget&) {}

void Allow_Only_Move_And_Close(QWidget&) {}

std::optional<QMarginsF> Frame_Extents(QWidget&) { return std::nullopt; }

void Place_Frame(QWidget&, QPoint, const QMarginsF&) {}

// Qt knows the frame as soon as the window is shown.
void Fit_When_Framed(QWidget&, QSize, std::function<void()>) {}
