#include "Report_Model.h"

#include "History_Text.h"

#include <QDateTime>
#include <QLocale>

namespace {
// As the terminal's report says it: an empty cell reads as not known.
QString Yes_No(bool Value) { return Value ? QStringLiteral("yes") : QStringLiteral("no"); }
} // namespace

QString Still_Active_Text(const Flag_Report& Line, std::int64_t Until_Ms) {
    if (!Line.Still_Active || !Line.Last_Read_Ms)
        return Yes_No(Line.Still_Active);
    const QDateTime Read = QDateTime::fromMSecsSinceEpoch(*Line.Last_Read_Ms);
    const bool Same_Day = Read.date() == QDateTime::fromMSecsSinceEpoch(Until_Ms).date();
    return QStringLiteral("yes, at ") +
           Read.toString(Same_Day ? QStringLiteral("HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

void Report_Model::Set_Report(History_Report Report) {
    // Rows are replaced in place where the flags stay, so a view keeps its selection.
    const bool Same_Rows =
        Report.Flags.size() == Report_.Flags.size() &&
        std::equal(Report.Flags.begin(), Report.Flags.end(), Report_.Flags.begin(),
                   [](const Flag_Report& A, const Flag_Report& B) { return A.Flag == B.Flag; });
    if (!Same_Rows)
        beginResetModel();
    Report_ = std::move(Report);
    if (!Same_Rows)
        endResetModel();
    else if (!Report_.Flags.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1));
}

int Report_Model::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : static_cast<int>(Report_.Flags.size());
}

int Report_Model::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : Columns;
}

QVariant Report_Model::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= rowCount())
        return {};
    const Flag_Report& Line = Report_.Flags[static_cast<std::size_t>(Index.row())];
    if (Role == Flag_Role)
        return Line.Flag;
    if (Role == Qt::TextAlignmentRole)
        return Index.column() == Raised ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (Role != Qt::DisplayRole && Role != Sort_Role)
        return {};
    const bool Sort = Role == Sort_Role;
    switch (Index.column()) {
    case Flag:
        return Sort ? QVariant(Line.Flag) : QVariant(Flag_Label(Line.Flag));
    case Raised:
        return Line.Raised;
    case Active:
        return Sort ? QVariant(qint64{Line.Active_Ms}) : QVariant(Duration_Text(Line.Active_Ms));
    case Longest:
        return Sort ? QVariant(qint64{Line.Longest_Ms}) : QVariant(Duration_Text(Line.Longest_Ms));
    case Unknown:
        return Sort ? QVariant(qint64{Line.Unknown_Ms})
                    : QVariant(Line.Unknown_Ms > 0 ? Duration_Text(Line.Unknown_Ms) : QString());
    case Chattering:
        return Sort ? QVariant(Line.Chattering) : QVariant(Yes_No(Line.Chattering));
    case Still_Active:
        return Sort ? QVariant(Line.Still_Active)
                    : QVariant(Still_Active_Text(Line, Report_.Until_Ms));
    case Meaning:
        return QString::fromStdString(Line.Meaning);
    default:
        return {};
    }
}

QVariant Report_Model::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    static const char* const Titles[Columns] = {"Flag",    "Raised",     "Active",       "Longest",
                                                "Unknown", "Chattering", "Still active", "Meaning"};
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 ||
        Section >= Columns)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    return QString::fromLatin1(Titles[Section]);
}

QString Report_Sentences(const History_Report& Report) {
    if (Report.Flags.empty())
        return QStringLiteral("No flag was raised in this period.");
    QStringList Sentences;
    for (const Flag_Report& Line : Report.Flags) {
        QString Sentence =
            QStringLiteral("%1 raised %2 %3, active %4 in all, longest %5")
                .arg(Flag_Label(Line.Flag))
                .arg(Line.Raised)
                .arg(Line.Raised == 1 ? QStringLiteral("time") : QStringLiteral("times"))
                .arg(Duration_Text(Line.Active_Ms), Duration_Text(Line.Longest_Ms));
        if (Line.Unknown_Ms > 0)
            Sentence += QStringLiteral(", unknown %1 while its controller could not be read")
                            .arg(Duration_Text(Line.Unknown_Ms));
        if (Line.Chattering)
            Sentence += QStringLiteral(", chattering");
        if (Line.Still_Active)
            Sentence += Line.Last_Read_Ms ? QStringLiteral(", still active at the last read, ") +
                                                Local_Time_Text(*Line.Last_Read_Ms).left(16)
                                          : QStringLiteral(", still active");
        if (!Line.Meaning.empty())
            Sentence += QStringLiteral(": ") + QString::fromStdString(Line.Meaning);
        Sentences.append(Sentence + u'.');
    }
    return Sentences.join(u' ');
}

QString Period_Line(const History_Report& Report) {
    const QLocale Locale;
    QString Line = QStringLiteral("%1 to %2: %3 events, at most %4 raises in 10 minutes")
                       .arg(Local_Time_Text(Report.From_Ms).left(16),
                            Local_Time_Text(Report.Until_Ms).left(16),
                            Locale.toString(static_cast<qlonglong>(Report.Events)))
                       .arg(Report.Peak_10_Min);
    if (Report.Peak_10_Min > 10)
        Line += QStringLiteral(" (an alarm flood)");
    return Line;
}
