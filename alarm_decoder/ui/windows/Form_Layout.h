#pragma once

#include <QStringList>

class QMenuBar;
class QWidget;

// How a window's layout was made: the screen resolution and the height of "0" in the
// window's font on that screen.
struct Form_Design {
    int Pixels_Per_Inch;
    int Text_Height;
};

// Font heights in the layouts are pixel heights, kept in the dynamic property "Font_Height"
// of the window and of every control that sets its own font; lists give their row height in
// "Item_Height" and, where tabs expand, their tab stops in dialog units in "Tab_Stop_Units".
// Controls are the named widgets below Client.
//
// Prepare_Form applies those heights, then scales the window as forms made on another screen
// are scaled: the window's font by the screens' resolutions, and, when the height of "0" in
// it no longer matches the design, every control's edges, own fonts and row heights and the
// client size by measured over recorded height. Self-sizing labels measure themselves last.
void Prepare_Form(QWidget& Window, QWidget& Client, Form_Design Design, int Screen_Ppi);

// Access letters for one menu level: each caption without one gets the first letter or digit
// not yet taken by an item before it.
QStringList With_Access_Letters(const QStringList& Captions);
void Assign_Access_Letters(QMenuBar& Bar);
