#include "Default_Printer_Sink.h"

#include <QLibrary>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// IPP status codes (RFC 8011): successes end here, and the service's own failure.
constexpr int Ipp_Last_Success = 0x0007;
constexpr int Ipp_Service_Unavailable = 0x0502;

struct Cups_Answer {
    int Status = 0;
    std::string Text;
};

// CUPS keeps the answer to the thread's last request. It is read from the library that Qt's
// print support loads when printing, so that start-up does not pay for loading CUPS.
Cups_Answer Last_Cups_Answer() {
    static QLibrary Cups(QStringLiteral("cups"), 2);
    const auto Status = reinterpret_cast<int (*)()>(Cups.resolve("cupsLastError"));
    const auto Text = reinterpret_cast<const char* (*)()>(Cups.resolve("cupsLastErrorString"));
    if (Status == nullptr || Text == nullptr)
        return {};
    const char* Message = Text();
    return {Status(), Message != nullptr ? Message : ""};
}

std::string Quoted(const QString& Name) { return "\"" + Name.toStdString() + "\""; }

} // namespace

void Default_Printer_Sink::Print_Page(const Help_Page& Page) {
    const QPrinterInfo Info = QPrinterInfo::defaultPrinter();
    if (Info.isNull()) {
        const Cups_Answer Answer = Last_Cups_Answer();
        if (Answer.Status == Ipp_Service_Unavailable)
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
    Printer.setFullPage(false);
    QPainter Painter;
    if (!Painter.begin(&Printer))
        throw Printer_Error("Printer selected is not valid");
    Page.Draw(Painter, Printer.resolution());
    const bool Ended = Painter.end();
    // Qt hands the job to CUPS while ending and does not look at the answer.
    const Cups_Answer Answer = Last_Cups_Answer();
    if (!Ended || Printer.printerState() == QPrinter::Error || Answer.Status > Ipp_Last_Success)
        throw Printer_Error("The printer " + Quoted(Info.printerName()) +
                            " did not take the page: " + Answer.Text);
}
