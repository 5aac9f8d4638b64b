#include "Default_Printer_Sink.h"

#include "Gdi_Paint_Device_Windows.h"
#include "Print_Service_Answer.h"

#include <QPainter>
#include <QString>

#include <string>
#include <vector>

#include <winspool.h>

namespace {

std::string Quoted(const std::wstring& Name) {
    // Appended piece by piece: "\"" + ... trips a false -Wrestrict in GCC 12.
    std::string Text(1, '"');
    Text += QString::fromStdWString(Name).toStdString();
    Text += '"';
    return Text;
}

std::wstring Default_Printer_Name() {
    DWORD Length = 0;
    std::vector<wchar_t> Name;
    bool Found = false;
    if (!GetDefaultPrinterW(nullptr, &Length) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        Name.resize(Length);
        Found = GetDefaultPrinterW(Name.data(), &Length);
    }
    if (!Found) {
        const Print_Service_Answer Answer = Last_Print_Service_Answer();
        if (Answer.Unavailable)
            throw Printer_Error("The print service does not answer (" + Answer.Text + ")");
        throw Printer_Error("There is no default printer currently selected");
    }
    return Name.data();
}

// One job of one page on a printer's device context, set up with the printer's own defaults,
// its paper among them. The job is cancelled unless it was ended.
class Printer_Job {
public:
    explicit Printer_Job(const std::wstring& Printer)
        : Printer_(Printer), Dc_(CreateDCW(nullptr, Printer.c_str(), nullptr, nullptr)) {
        if (Dc_ == nullptr)
            throw Printer_Error("Printer selected is not valid");
    }
    ~Printer_Job() {
        if (Started_)
            AbortDoc(Dc_);
        DeleteDC(Dc_);
    }
    Printer_Job(const Printer_Job&) = delete;
    Printer_Job& operator=(const Printer_Job&) = delete;

    HDC Dc() const { return Dc_; }

    void Start() {
        DOCINFOW Document{};
        Document.cbSize = sizeof Document;
        Document.lpszDocName = L"";
        Check(StartDocW(Dc_, &Document) > 0);
        Started_ = true;
        Check(StartPage(Dc_) > 0);
    }
    void End() {
        Check(EndPage(Dc_) > 0);
        Started_ = false;
        Check(EndDoc(Dc_) > 0);
    }

private:
    // The spooler's and the driver's failures come as the printer error, in the system's words.
    void Check(bool Done) const {
        if (Done)
            return;
        const Print_Service_Answer Answer = Last_Print_Service_Answer();
        throw Printer_Error("The printer " + Quoted(Printer_) + " did not take the page" +
                            (Answer.Text.empty() ? "" : ": " + Answer.Text));
    }

    std::wstring Printer_;
    HDC Dc_;
    bool Started_ = false;
};

} // namespace

// Drawn with plain GDI calls onto the printer's device context, whose origin is the printable
// area's top left and whose size is that area's.
void Default_Printer_Sink::Print_Page(const Help_Page& Page) {
    Printer_Job Job(Default_Printer_Name());
    const Printable_Area Area{
        {qreal(GetDeviceCaps(Job.Dc(), HORZRES)), qreal(GetDeviceCaps(Job.Dc(), VERTRES))},
        qreal(GetDeviceCaps(Job.Dc(), LOGPIXELSX)),
        qreal(GetDeviceCaps(Job.Dc(), LOGPIXELSY))};
    if (Area.Size.isEmpty() || Area.Ppi_X <= 0 || Area.Ppi_Y <= 0)
        throw Printer_Error("Printer selected is not valid");
    Job.Start();
    {
        Gdi_Page_Device Device(Job.Dc());
        QPainter Painter;
        if (!Painter.begin(&Device))
            throw Printer_Error("Printer selected is not valid");
        Page.Draw_On_Sheet(Painter, Area);
    }
    Job.End();
}
