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

// A sheet's printable area in device pixels, and the device's pixels per inch across and down.
struct Printable_Area {
    QSizeF Size;
    qreal Ppi_X = 0;
    qreal Ppi_Y = 0;
};

// Device pixels per screen pixel, across and down.
struct Page_Scale {
    qreal X = 1;
    qreal Y = 1;
};

// A page of Page screen pixels keeps its size on screen where that fits the printable area;
// where it does not, it shrinks proportionally just enough to fit.
Page_Scale Fit_To_Sheet(QSize Page, qreal Screen_Ppi, const Printable_Area& Area);

// One page to print, measured in pixels of a screen of Screen_Ppi.
struct Help_Page {
    Help_Page_Layout Layout;
    QStringList Rows;
    qreal Screen_Ppi = 96;

    // Draws the page from the painter's origin, each screen pixel Scale device pixels.
    void Draw(QPainter& Painter, Page_Scale Scale) const;
    // Draws the page at its size on screen onto a device of Device_Ppi pixels per inch.
    void Draw(QPainter& Painter, qreal Device_Ppi) const {
        Draw(Painter, {Device_Ppi / Screen_Ppi, Device_Ppi / Screen_Ppi});
    }
    // The page on a sheet whose printable area starts at the painter's origin.
    void Draw_On_Sheet(QPainter& Painter, const Printable_Area& Area) const {
        Draw(Painter, Fit_To_Sheet(Layout.Client, Screen_Ppi, Area));
    }
    QImage Screen_Image() const { return Render_Help_Page(Layout, Rows); }
};

// Takes finished pages: one call, one page.
class Page_Sink {
public:
    virtual ~Page_Sink() = default;
    virtual void Print_Page(const Help_Page& Page) = 0;
};
