#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// A window of fixed layout whose client area may be made shorter: its lists shrink and
// scroll, and the left column's input group (the fields, the status field and the button)
// rises into the room below the logo, the logo giving way where it must rise higher still.
// Client coordinates, as laid out.
struct Fixed_Layout {
    QPoint Place; // the frame's top left
    QSize Client;
    int Column_Top = 0;
    int Column_Bottom = 0; // with the margin below it
    int Column_Least_Top = 0;
    int Logo_Bottom = 0;
};

struct Window_Fit {
    QPoint Place;
    int Client_Height = 0;
    int Column_Raise = 0;
    bool Logo_Shown = true;
    friend bool operator==(const Window_Fit&, const Window_Fit&) = default;
};

// Where the window goes in Available (the screen less its taskbars and panels): at its
// laid-out place and size wherever they fit; moved inside the area where they do not; and
// made just short enough where the area is not tall enough. Around is all the window adds
// around its client area: the window manager's frame, the menu bar, a status bar. Only where
// not even the risen column fits does the window reach below the area.
Window_Fit Fit_Window(const QRect& Available, const QMargins& Around, const Fixed_Layout& Layout);
