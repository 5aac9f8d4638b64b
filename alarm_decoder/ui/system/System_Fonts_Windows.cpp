#include "System_Fonts.h"

#include <QFontMetrics>

// Tahoma, MS Sans Serif and Arial come with Windows itself.
void Install_Font_Substitutes() {}

// Qt's own choice on Windows: GDI with its hinting on an unscaled screen, DirectWrite on a
// scaled one. Asking for full hinting would keep GDI there, which draws every glyph through a
// scaling world transform; Wine's GDI then cuts strokes off glyphs it takes from a font's
// bitmaps (Tahoma 11 px at 150 % from its 16-pixel ones).
QFont::HintingPreference Layout_Font_Hinting() { return QFont::PreferDefaultHinting; }

// GDI's measure, as on an unscaled screen, also where DirectWrite draws: it is the one the
// layouts were made with. (Wine's DirectWrite measures Tahoma by its typographic metrics, 10
// pixels high at 11 where GDI gives 13.)
int Design_Text_Height(const QFont& Font) {
    QFont Gdi = Font;
    Gdi.setHintingPreference(QFont::PreferFullHinting);
    return QFontMetrics(Gdi).height();
}
