/*
 * Gives list rows a fixed height and, where a tab stop distance is set, draws their text itself
 * with those stops. The style still draws the rest of the row, from a copy of the item whose text
 * has been emptied.
 */
#include "Row_Delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextOption>

QSize Row_Delegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), Row_Height_};
}

void Row_Delegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                         const QModelIndex& Index) const {
    if (Tab_Stop_ <= 0) {
        QStyledItemDelegate::paint(Painter, Option, Index);
        return;
    }
    QStyleOptionViewItem Item = Option;
    initStyleOption(&Item, Index);
    const QString Text = Item.text;
    // Taken out before the style draws, or the text would appear twice, once without the tab
    // stops.
    Item.text.clear();
    const QStyle* Style = Item.widget ? Item.widget->style() : QApplication::style();
    Style->drawControl(QStyle::CE_ItemViewItem, &Item, Painter, Item.widget);

    QTextOption Layout(Qt::AlignLeft | Qt::AlignVCenter);
    Layout.setWrapMode(QTextOption::NoWrap);
    Layout.setTabStopDistance(Tab_Stop_);
    const bool Selected = Item.state & QStyle::State_Selected;
    Painter->save();
    Painter->setFont(Item.font);
    // The style's own text drawing is bypassed, so the selected row's colour has to be chosen
    // here.
    Painter->setPen(Item.palette.color(Selected ? QPalette::HighlightedText : QPalette::Text));
    Painter->drawText(QRectF(Item.rect.adjusted(2, 0, 0, 0)), Text, Layout);
    Painter->restore();
}
