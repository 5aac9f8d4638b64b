#include "Cups_Pdf_Fixture.h"

#include <QLibrary>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

TEST_F(Print_End_To_End, EachPageIsAJobOfOnePageAtScreenSize) {
    const struct {
        int Text_Lines;
        std::size_t Jobs;
    } Cases[] = {{56, 2}, {30, 1}};
    for (const auto& C : Cases) {
        Clear_Pdfs();
        Print_File(C.Text_Lines);
        const auto Pdfs = Wait_For_Pdfs(C.Jobs);
        ASSERT_EQ(Pdfs.size(), C.Jobs) << C.Text_Lines << " lines";
        for (const auto& Pdf : Pdfs) {
            EXPECT_NE(Output_Of("pdfinfo '" + Pdf.string() + "'").find("Pages:           1\n"),
                      std::string::npos)
                << Pdf;
            const QImage Page = Raster(Pdf);
            const QRect Ink = Ink_Box(Page);
            // The window's client area, at its size on screen, at the printable area's corner.
            EXPECT_NEAR(Ink.width(), App.Help_Form.width(), 3) << Pdf;
            EXPECT_NEAR(Ink.height(), 1102, 3) << Pdf;
            EXPECT_NEAR(Ink.left(), Margins_Px().left(), 1) << Pdf;
            EXPECT_NEAR(Ink.top(), Margins_Px().top(), 1) << Pdf;
            // The list's white inside shows at its place in the window.
            EXPECT_GT(qGray(Page.pixel(Ink.left() + 40, Ink.top() + 400)), 250) << Pdf;
            EXPECT_LT(qGray(Page.pixel(Ink.left() + 3, Ink.top() + 3)), 245) << Pdf;
        }
    }
}

// The printer's default paper: A4 takes the page at its size on screen, US Letter is too short
// for it (11 inches against 11.48 and margins), so the page shrinks just enough to keep its
// bottom rows and label on the sheet.
TEST_F(Print_End_To_End, OnThePrintersDefaultPaperWithinItsPrintableArea) {
    const struct {
        const char* Paper;
        const char* Page_Size; // as pdfinfo names it
        QSize Sheet;           // at 96 pixels an inch
    } Cases[] = {{"Letter", "612 x 792 pts (letter)", {816, 1056}},
                 {"A4", "595 x 842 pts (A4)", {794, 1123}}};
    const QMarginsF Margins = Margins_Px();
    // Later tests expect the queue's own default back, whatever happens here.
    struct Back_To_A4 {
        std::string Queue;
        ~Back_To_A4() { Run_Command("lpadmin -p " + Queue + " -o PageSize=A4"); }
    } Put_Back{Queue};
    for (const auto& C : Cases) {
        ASSERT_EQ(Run_Command("lpadmin -p " + Queue + " -o PageSize=" + C.Paper), 0);
        Clear_Pdfs();
        Print_File(56);
        const auto Pdfs = Wait_For_Pdfs(2);
        ASSERT_EQ(Pdfs.size(), 2u) << C.Paper;
        const qreal Printable_Height = C.Sheet.height() - Margins.top() - Margins.bottom();
        const qreal Fit = std::min(1.0, Printable_Height / 1102);
        for (std::size_t P = 0; P < Pdfs.size(); ++P) {
            const std::string Name = std::string(C.Paper) + ", " + Pdfs[P].filename().string();
            EXPECT_NE(Output_Of("pdfinfo '" + Pdfs[P].string() + "'").find(C.Page_Size),
                      std::string::npos)
                << Name;
            const QImage Sheet = Raster(Pdfs[P]);
            ASSERT_EQ(Sheet.size(), C.Sheet) << Name;
            const QRect Ink = Ink_Box(Sheet);
            EXPECT_NEAR(Ink.left(), Margins.left(), 1) << Name;
            EXPECT_NEAR(Ink.top(), Margins.top(), 1) << Name;
            EXPECT_NEAR(Ink.width(), App.Help_Form.width() * Fit, 3) << Name;
            EXPECT_NEAR(Ink.height(), 1102 * Fit, 3) << Name;
            EXPECT_LE(Ink.bottom(), C.Sheet.height() - Margins.bottom()) << Name;
            // The label is the list's last row: rows of 17 from 2 below the list's top at 8.
            const int Label_Row = P == 0 ? 56 : 55;
            const int Label_Top = qRound(Ink.top() + (10 + Label_Row * 17) * Fit);
            EXPECT_FALSE(
                Ink_Box(Sheet.copy(qRound(Ink.left() + 10 * Fit), Label_Top, 80, qRound(17 * Fit)))
                    .isEmpty())
                << Name << ": no label row";
            const std::string Label = "Page " + std::to_string(P + 1);
            EXPECT_NE(
                Output_Of("pdftotext '" + Spooled_Document(Pdfs[P]).string() + "' -").find(Label),
                std::string::npos)
                << Name;
        }
    }
}

// Failures come as the error box; the window is put back and the next print works.
struct Print_Failure : Print_End_To_End {
    std::string Add_Queue() const {
        return "lpadmin -p " + Queue + " -E -v " + Env("ALARM_PDF_URI") + " -P " +
               Env("ALARM_PDF_PPD") + " && lpadmin -d " + Queue;
    }

    void Expect_Error_Then_Recovery(const std::string& Break, const QString& Message,
                                    const std::string& Mend, int Text_Lines = 5) {
        ASSERT_EQ(Run_Command(Break), 0) << Break;
        QString Text;
        Modal_Watcher Watch([&](QWidget& Box) { Text = dynamic_cast<QMessageBox&>(Box).text(); });
        Print_File(Text_Lines);
        EXPECT_TRUE(Watch.Seen()) << Break;
        EXPECT_TRUE(Text.contains(Message)) << Text.toStdString();
        EXPECT_TRUE(App.Help_Form.findChild<QPushButton*>("Print_Button")->isVisible());
        EXPECT_EQ(App.Help_Form.frameGeometry().height(), 509);
        EXPECT_EQ(App.Help_Form.findChild<QListWidget*>("Help_Box1")->count(), Text_Lines + 1);
        ASSERT_EQ(Run_Command(Mend), 0) << Mend;
        Wait_For_Pdfs(0);
        Clear_Pdfs();
        Print_File(Text_Lines);
        const std::size_t Pages = Text_Lines > 55 ? 2 : 1;
        EXPECT_EQ(Wait_For_Pdfs(Pages).size(), Pages) << "after " << Mend;
    }
};

TEST_F(Print_Failure, RefusingOrStoppedQueue) {
    Expect_Error_Then_Recovery("cupsreject " + Queue, "did not take the page",
                               "cupsaccept " + Queue);
    Expect_Error_Then_Recovery("cupsdisable " + Queue, "is stopped", "cupsenable " + Queue);
}

TEST_F(Print_Failure, NoSchedulerAnswering) {
    // Point this process's CUPS client at a socket nobody listens on.
    QLibrary Cups(QStringLiteral("cups"), 2);
    const auto Set_Server = reinterpret_cast<void (*)(const char*)>(Cups.resolve("cupsSetServer"));
    ASSERT_NE(Set_Server, nullptr);
    const std::string Server = Env("CUPS_SERVER");
    Set_Server("/nonexistent/cups.sock");
    QString Text;
    Modal_Watcher Watch([&](QWidget& Box) { Text = dynamic_cast<QMessageBox&>(Box).text(); });
    Print_File(5);
    Set_Server(Server.c_str());
    EXPECT_TRUE(Watch.Seen());
    EXPECT_TRUE(Text.startsWith("The print service does not answer")) << Text.toStdString();
    Print_File(5);
    EXPECT_EQ(Wait_For_Pdfs(1).size(), 1u);
}

TEST_F(Print_Failure, QueueRemovedBetweenTwoPages) {
    Printer.Remove = true;
    Expect_Error_Then_Recovery("true", "There is no default printer currently selected.",
                               Add_Queue(), 60);
}

TEST_F(Print_Failure, NoDefaultPrinter) {
    Expect_Error_Then_Recovery("lpadmin -x " + Queue,
                               "There is no default printer currently selected.", Add_Queue());
}

} // namespace
