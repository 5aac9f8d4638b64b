#include "Plain_Tooltip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
constexpr int Measure_Characters = 60;

// Splits Word, wider than Width on its own, into pieces that fit, whole characters each; the
// last piece is left in Word.
void Break_Word(QString& Word, const QFontMetrics& Metrics, int Width, QStringList& Lines) {
    QTextBoundaryFinder Characters(QTextBoundaryFinder::Grapheme, Word);
    qsizetype Start = 0;
    qsizetype Fitting = 0;
    for (qsizetype End = Characters.toNextBoundary(); End > 0; End = Characters.toNextBoundary()) {
        if (Fitting > Start && Metrics.horizontalAdvance(Word.mid(Start, End - Start)) > Width) {
            Lines.append(Word.mid(Start, Fitting - Start));
            Start = Fitting;
        }
        Fitting = End;
    }
    Word = Word.mid(Start);
}
} // namespace

QString Plain_Tooltip(const QString& Plain, const QFont& Font, int Width) {
    // Broken at blanks only, filling each line as far as it goes: Qt's line breaking would
    // also break after a '/' or a '-', inside what the help file wrote as one word.
    const QFontMetrics Metrics(Font);
    static const QRegularExpression Words(QStringLiteral("( *)([^ ]+|$)"));
    QStringList Lines;
    QString Line;
    for (auto Match = Words.globalMatch(Plain); Match.hasNext();) {
        const auto Next = Match.next();
        QString Word = Next.captured(2);
        if (Word.isEmpty())
            break; // blanks at the end
        // Blanks where a line was broken are dropped, others kept as written.
        const QString Blanks = Line.isEmpty() && !Lines.isEmpty() ? QString() : Next.captured(1);
        if (Metrics.horizontalAdvance(Line + Blanks + Word) <= Width) {
            Line += Blanks + Word;
            continue;
        }
        if (!Line.isEmpty())
            Lines.append(Line);
        if (Metrics.horizontalAdvance(Word) > Width)
            Break_Word(Word, Metrics, Width, Lines);
        Line = Word;
    }
    Lines.append(Line);
    for (QString& Each : Lines)
        Each = Each.toHtmlEscaped();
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
        2 * (1 + QApplication::style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth)) + Character;
    return std::min(Measure_Characters * Character, Screen.availableGeometry().width() - Frame);
}
