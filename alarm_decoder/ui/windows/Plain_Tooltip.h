#pragma once

#include <QString>

class QFont;
class QScreen;

// A tooltip's text for Plain, shown as it is (markup characters too, blanks kept): on one line
// where it fits Width pixels in Font, otherwise broken between words, or inside a word wider
// than that, into lines no wider. Qt's own wrapping of a tooltip would break a short text into
// a narrow box of two lines.
QString Plain_Tooltip(const QString& Plain, const QFont& Font, int Width);

// The width of an average character of Font, from the lower-case alphabet: a font's own
// figure for it is not always there, and Qt then reports nonsense (1260 pixels for a 13-pixel
// font seen on Windows).
int Average_Character_Width(const QFont& Font);

// The width a tooltip's lines wrap at on Screen: a readable measure of 60 average characters
// of Font, narrowed to what the screen shows within the tooltip's frame.
int Tooltip_Width(const QFont& Font, const QScreen& Screen);
