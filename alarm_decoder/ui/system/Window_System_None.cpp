#include "Window_System.h"

// Window systems whose owned windows and frames Qt's window flags already express.

void Set_Owner(QWidget&, const QWidget&) {}

void Allow_Only_Move_And_Close(QWidget&) {}

std::optional<QMarginsF> Frame_Extents(QWidget&) { return std::nullopt; }

void Place_Frame(QWidget&, QPoint, const QMarginsF&) {}
