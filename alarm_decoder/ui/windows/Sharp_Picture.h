#pragma once

#include <QPixmap>
#include <QString>

// The drawing Name (a logo), for a screen of the given device pixel ratio: at Layout_Size in
// layout pixels, and as many device pixels as the screen shows there. The drawings are
// rendered at build time at 100, 150, 200 and 300 percent; other ratios are scaled down
// smoothly from the next larger rendering.
QPixmap Sharp_Picture(const QString& Name, QSize Layout_Size, qreal Ratio);
