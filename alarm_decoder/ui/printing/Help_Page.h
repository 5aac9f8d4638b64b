#pragma once

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QStringList>

#include <stdexcept>

class QPainter;

// Raised for any failure to print; its message is shown as it is.
class Printer_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a printed page shows: the help window's client area with only its list in it.
struct Help_Page_Layout {
    QSize Client;
    QRect List;
    QFont List_Font;
    QPalette Palette;
    int Row_Height = 17;
};

// Draws the page as forms are printed, in screen pixels from the client area's top left:
// rows of Row_Height from the list's top while a row's top lies inside the list, text 2 pixels
// from the list's inner left edge, centred in its row, on one line, tabs not expanded, nothing
// selected, cut at the list's edge. Text stays text and lines stay lines, so a painter scaled
// to a printer draws them at the printer's resolution.
void Draw_Help_Page(QPainter& Painter, const Help_Page_Layout& Layout, const QStringList& Rows);

// The page at screen resolution, one pixel for each screen pixel.
QImage Render_Help_Page(const Help_Page_Layout& Layout, const QStringList& Rows);

// One page to print, measured in pixels of a screen of Screen_Ppi.
struct Help_Page {
    Help_Page_Layout Layout;
    QStringList Rows;
    qreal Screen_Ppi = 96;

    // Draws the page at its size on screen onto a device of Device_Ppi pixels per inch.
    void Draw(QPainter& Painter, qreal Device_Ppi) const;
    QImage Screen_Image() const { return Render_Help_Page(Layout, Rows); }
};

// Takes finished pages: one call, one page.
class Page_Sink {
public:
    virtual ~Page_Sink() = default;
    virtual void Print_Page(const Help_Page& Page) = 0;
};
