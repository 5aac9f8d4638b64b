#include "Pictures.h"

// The XPM pictures are C arrays; each is used once below.
#include "icon.xpm"
#include "icon_32.xpm"
#include "logo_small.xpm"

QIcon Program_Icon() {
    QIcon Icon(QPixmap(static_cast<const char* const*>(icon)));
    Icon.addPixmap(QPixmap(static_cast<const char* const*>(icon_32)));
    return Icon;
}

QPixmap Small_Logo() { return QPixmap(static_cast<const char* const*>(logo_small)); }
