#include "System_Fonts.h"

#include <QFontMetrics>
#include <QStringList>

// The closest fonts a Debian desktop has.
void Install_Font_Substitutes() {
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

// Whole-pixel advances keep a 32-digit bit text inside its field, as on the design screen.
QFont::HintingPreference Layout_Font_Hinting() { return QFont::PreferFullHinting; }

int Design_Text_Height(const QFont& Font) { return QFontMetrics(Font).height(); }
