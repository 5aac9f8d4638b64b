// Speed of what a user does in the windows: a decode request, a help load, a printed page.
#include "Application_Windows.h"
#include "Bench_Support.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Decode requests typed and started through the window, alternating two values.
void Time_Decode_Requests(benchmark::State& State) {
    No_Printer Printer;
    Application_Windows App(QStringLiteral("Alarm"), Printer);
    App.Decode_Error_Form.show();
    const auto [Low, High, Button] = Decode_Controls(App.Decode_Error_Form);
    const QString Values[] = {QStringLiteral("4294967295"), QStringLiteral("5")};
    std::size_t I = 0;
    for (auto _ : State) {
        Low->setText(Values[I % 2]);
        High->setText(Values[(I + 1) % 2]);
        Button->click();
        QApplication::processEvents(); // repaint both columns
        ++I;
    }
}

void Decode_Request(benchmark::State& State) { Time_Decode_Requests(State); }
BENCHMARK(Decode_Request)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The same with a full help file in the start folder (caption and 110 lines, every flag given
// a meaning), which each request reads for the flags' meanings.
void Decode_Request_Help_111(benchmark::State& State) {
    const auto Folder = std::filesystem::temp_directory_path() /
                        ("alarm_bench_meanings_" + std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    if (std::FILE* File = std::fopen((Folder / "HelpStr_01.txt").c_str(), "wb")) {
        std::fprintf(File, "Alarm Decoder - Help\r\n");
        for (int Line = 1; Line <= 110; ++Line)
            if (Line > 20 && Line <= 84)
                std::fprintf(File, "E%03d: meaning of this flag, as a site would write it\r\n",
                             Line - 20);
            else
                std::fprintf(File, "Help line %d\twith a tab and some ordinary words\r\n", Line);
        std::fclose(File);
    }
    const QString Previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(Folder.string()));
    Time_Decode_Requests(State);
    QDir::setCurrent(Previous);
    std::filesystem::remove_all(Folder);
}
BENCHMARK(Decode_Request_Help_111)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Loading a full help file (caption and 110 lines) into the help window.
void Help_Load(benchmark::State& State) {
    const std::string Name = "/tmp/alarm_bench_help_" + std::to_string(getpid()) + ".txt";
    if (std::FILE* File = std::fopen(Name.c_str(), "wb")) {
        for (int Line = 0; Line <= 110; ++Line)
            std::fprintf(File, "Help line %d\twith a tab and some ordinary words\r\n", Line);
        std::fclose(File);
    }
    No_Printer Printer;
    Application_Windows App(QStringLiteral("Alarm"), Printer);
    for (auto _ : State) {
        App.Help_Form.Show_Help_File(false, App.Decode_Error_Form, QString::fromStdString(Name));
        QApplication::processEvents();
    }
    std::remove(Name.c_str());
}
BENCHMARK(Help_Load)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Drawing one printed page image of 57 full rows.
void Page_Render(benchmark::State& State) {
    Help_Page_Layout Layout;
    Layout.Client = QSize(485, 1102);
    Layout.List = QRect(8, 8, 469, 986);
    Layout.List_Font = QFont(QStringLiteral("Arial"));
    Layout.List_Font.setPixelSize(15);
    Layout.Palette = QApplication::palette();
    QStringList Rows;
    for (int Row = 0; Row < 57; ++Row)
        Rows.append(
            QStringLiteral("Row %1 of a printed help page, long enough to fill the list").arg(Row));
    for (auto _ : State)
        benchmark::DoNotOptimize(Render_Help_Page(Layout, Rows));
}
BENCHMARK(Page_Render)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Drawing the same page for a 600-dpi printer, as one finished PDF document in memory: the
// form the printer's driver is handed.
void Page_Print_600dpi(benchmark::State& State) {
    Help_Page Page;
    Page.Layout.Client = QSize(485, 1102);
    Page.Layout.List = QRect(8, 8, 469, 986);
    Page.Layout.List_Font = QFont(QStringLiteral("Arial"));
    Page.Layout.List_Font.setPixelSize(15);
    Page.Layout.Palette = QApplication::palette();
    for (int Row = 0; Row < 57; ++Row)
        Page.Rows.append(
            QStringLiteral("Row %1 of a printed help page, long enough to fill the list").arg(Row));
    for (auto _ : State) {
        QBuffer Document;
        Document.open(QIODevice::WriteOnly);
        QPdfWriter Printer(&Document);
        Printer.setResolution(600);
        QPainter Painter(&Printer);
        Page.Draw(Painter, Printer.resolution());
        Painter.end();
        benchmark::DoNotOptimize(Document.size());
    }
}
BENCHMARK(Page_Print_600dpi)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
