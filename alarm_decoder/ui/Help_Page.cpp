#include "Help_Page.h"

#include "Row_Delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {
constexpr int List_Frame = 2;
} // namespace

QImage Render_Help_Page(const Help_Page_Layout& Layout, const QStringList& Rows) {
    QImage Page(Layout.Client, QImage::Format_RGB32);
    Page.fill(Layout.Palette.color(QPalette::Window));
    QPainter Painter(&Page);

    QStyleOptionFrame Frame;
    Frame.rect = Layout.List;
    Frame.palette = Layout.Palette;
    Frame.state = QStyle::State_Sunken | QStyle::State_Enabled;
    Frame.lineWidth = List_Frame;
    Frame.frameShape = QFrame::StyledPanel;
    const QRect Inner = Layout.List.adjusted(List_Frame, List_Frame, -List_Frame, -List_Frame);
    Painter.fillRect(Inner, Layout.Palette.color(QPalette::Base));
    QApplication::style()->drawPrimitive(QStyle::PE_Frame, &Frame, &Painter);

    Painter.setClipRect(Inner);
    Painter.setFont(Layout.List_Font);
    Painter.setPen(Layout.Palette.color(QPalette::Text));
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
    return Page;
}
