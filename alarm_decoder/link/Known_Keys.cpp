/*
 * Finds the headers and keys of a file that the given Known_Section list does not cover, and words
 * a warning for each. Unread_Lines walks the file's lines in order, remembering the section it is
 * in, and asks Nearest_Name for a likely intended spelling. Nearest_Name in turn ranks candidates
 * by Name_Distance.
 */
#include "Known_Keys.h"

#include "Ini_Case.h"
#include "Ini_File.h"

#include <algorithm>
#include <numeric>

int Name_Distance(QStringView A, QStringView B) {
    const QString Left = A.toString().toCaseFolded();
    const QString Right = B.toString().toCaseFolded();
    const auto Columns = static_cast<std::size_t>(Right.size()) + 1;
    // Three rows of the table: a swap looks two rows back.
    std::vector<int> Before(Columns), Last(Columns), Row(Columns);
    // Row zero: reaching the first J letters of Right from nothing takes J additions.
    std::iota(Last.begin(), Last.end(), 0);
    for (qsizetype I = 1; I <= Left.size(); ++I) {
        Row[0] = static_cast<int>(I);
        for (std::size_t J = 1; J < Columns; ++J) {
            const auto Jq = static_cast<qsizetype>(J);
            const int Change = Left[I - 1] == Right[Jq - 1] ? 0 : 1;
            Row[J] = std::min({Last[J] + 1, Row[J - 1] + 1, Last[J - 1] + Change});
            // "Buad" against "Baud": at I = 3, J = 3 the letters cross, so the cost is Before[1] +
            // 1 = 1, where two changes would cost 2.
            if (I > 1 && J > 1 && Left[I - 1] == Right[Jq - 2] && Left[I - 2] == Right[Jq - 1])
                Row[J] = std::min(Row[J], Before[J - 2] + 1);
        }
        // The two swaps move Last to Before and Row to Last; the oldest row becomes Row, to be
        // overwritten.
        std::swap(Before, Last);
        std::swap(Last, Row);
    }
    return Last[Columns - 1];
}

QString Nearest_Name(const QString& Name, const QStringList& Known) {
    QString Nearest;
    int Least = 0;
    for (const QString& Candidate : Known) {
        const int Distance = Name_Distance(Name, Candidate);
        // "Prt" for "Port" is 1 edit, and 2 < 4 keeps it; one wrong letter in a two-letter name
        // gives 2 >= 2 and is passed over. An empty candidate never gets through, so an empty
        // Nearest below means none found yet.
        if (2 * Distance >= std::max(Name.size(), Candidate.size()))
            continue;
        if (Nearest.isEmpty() || Distance < Least) {
            Nearest = Candidate;
            Least = Distance;
        }
    }
    return Nearest;
}

namespace {
// A controller's section: the lone one, or [Controller.NAME] with its name after the dot.
bool Is_Named(const Known_Section& Section, const QString& Header) {
    // The dot is part of the prefix, so [Controllers] does not pass for a [Controller.NAME].
    return Header.compare(Section.Header, Qt::CaseInsensitive) == 0 ||
           (Header.startsWith(Section.Header + u'.', Qt::CaseInsensitive));
}

const Known_Section* Section_Of(const QString& Header, const std::vector<Known_Section>& Known) {
    for (const Known_Section& Section : Known)
        if (Section.Named ? Is_Named(Section, Header)
                          : Header.compare(Section.Header, Ini_Name_Case) == 0)
            return &Section;
    return nullptr;
}

// The header meant: a controller's as written after its dot ([Controler.pump] is
// [Controller.pump]).
QString Nearest_Header(const QString& Header, const std::vector<Known_Section>& Known) {
    const qsizetype Dot = Header.indexOf(u'.');
    QStringList Plain;
    QStringList Named;
    for (const Known_Section& Section : Known)
        (Section.Named ? Named : Plain).append(Section.Header);
    // Only the part before the dot is compared, as the letters of the controller's own name would
    // count as edits. Where that finds nothing, the whole header is tried.
    if (Dot >= 0) {
        const QString Meant = Nearest_Name(Header.left(Dot), Named);
        if (!Meant.isEmpty())
            return Meant + Header.mid(Dot);
    }
    return Nearest_Name(Header, Plain + Named);
}
} // namespace

std::vector<Unread_Line> Unread_Lines(const Ini_File& File,
                                      const std::vector<Known_Section>& Known) {
    std::vector<Unread_Line> Unread;
    const Known_Section* Section = nullptr;
    for (const Ini_File::Named_Line& Line : File.Named_Lines()) {
        if (!Line.Headed)
            continue;
        if (Line.Key.isEmpty()) {
            // Holds for the key lines that follow, up to the next header; it points into Known.
            // Null makes those keys be skipped.
            Section = Section_Of(Line.Header, Known);
            if (Section == nullptr)
                Unread.push_back({Line.Line, Line.Header, {}, Nearest_Header(Line.Header, Known)});
            continue;
        }
        // The keys of a section nothing reads are told with its header.
        if (Section == nullptr)
            continue;
        const bool Taken =
            std::any_of(Section->Keys.begin(), Section->Keys.end(), [&](const QString& Key) {
                return Line.Key.compare(Key, Ini_Name_Case) == 0;
            });
        if (!Taken)
            Unread.push_back(
                {Line.Line, Line.Header, Line.Key, Nearest_Name(Line.Key, Section->Keys)});
    }
    return Unread;
}

QString Unread_Text(const QString& Path, const Unread_Line& Line) {
    const QString Where =
        QStringLiteral("%1: line %2: [%3] ").arg(Path).arg(Line.Line).arg(Line.Header);
    const QString Meant =
        Line.Nearest.isEmpty()
            ? QString()
            : QStringLiteral(": did you mean %1?")
                  .arg(Line.Key.isEmpty() ? u'[' + Line.Nearest + u']' : Line.Nearest);
    // An empty Key marks a header's line, which is also why its suggestion is put in brackets
    // above.
    if (Line.Key.isEmpty())
        return Where +
               QStringLiteral("is no section this program reads, and none of its keys "
                              "is read") +
               Meant;
    return Where + Line.Key + QStringLiteral(" is no key of this section, and is not read") + Meant;
}
