#include "Help_Page.h"

#include "Row_Delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {
constexpr int List_Frame = 2;
} // namespace

void Draw_Help_Page(QPainter& Painter, const Help_Page_Layout& Layout, const QStringList& Rows) {
    Painter.save();
    Painter.fillRect(QRect(QPoint(0, 0), Layout.Client), Layout.Palette.color(QPalette::Window));

    QStyleOptionFrame Frame;
    Frame.rect = Layout.List;
    Frame.palette = Layout.Palette;
    Frame.state = QStyle::State_Sunken | QStyle::State_Enabled;
    Frame.lineWidth = List_Frame;
    Frame.frameShape = QFrame::StyledPanel;
    const QRect Inner = Layout.List.adjusted(List_Frame, List_Frame, -List_Frame, -List_Frame);
    Painter.fillRect(Inner, Layout.Palette.color(QPalette::Base));
    // The style draws one-pixel lines centred on pixel edges, and the screen fills the pixel
    // below and right of such a line; a scaled painter has to be moved half a pixel to match.
    Painter.save();
    if (Painter.deviceTransform().isScaling())
        Painter.translate(0.5, 0.5);
    QApplication::style()->drawPrimitive(QStyle::PE_Frame, &Frame, &Painter);
    Painter.restore();

    Painter.setClipRect(Inner);
    Painter.setFont(Layout.List_Font);
    Painter.setPen(Layout.Palette.color(QPalette::Text));
    // Rows are placed by the screen font's metrics on every device, so that a printed page
    // keeps the screen page's geometry.
    const QFontMetrics Metrics(Layout.List_Font);
    const int Baseline = (Layout.Row_Height - Metrics.height()) / 2 + Metrics.ascent();
    for (qsizetype Row = 0; Row < Rows.size(); ++Row) {
        const int Top = static_cast<int>(Row) * Layout.Row_Height;
        if (Top >= Inner.height())
            break;
        QString Text = Visible_Part(Rows[Row], Inner.width());
        Text.replace(u'\t', u' ');
        Painter.drawText(Inner.left() + 2, Inner.top() + Top + Baseline, Text);
    }
    Painter.restore();
}

QImage Render_Help_Page(const Help_Page_Layout& Layout, const QStringList& Rows) {
    QImage Page(Layout.Client, QImage::Format_RGB32);
    QPainter Painter(&Page);
    Draw_Help_Page(Painter, Layout, Rows);
    return Page;
}

Page_Scale Fit_To_Sheet(QSize Page, qreal Screen_Ppi, const Printable_Area& Area) {
    // Compared in inches, so that a device of unequal resolutions keeps the page's proportions.
    const qreal Width = Page.width() / Screen_Ppi;
    const qreal Height = Page.height() / Screen_Ppi;
    const qreal Fit = std::min(
        {1.0, Area.Size.width() / Area.Ppi_X / Width, Area.Size.height() / Area.Ppi_Y / Height});
    return {Fit * Area.Ppi_X / Screen_Ppi, Fit * Area.Ppi_Y / Screen_Ppi};
}

void Help_Page::Draw(QPainter& Painter, Page_Scale Scale) const {
    Painter.save();
    Painter.scale(Scale.X, Scale.Y);
    Draw_Help_Page(Painter, Layout, Rows);
    Painter.restore();
}
