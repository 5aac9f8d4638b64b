#pragma once

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QStringList>

#include <stdexcept>

// Raised for any failure to print; its message is shown as it is.
class Printer_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes finished page images: one call, one page.
class Page_Sink {
public:
    virtual ~Page_Sink() = default;
    // Screen_Ppi is the resolution the image was drawn at; it prints at that size.
    virtual void Print_Page(const QImage& Page, qreal Screen_Ppi) = 0;
};

// What a printed page shows: the help window's client area with only its list in it.
struct Help_Page_Layout {
    QSize Client;
    QRect List;
    QFont List_Font;
    QPalette Palette;
    int Row_Height = 17;
};

// Draws the page as forms are printed: rows of Row_Height from the list's top while a row's
// top lies inside the list, text 2 pixels from the list's inner left edge, centred in its row,
// on one line, tabs not expanded, nothing selected, cut at the list's edge.
QImage Render_Help_Page(const Help_Page_Layout& Layout, const QStringList& Rows);
