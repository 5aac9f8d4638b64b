#pragma once

#include <QStyledItemDelegate>

// List rows as a classic list box draws them: a fixed height whatever font the system
// substitutes, text on one line from 2 pixels in, cut at the edge rather than elided, and no
// sideways scrolling. With tab stops set, tabs move to those stops. A row's tooltip is plain
// text, on one line wherever it fits (Plain_Tooltip). A row with a mark (Mark_Role: a number)
// stands out: a tinted background, and at its right end a dot and the number where it is not 0.
// Rows that are not current (the last words read from a controller that no longer answers)
// draw their text in the palette's disabled colour.
class Row_Delegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int Mark_Role = Qt::UserRole + 1;

    int Row_Height() const { return Row_Height_; }
    void Set_Row_Height(int Height) { Row_Height_ = Height; }
    // Tab stops every Units dialog units: quarters of the row font's average character width,
    // measured when rows are drawn, so that a hidden list resolves no font.
    void Set_Tab_Stop_Units(int Units) { Tab_Stop_Units_ = Units; }
    bool Current() const { return Current_; }
    void Set_Current(bool Current) { Current_ = Current; }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override;
    bool helpEvent(QHelpEvent* Event, QAbstractItemView* View, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override;

private:
    void Draw_Mark(QPainter& Painter, const QStyleOptionViewItem& Item, int Number,
                   bool Selected) const;

    int Row_Height_ = 16;
    int Tab_Stop_Units_ = 0;
    bool Current_ = true;
};

// The part of Text that can show in Width pixels: no glyph is narrower than a quarter pixel,
// so nothing beyond four characters a pixel can reach the edge. Keeps a huge line from being
// laid out whole for every paint.
QString Visible_Part(const QString& Text, int Width);
