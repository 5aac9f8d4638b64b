#pragma once

#include <QStyledItemDelegate>

// List rows as a classic list box draws them: a fixed height whatever font the system
// substitutes, text on one line from 2 pixels in, cut at the edge rather than elided, and no
// sideways scrolling. With a tab stop distance set, tabs move to those stops.
class Row_Delegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int Row_Height() const { return Row_Height_; }
    void Set_Row_Height(int Height) { Row_Height_ = Height; }
    void Set_Tab_Stop_Distance(qreal Distance) { Tab_Stop_ = Distance; }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;

private:
    int Row_Height_ = 16;
    qreal Tab_Stop_ = 0;
};

// The part of Text that can show in Width pixels: no glyph is narrower than a quarter pixel,
// so nothing beyond four characters a pixel can reach the edge. Keeps a huge line from being
// laid out whole for every paint.
QString Visible_Part(const QString& Text, int Width);
