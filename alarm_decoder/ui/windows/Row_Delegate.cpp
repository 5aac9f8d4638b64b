#include "Row_Delegate.h"

#include "Plain_Tooltip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QTextOption>
#include <QToolTip>

#include <algorithm>

namespace {
// A highlighter's yellow behind the row, a dark orange dot: both read on the classic palette.
const QColor Marked_Background(255, 244, 176);
const QColor Mark_Colour(200, 80, 0);
} // namespace

QString Visible_Part(const QString& Text, int Width) {
    return Text.left(std::max(Width, 0) * 4 + 4);
}

QSize Row_Delegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, Row_Height_};
}

void Row_Delegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                         const QModelIndex& Index) const {
    QStyleOptionViewItem Item = Option;
    initStyleOption(&Item, Index);
    const QString Text = Visible_Part(Item.text, Item.rect.width());
    Item.text.clear();
    const QVariant Mark = Index.data(Mark_Role);
    if (Mark.isValid())
        Item.backgroundBrush = Marked_Background;
    const QStyle* Style = Item.widget ? Item.widget->style() : QApplication::style();
    Style->drawControl(QStyle::CE_ItemViewItem, &Item, Painter, Item.widget);

    QTextOption Layout(Qt::AlignLeft | Qt::AlignVCenter);
    Layout.setWrapMode(QTextOption::NoWrap);
    if (Tab_Stop_Units_ > 0)
        Layout.setTabStopDistance(Tab_Stop_Units_ * QFontMetrics(Item.font).averageCharWidth() /
                                  4.0);
    const bool Selected = Item.state & QStyle::State_Selected;
    Painter->save();
    Painter->setClipRect(Item.rect);
    Painter->setFont(Item.font);
    Painter->setPen(Item.palette.color(Current_ ? QPalette::Normal : QPalette::Disabled,
                                       Selected ? QPalette::HighlightedText : QPalette::Text));
    Painter->drawText(QRectF(Item.rect.adjusted(2, 0, 0, 0)), Text, Layout);
    if (Mark.isValid())
        Draw_Mark(*Painter, Item, Mark.toInt(), Selected);
    Painter->restore();
}

void Row_Delegate::Draw_Mark(QPainter& Painter, const QStyleOptionViewItem& Item, int Number,
                             bool Selected) const {
    const QFontMetrics Metrics(Item.font);
    const QString Count = Number != 0 ? QString::number(Number) + QChar(0xD7) : QString();
    const int Margin = std::max(2, Metrics.averageCharWidth() / 2);
    const int Count_Width = Metrics.horizontalAdvance(Count);
    QRect Count_Box = Item.rect.adjusted(0, 0, -Margin, 0);
    Count_Box.setLeft(Count_Box.right() - Count_Width);
    Painter.drawText(Count_Box, Qt::AlignRight | Qt::AlignVCenter, Count);
    // The dot as tall as a digit, whatever the font has for a bullet.
    const int Size = std::max(4, Metrics.capHeight() * 3 / 4);
    const QRectF Dot(Count_Box.left() - Margin / 2.0 - Size,
                     Item.rect.top() + (Item.rect.height() - Size) / 2.0, Size, Size);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Selected ? Item.palette.color(QPalette::HighlightedText) : Mark_Colour);
    Painter.drawEllipse(Dot);
}

bool Row_Delegate::helpEvent(QHelpEvent* Event, QAbstractItemView* View,
                             const QStyleOptionViewItem& Option, const QModelIndex& Index) {
    if (Event->type() != QEvent::ToolTip || !Index.isValid())
        return QStyledItemDelegate::helpEvent(Event, View, Option, Index);
    // Wrapped for the screen the mouse is on, when it shows.
    const QString Plain = Index.data(Qt::ToolTipRole).toString();
    const QScreen* Screen = QGuiApplication::screenAt(Event->globalPos());
    if (Screen == nullptr)
        Screen = View->screen();
    const QFont Font = QToolTip::font();
    const QString Text =
        Plain.isEmpty() ? QString() : Plain_Tooltip(Plain, Font, Tooltip_Width(Font, *Screen));
    // Shown while the mouse stays on the row, as Qt's own item tooltips are.
    const QRect Row = View->visualRect(Index);
    QToolTip::showText(Event->globalPos(), Text, View,
                       QRect(View->viewport()->mapToGlobal(Row.topLeft()), Row.size()));
    Event->setAccepted(!Text.isEmpty());
    return true;
}
