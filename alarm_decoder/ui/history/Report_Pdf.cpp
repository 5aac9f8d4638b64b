#include "Report_Pdf.h"

#include "History_Text.h"
#include "Report_Model.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QPrinterInfo>

#include <algorithm>
#include <iterator>

namespace {
constexpr int Resolution = 300;

// The spans with their rows, in the order the window shows them.
std::pair<std::vector<Timeline_Row>, Span_Layer> Layer_Of(const Report_Document& Document) {
    std::vector<Timeline_Row> Rows;
    for (const Timeline_Span& Span : Document.Spans) {
        const Timeline_Row Row{QString::fromStdString(Span.Controller), Span.Flag};
        if (std::find(Rows.begin(), Rows.end(), Row) == Rows.end())
            Rows.push_back(Row);
    }
    std::sort(Rows.begin(), Rows.end(), [](const Timeline_Row& A, const Timeline_Row& B) {
        return A.Flag != B.Flag ? A.Flag < B.Flag : A.Controller < B.Controller;
    });
    Span_Layer Layer;
    Layer.Spans = Document.Spans;
    for (const Timeline_Span& Span : Layer.Spans) {
        const Timeline_Row Row{QString::fromStdString(Span.Controller), Span.Flag};
        Layer.Rows.push_back(
            static_cast<int>(std::find(Rows.begin(), Rows.end(), Row) - Rows.begin()));
    }
    Layer.Covered_From = static_cast<double>(Document.Report.From_Ms);
    Layer.Covered_Until = static_cast<double>(Document.Report.Until_Ms);
    return {std::move(Rows), std::move(Layer)};
}

// Writes the report's table from Top down, starting new pages as needed; gives the bottom.
int Draw_Table(QPdfWriter& Writer, QPainter& Painter, const Report_Document& Document,
               const QRect& Page, int Top) {
    const QFontMetrics Metrics = Painter.fontMetrics();
    const int Line = Metrics.height() * 5 / 4;
    // Columns as on screen; the meaning takes what is left.
    const int Unit = Metrics.horizontalAdvance(QStringLiteral("0"));
    const int Widths[] = {6 * Unit,  8 * Unit,  14 * Unit, 14 * Unit,
                          14 * Unit, 11 * Unit, 15 * Unit};
    constexpr int Fixed = static_cast<int>(std::size(Widths));
    const Report_Model Model;
    auto Draw_Row = [&](int Y, const QStringList& Cells) {
        int X = Page.left();
        for (int Column = 0; Column < Cells.size(); ++Column) {
            const int Width = Column < Fixed ? Widths[Column] : Page.right() - X;
            Painter.drawText(QRect(X, Y, Width, Line), Qt::AlignLeft | Qt::AlignVCenter,
                             Metrics.elidedText(Cells[Column], Qt::ElideRight, Width - Unit));
            X += Width;
        }
    };
    QStringList Titles;
    for (int Column = 0; Column < Report_Model::Columns; ++Column)
        Titles.append(Model.headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString());
    QFont Bold = Painter.font();
    Bold.setBold(true);
    const QFont Normal = Painter.font();
    auto Heading_Row = [&](int Y) {
        Painter.setFont(Bold);
        Draw_Row(Y, Titles);
        Painter.setFont(Normal);
        Painter.drawLine(Page.left(), Y + Line, Page.right(), Y + Line);
        return Y + Line + Line / 4;
    };
    int Y = Heading_Row(Top);
    for (const Flag_Report& Flag : Document.Report.Flags) {
        if (Y + Line > Page.bottom()) {
            Writer.newPage();
            Y = Heading_Row(Page.top());
        }
        Draw_Row(Y, {Flag_Label(Flag.Flag), QString::number(Flag.Raised),
                     Duration_Text(Flag.Active_Ms), Duration_Text(Flag.Longest_Ms),
                     Flag.Unknown_Ms > 0 ? Duration_Text(Flag.Unknown_Ms) : QString(),
                     Flag.Chattering ? QStringLiteral("yes") : QString(),
                     Still_Active_Text(Flag, Document.Report.Until_Ms),
                     QString::fromStdString(Flag.Meaning)});
        Y += Line;
    }
    if (Document.Report.Flags.empty()) {
        Painter.drawText(Page.left(), Y + Metrics.ascent(),
                         QStringLiteral("No flag was raised in this period."));
        Y += Line;
    }
    return Y;
}
} // namespace

QPageSize Report_Page_Size() {
    const QPrinterInfo Printer = QPrinterInfo::defaultPrinter();
    const QPageSize Size = Printer.isNull() ? QPageSize() : Printer.defaultPageSize();
    return Size.isValid() ? Size : QPageSize(QPageSize::A4);
}

QString Write_Report_Pdf(const QString& File, const Report_Document& Document,
                         const QPageSize& Page) {
    QPdfWriter Writer(File);
    Writer.setResolution(Resolution);
    Writer.setPageSize(Page);
    Writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    Writer.setTitle(QStringLiteral("Alarm history report"));
    Writer.setCreator(QGuiApplication::applicationName());
    QPainter Painter;
    if (!Painter.begin(&Writer))
        return QStringLiteral("cannot write %1").arg(File);
    QFont Font(QStringLiteral("Sans Serif"));
    Font.setPointSizeF(9);
    Painter.setFont(Font);
    // The painter starts at the margins' corner.
    const QRect Area(0, 0, Writer.width(), Writer.height());
    const QFontMetrics Metrics = Painter.fontMetrics();

    QFont Title = Font;
    Title.setPointSizeF(14);
    Title.setBold(true);
    Painter.setFont(Title);
    const int Title_Height = QFontMetrics(Title).height();
    Painter.drawText(Area.left(), Area.top() + QFontMetrics(Title).ascent(),
                     QStringLiteral("Alarm history report"));
    Painter.setFont(Font);
    int Y = Area.top() + Title_Height + Metrics.height() / 2;
    const QString Controllers =
        Document.Controllers.isEmpty() ? QStringLiteral("none") : Document.Controllers.join(", ");
    for (const QString& Line :
         {QStringLiteral("Period: ") + Document.Period,
          QStringLiteral("Controller: ") + Controllers,
          QStringLiteral("Made: ") + Document.Made.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
          Period_Line(Document.Report)}) {
        Painter.drawText(Area.left(), Y + Metrics.ascent(), Line);
        Y += Metrics.height();
    }
    Y = Draw_Table(Writer, Painter, Document, Area, Y + Metrics.height());

    // The timeline below the table, on a page of its own where it does not fit.
    const auto [Rows, Layer] = Layer_Of(Document);
    const Timeline_Geometry Probe(Area, Metrics, 0, 0, 1);
    const int Needed = Probe.Axis_Height() +
                       static_cast<int>(std::max<std::size_t>(1, Rows.size())) * Probe.Row_Height();
    if (Y + Metrics.height() + Needed > Area.bottom()) {
        Writer.newPage();
        Y = Area.top();
    } else {
        Y += Metrics.height();
    }
    const QRect Timeline_Area(Area.left(), Y, Area.width(), std::min(Needed, Area.bottom() - Y));
    const Timeline_Geometry Geometry(Timeline_Area, Metrics, Label_Width(Rows, false, Metrics),
                                     static_cast<double>(Document.Report.From_Ms),
                                     static_cast<double>(Document.Report.Until_Ms));
    const Span_Layer* Layers[] = {&Layer};
    const Timeline_Content Content{&Rows, false, Layers, -1};
    QPalette Paper;
    Paper.setColor(QPalette::Base, Qt::white);
    Paper.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    Paper.setColor(QPalette::WindowText, Qt::black);
    Paper.setColor(QPalette::Mid, QColor(160, 160, 160));
    Paper.setColor(QPalette::Highlight, QColor(0, 120, 215));
    Draw_Timeline(Painter, Geometry, Content, Paper);
    if (!Painter.end())
        return QStringLiteral("cannot write %1").arg(File);
    return {};
}
