#include "Default_Printer_Sink.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

namespace {
std::string Quoted(const QString& Name) { return "\"" + Name.toStdString() + "\""; }
} // namespace

void Default_Printer_Sink::Print_Page(const QImage& Page, qreal Screen_Ppi) {
    const QPrinterInfo Info = QPrinterInfo::defaultPrinter();
    if (Info.isNull()) {
        if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
            throw Printer_Error(std::string("The print service does not answer (") +
                                cupsLastErrorString() + ")");
        throw Printer_Error("There is no default printer currently selected");
    }
    if (Info.state() == QPrinter::Error)
        throw Printer_Error("The default printer " + Quoted(Info.printerName()) +
                            " is stopped; start it and print again");
    QPrinter Printer(Info, QPrinter::HighResolution);
    if (!Printer.isValid())
        throw Printer_Error("Printer selected is not valid");
    Printer.setDocName(QString());
    Printer.setFullPage(false);
    QPainter Painter;
    if (!Painter.begin(&Printer))
        throw Printer_Error("Printer selected is not valid");
    const qreal Scale = Printer.resolution() / Screen_Ppi;
    Painter.drawImage(QRectF(0, 0, Page.width() * Scale, Page.height() * Scale), Page);
    const bool Ended = Painter.end();
    // Qt hands the job to CUPS while ending and does not look at the answer; CUPS keeps it.
    if (!Ended || Printer.printerState() == QPrinter::Error ||
        cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw Printer_Error("The printer " + Quoted(Info.printerName()) +
                            " did not take the page: " + cupsLastErrorString());
}
