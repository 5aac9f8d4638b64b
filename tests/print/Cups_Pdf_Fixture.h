/*
 * Prints help pages from the running program through a real CUPS queue and measures the PDFs that
 * come out. The environment names the queue and folders, and without them the tests are skipped. A
 * test clears old PDFs, prints, waits for the new ones, then turns them into pictures and finds
 * their ink. Clearing must come before each print, because the wait counts every PDF in the
 * folder.
 */
#pragma once

#include "Ui_Test_Support.h"

#include <QMarginsF>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace fs = std::filesystem;

// An unset variable reads as empty; building a std::string from the null pointer would be
// undefined.
inline std::string Env(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr ? Value : "";
}

inline int Run_Command(const std::string& Command) { return std::system(Command.c_str()); }

inline std::string Output_Of(const std::string& Command) {
    std::string Text;
    if (FILE* Pipe = popen(Command.c_str(), "r")) {
        char Buffer[512];
        // Lines longer than 511 characters arrive in pieces and are joined again here.
        while (std::fgets(Buffer, sizeof Buffer, Pipe) != nullptr)
            Text += Buffer;
        pclose(Pipe);
    }
    return Text;
}

// The default printer, which loses its queue just before the second page of a print. Keeps
// each page's screen picture to hold the printout against.
struct Queue_Removing_Sink : Page_Sink {
    Default_Printer_Sink Printer;
    int Pages = 0;
    bool Remove = false;
    std::vector<QImage> Screen_Pages;
    void Print_Page(const Help_Page& Page) override {
        // Pages counts only while Remove is set. A print of two pages removes the queue at 2; the
        // next print counts 3 and 4 and leaves the restored queue alone.
        if (Remove && ++Pages == 2)
            Run_Command("lpadmin -x " + Env("ALARM_PDF_QUEUE"));
        Screen_Pages.push_back(Page.Screen_Image());
        Printer.Print_Page(Page);
    }
};

// Prints through the system's default destination, set up by with_cups_pdf.sh.
struct Print_End_To_End : ::testing::Test, Basic_App_Fixture<Queue_Removing_Sink> {
    fs::path Pdf_Dir = Env("ALARM_PDF_DIR");
    std::string Queue = Env("ALARM_PDF_QUEUE");

    void SetUp() override {
        // The skip returns from SetUp, so no empty folder path reaches Clear_Pdfs.
        if (Env("CUPS_SERVER").empty() || Queue.empty())
            GTEST_SKIP() << "run through tests/print/with_cups_pdf.sh for a spooler";
        Clear_Pdfs();
        Show();
    }

    void Clear_Pdfs() {
        for (const auto& Entry : fs::recursive_directory_iterator(Pdf_Dir))
            if (Entry.path().extension() == ".pdf")
                fs::remove(Entry.path());
    }

    // Gives up after 90 seconds and returns what is there, so callers check the size. A Count of 0
    // waits just for the queue to empty.
    std::vector<fs::path> Wait_For_Pdfs(std::size_t Count) {
        std::vector<fs::path> Found;
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < Deadline) {
            Found.clear();
            for (const auto& Entry : fs::recursive_directory_iterator(Pdf_Dir))
                if (Entry.path().extension() == ".pdf")
                    Found.push_back(Entry.path());
            const bool Jobs_Done = Output_Of("lpstat -o " + Queue).empty();
            if (Found.size() >= Count && Jobs_Done)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // Each page is a job, so job order is page order. As text, job_10 would come before job_9.
        std::sort(Found.begin(), Found.end(),
                  [](const fs::path& A, const fs::path& B) { return Job_Id(A) < Job_Id(B); });
        return Found;
    }

    // cups-pdf names its files "job_<id>-<title>.pdf".
    static int Job_Id(const fs::path& Pdf) {
        const std::string Name = Pdf.filename().string();
        // Reading stops at the dash: "job_12-Title.pdf" gives 12.
        return Name.starts_with("job_") ? std::atoi(Name.c_str() + 4) : 0;
    }

    // The document as the program handed it to the spooler, kept by the scheduler.
    static fs::path Spooled_Document(const fs::path& Pdf) {
        char Name[32];
        // Job 12 gives d00012-001.
        std::snprintf(Name, sizeof Name, "d%05d-001", Job_Id(Pdf));
        return fs::path(Env("ALARM_SPOOL_DIR")) / Name;
    }

    void Print_File(int Text_Lines) { Print_Text(Numbered_Lines(Text_Lines + 1)); }
    void Print_Text(const std::string& Bytes) {
        Dir.Write("HelpStr_01.txt", Bytes);
        Find<QAction>("Ostrel_Help")->trigger();
        QTest::mouseClick(App.Help_Form.findChild<QPushButton*>("Print_Button"), Qt::LeftButton);
    }

    // The queue's margins (left, top, right, bottom) in pixels at 96 an inch.
    static QMarginsF Margins_Px() {
        double Left = 0, Top = 0, Right = 0, Bottom = 0;
        std::sscanf(Env("ALARM_PDF_MARGINS_PT").c_str(), "%lf %lf %lf %lf", &Left, &Top, &Right,
                    &Bottom);
        // From points, 72 an inch, to pixels: 18 points are 24 pixels.
        return QMarginsF(Left, Top, Right, Bottom) * (96.0 / 72);
    }

    // The printed page at screen resolution, and where its ink lies.
    QImage Raster(const fs::path& Pdf) {
        // No extension here, as pdftoppm adds .png itself. Each call overwrites the same picture.
        const fs::path Png = Dir.Path() / "page";
        EXPECT_EQ(Run_Command("pdftoppm -q -r 96 -png -singlefile '" + Pdf.string() + "' '" +
                              Png.string() + "'"),
                  0);
        return QImage(QString::fromStdString(Png.string() + ".png"));
    }
};

// Pixels with a grey value under 245 count as ink. A blank picture gives an empty rectangle.
inline QRect Ink_Box(const QImage& Page) {
    QRect Box;
    for (int Y = 0; Y < Page.height(); ++Y)
        for (int X = 0; X < Page.width(); ++X)
            if (qGray(Page.pixel(X, Y)) < 245)
                Box |= QRect(X, Y, 1, 1);
    return Box;
}
