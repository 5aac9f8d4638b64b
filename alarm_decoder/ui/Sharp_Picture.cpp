/*
 * Picks a picture's stored rendering for a screen's pixel ratio: the smallest that is large
 * enough, else the largest, scaled where its size does not match exactly.
 */
#include "Sharp_Picture.h"

#include <array>

namespace {
constexpr std::array Zooms{100, 150, 200, 300};

QPixmap Rendering(const QString& Name, int Percent) {
    return QPixmap(QStringLiteral(":/pictures/%1_%2.png").arg(Name).arg(Percent));
}
} // namespace

QPixmap Sharp_Picture(const QString& Name, qreal Ratio) {
    const QSize Layout_Size = Rendering(Name, 100).size();
    int Percent = Zooms.back();
    for (const int Zoom : Zooms) {
        if (Zoom >= qRound(Ratio * 100)) {
            Percent = Zoom;
            break;
        }
    }
    QPixmap Picture = Rendering(Name, Percent);
    // Ratio 1.25 takes the 150 rendering and scales it to 1.25 times the 100 one's size; ratio 1.5
    // uses it unscaled.
    if (qRound(Ratio * 100) != Percent)
        Picture = Picture.scaled((QSizeF(Layout_Size) * Ratio).toSize(), Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    Picture.setDevicePixelRatio(Ratio);
    return Picture;
}
