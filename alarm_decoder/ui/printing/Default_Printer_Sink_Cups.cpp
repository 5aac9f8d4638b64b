#include "Default_Printer_Sink.h"

#include "Print_Service_Answer.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

std::string Quoted(const QString& Name) { return "\"" + Name.toStdString() + "\""; }

} // namespace

void Default_Printer_Sink::Print_Page(const Help_Page& Page) {
    const QPrinterInfo Info = QPrinterInfo::defaultPrinter();
    if (Info.isNull()) {
        const Print_Service_Answer Answer = Last_Print_Service_Answer();
        if (Answer.Unavailable)
            throw Printer_Error("The print service does not answer (" + Answer.Text + ")");
        throw Printer_Error("There is no default printer currently selected");
    }
    if (Info.state() == QPrinter::Error)
        throw Printer_Error("The default printer " + Quoted(Info.printerName()) +
                            " is stopped; start it and print again");
    QPrinter Printer(Info, QPrinter::HighResolution);
    if (!Printer.isValid())
        throw Printer_Error("Printer selected is not valid");
    Printer.setDocName(QString());
    // Qt starts every printer at A4, whatever paper the printer has by default.
    const QPageSize Paper = Info.defaultPageSize();
    if (Paper.isValid())
        Printer.setPageSize(Paper);
    // The printer's own margins, not Qt's default ones: the painter starts at the printable
    // area's top left, and the area is as large as the printer can print.
    Printer.setFullPage(false);
    const QPageLayout Layout = Printer.pageLayout();
    Printer.setPageMargins(Layout.minimumMargins(), Layout.units());
    const QRect Printable = Printer.pageLayout().paintRectPixels(Printer.resolution());
    QPainter Painter;
    if (!Painter.begin(&Printer))
        throw Printer_Error("Printer selected is not valid");
    Page.Draw_On_Sheet(
        Painter, {Printable.size(), qreal(Printer.logicalDpiX()), qreal(Printer.logicalDpiY())});
    const bool Ended = Painter.end();
    // Qt hands the job to the print service while ending and does not look at the answer.
    const Print_Service_Answer Answer = Last_Print_Service_Answer();
    if (!Ended || Printer.printerState() == QPrinter::Error || Answer.Refused)
        throw Printer_Error("The printer " + Quoted(Info.printerName()) +
                            " did not take the page: " + Answer.Text);
}
