#pragma once

#include "History_Query.h"
#include "Timeline_Drawing.h"

#include <QDateTime>
#include <QPageSize>
#include <QString>

#include <vector>

// What the saved report shows: the heading's period, controllers and date, the report, and
// the timeline of the whole period.
struct Report_Document {
    QString Period;
    QStringList Controllers;
    QDateTime Made;
    History_Report Report;
    std::vector<Timeline_Span> Spans;
};

// The default printer's page size, A4 where there is no printer.
QPageSize Report_Page_Size();

// Writes the report as a PDF to File, on Page; the error's text where it could not.
QString Write_Report_Pdf(const QString& File, const Report_Document& Document,
                         const QPageSize& Page);
