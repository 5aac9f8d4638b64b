/*
 * Fits a window into the available area in order: the client height first, then the column's raise
 * and the logo that follow from it, and the place last, since it needs the final outer size.
 */
#include "Window_Fit.h"

#include <algorithm>

namespace {
// Start at Laid, but no further than Last, and not before First where Last is before it.
int Within(int Laid, int First, int Last) { return std::max(First, std::min(Laid, Last)); }
} // namespace

Window_Fit Fit_Window(const QRect& Available, const QMargins& Around, const Fixed_Layout& Layout) {
    const int Most_Raise = std::max(0, Layout.Column_Top - Layout.Column_Least_Top);
    const int Least_Height = std::min(Layout.Client.height(), Layout.Column_Bottom - Most_Raise);
    const int Room = Available.height() - Around.top() - Around.bottom();
    Window_Fit Fit;
    // With a client height of 600, column top 200, least top 100 and bottom 580, the least height
    // is 480; a room of 500 gives height 500, raise 80 and column top 120.
    Fit.Client_Height = std::max(Least_Height, std::min(Layout.Client.height(), Room));
    Fit.Column_Raise = std::clamp(Layout.Column_Bottom - Fit.Client_Height, 0, Most_Raise);
    Fit.Logo_Shown = Layout.Column_Top - Fit.Column_Raise >= Layout.Logo_Bottom;
    const int Outer_Width = Layout.Client.width() + Around.left() + Around.right();
    const int Outer_Height = Fit.Client_Height + Around.top() + Around.bottom();
    Fit.Place = {
        Within(Layout.Place.x(), Available.left(), Available.x() + Available.width() - Outer_Width),
        Within(Layout.Place.y(), Available.top(),
               Available.y() + Available.height() - Outer_Height)};
    return Fit;
}
