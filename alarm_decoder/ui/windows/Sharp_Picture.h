#pragma once

#include <QPixmap>
#include <QString>

class QLabel;

// The drawing Name (a logo), for a screen of the given device pixel ratio: at Layout_Size in
// layout pixels, and as many device pixels as the screen shows there. The drawings are
// rendered at build time at 100, 150, 200 and 300 percent; other ratios are scaled down
// smoothly from the next larger rendering.
QPixmap Sharp_Picture(const QString& Name, QSize Layout_Size, qreal Ratio);

// Moves the picture Label shows (at its top left) to the nearest screen pixel right of and below
// its place, where the screen's scale puts that place between two pixels: drawn there, it
// would be resampled and blurred.
void Place_On_Screen_Pixels(QLabel& Label, qreal Ratio);
