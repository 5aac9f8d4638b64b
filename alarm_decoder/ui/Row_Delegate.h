#pragma once

#include <QStyledItemDelegate>

// List rows of a fixed height, whatever font the system substitutes; with a tab stop
// distance set, tabs in a row's text move to those stops.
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
