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
#include <utility>
#include <vector>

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
    // Columns as on screen, Unknown only where some flag has such time; the meaning takes
    // what is left.
    const int Unit = Metrics.horizontalAdvance(QStringLiteral("0"));
    const bool Unknown = std::any_of(Document.Report.Flags.begin(), Document.Report.Flags.end(),
                                     [](const Flag_Report& Flag) { return Flag.Unknown_Ms > 0; });
    std::vector<std::pair<int, int>> Columns; // (column, width)
    for (const auto& [Column, Width] : {std::pair(Report_Model::Flag, 6),
                                        {Report_Model::Raised, 7},
                                        {Report_Model::Active, 12},
                                        {Report_Model::Longest, 12},
                                        {Report_Model::Unknown, 12},
                                        {Report_Model::Chattering, 11},
                                        {Report_Model::Still_Active, 14},
                                        {Report_Model::Meaning, 0}})
        if (Column != Report_Model::Unknown || Unknown)
            Columns.emplace_back(Column, Width * Unit);
    Report_Model Model;
    Model.Set_Report(Document.Report);
    auto Draw_Row = [&](int Y, int Row) {
        int X = Page.left();
        for (const auto& [Column, Fixed] : Columns) {
            const int Width = Fixed > 0 ? Fixed : Page.right() - X;
            const QString Text =
                Row < 0 ? Model.headerData(Column, Qt::Horizontal, Qt::DisplayRole).toString()
                        : Model.index(Row, Column).data().toString();
            Painter.drawText(QRect(X, Y, Width, Line), Qt::AlignLeft | Qt::AlignVCenter,
                             Metrics.elidedText(Text, Qt::ElideRight, Width - Unit));
            X += Width;
        }
    };
    QFont Bold = Painter.font();
    Bold.setBold(true);
    const QFont Normal = Painter.font();
    auto Heading_Row = [&](int Y) {
        Painter.setFont(Bold);
        Draw_Row(Y, -1);
        Painter.setFont(Normal);
        Painter.drawLine(Page.left(), Y + Line, Page.right(), Y + Line);
        return Y + Line + Line / 4;
    };
    int Y = Heading_Row(Top);
    for (int Row = 0; Row < Model.rowCount(); ++Row) {
        if (Y + Line > Page.bottom()) {
            Writer.newPage();
            Y = Heading_Row(Page.top());
        }
        Draw_Row(Y, Row);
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
