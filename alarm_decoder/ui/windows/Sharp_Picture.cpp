/*
 * Picks one of four prebuilt renderings of a drawing by screen ratio, loads it from the resources
 * and rescales it when no rendering matches exactly.
 */
#include "Sharp_Picture.h"

#include <array>

namespace {
constexpr std::array Zooms{100, 150, 200, 300};

// A 231 by 107 layout size at 150 percent gives 347 by 161.
QSize Zoomed(QSize Layout_Size, int Percent) {
    // Rounded as the build rounds the rendering's size.
    return {(Layout_Size.width() * Percent + 50) / 100,
            (Layout_Size.height() * Percent + 50) / 100};
}

QPixmap Rendering(const QString& Name, QSize Size) {
    return QPixmap(
        QStringLiteral(":/pictures/%1-%2x%3.png").arg(Name).arg(Size.width()).arg(Size.height()));
}
} // namespace

QPixmap Sharp_Picture(const QString& Name, QSize Layout_Size, qreal Ratio) {
    const int Wanted = qRound(Ratio * 100);
    // Stays at 300 for a ratio above 3, whose picture is then scaled up.
    int Percent = Zooms.back();
    for (const int Zoom : Zooms) {
        if (Zoom >= Wanted) {
            Percent = Zoom;
            break;
        }
    }
    QPixmap Picture = Rendering(Name, Zoomed(Layout_Size, Percent));
    if (Percent != Wanted)
        Picture = Picture.scaled((QSizeF(Layout_Size) * Ratio).toSize(), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    Picture.setDevicePixelRatio(Ratio);
    return Picture;
}
