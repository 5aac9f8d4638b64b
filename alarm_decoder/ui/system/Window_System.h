#pragma once

#include <QMarginsF>
#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

// What the windows ask of the window system beyond Qt's own window flags. Where the window
// system has no such notion (or the program runs offscreen) these do nothing.

// Before QApplication exists: picks the X11 platform where both a Wayland and an X display
// are there, since the windows keep fixed places that Wayland does not let a program choose.
// A platform the user named in QT_QPA_PLATFORM stays.
void Choose_Window_System();

// The platform to pick from what the environment names; empty for Qt's own choice.
const char* Preferred_Platform(bool User_Named_One, bool Has_X_Display, bool Has_Wayland_Display);

// Owner is shown as the owner of Window: one taskbar entry for both, Window above Owner. Call
// it after each showing, since Qt clears it when it shows a window of its kind.
void Set_Owner(QWidget& Window, const QWidget& Owner);

// The window system offers only moving and closing Window, and draws no minimise, maximise
// or resize controls on its frame.
void Allow_Only_Move_And_Close(QWidget& Window);

// The frame the window manager will put around Window, asked for before it is first shown, in
// layout pixels (fractions where the screen is scaled); none where the window system does not
// tell within a short wait.
std::optional<QMarginsF> Frame_Extents(QWidget& Window);

// Right after Window is first shown, with the Frame that Frame_Extents answered: moves it so
// that its frame's outer edge is at Outer_Place, exactly on screen pixels at any scale.
void Place_Frame(QWidget& Window, QPoint Outer_Place, const QMarginsF& Frame);

// Once the window manager has put its frame around Window, gives the client area way so that
// the frame's outer size is Outer_Size, keeping Window's place, then calls Fitted: for window
// managers that do not answer Frame_Extents beforehand. Nothing happens where the window
// system never tells.
void Fit_When_Framed(QWidget& Window, QSize Outer_Size, std::function<void()> Fitted);
