#include "Plain_Tooltip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace {
constexpr int Measure_Characters = 60;
} // namespace

QString Plain_Tooltip(const QString& Plain, const QFont& Font, int Width) {
    QTextLayout Layout(Plain, Font);
    QTextOption Option;
    Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(Option);
    QStringList Lines;
    Layout.beginLayout();
    for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
        Line.setLineWidth(std::max(Width, 1));
        QString Text = Plain.mid(Line.textStart(), Line.textLength());
        // The blanks a line is broken at would only widen the box.
        if (Line.textStart() + Line.textLength() < Plain.size())
            while (!Text.isEmpty() && Text.back().isSpace())
                Text.chop(1);
        Lines.append(Text.toHtmlEscaped());
    }
    Layout.endLayout();
    // Pre-formatted: the label neither wraps these lines again nor joins blanks.
    return QStringLiteral("<p style=\"white-space:pre\">") + Lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

int Average_Character_Width(const QFont& Font) {
    const QString Alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const int Width = QFontMetrics(Font).horizontalAdvance(Alphabet);
    return std::max(1, static_cast<int>((Width + Alphabet.size() - 1) / Alphabet.size()));
}

int Tooltip_Width(const QFont& Font, const QScreen& Screen) {
    // A tooltip's box keeps a margin of its frame's width and a pixel on each side, and rounds
    // its text's width up; a character's room covers that.
    const int Character = Average_Character_Width(Font);
    const int Frame =
        2 * (1 + QApplication::style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth)) +
        Character;
    return std::min(Measure_Characters * Character, Screen.availableGeometry().width() - Frame);
}
