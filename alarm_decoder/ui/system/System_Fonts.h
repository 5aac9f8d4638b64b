#pragma once

#include <QFont>

// How the fonts the layouts name are found and drawn on each system; each system has its own
// unit for this.

// Where the Windows fonts the layouts name are missing, maps them to the closest fonts the
// system has.
void Install_Font_Substitutes();

// The hinting every font of the layouts asks for.
QFont::HintingPreference Layout_Font_Hinting();

// The height of a line of text in Font as the system's own text measure gives it: the measure
// the layouts' recorded text heights were taken with.
int Design_Text_Height(const QFont& Font);
