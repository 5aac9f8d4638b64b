// Help files no one would write on purpose: each opens within a second of processor time, never
// waits, costs at most 64 MB and shows what the line rules give.
#include "Flag_Meanings.h"
#include "Help_Text_File.h"
#include "Process_Memory.h"
#include "Ui_Test_Support.h"

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long Limit_Kb = 64 * 1024;
constexpr int Limit_Ms = 1000;       // of this thread's processor time
constexpr int Wait_Limit_Ms = 20000; // on the clock: a load that waits for nothing stays far below

// What a load costs: the processor time of the thread that loads, which a busy machine does not
// stretch, and the time on the clock, which only waiting (for a pipe, a device) makes long.
class Cost {
public:
    Cost() { Wall_.start(); }
    qint64 Ms() const { return (Thread_Ns() - Start_Ns_) / 1'000'000; }
    qint64 Wall_Ms() const { return Wall_.elapsed(); }

private:
    static qint64 Thread_Ns() {
        timespec T{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
        return qint64(T.tv_sec) * 1'000'000'000 + T.tv_nsec;
    }
    QElapsedTimer Wall_;
    qint64 Start_Ns_ = Thread_Ns();
};

struct Hostile_Help : ::testing::Test, App_Fixture {
    Hostile_Help() { Show(); }
    std::string Help_Path() const { return (Dir.Path() / "HelpStr_01.txt").string(); }
    QListWidget* Help_List() { return App.Help_Form.findChild<QListWidget*>("Help_Box1"); }
};

// Text, then a hole of zeros up to Size, then Tail: a huge file written in no time.
void Write_Sparse(const std::string& Path, const std::string& Head, long long Size,
                  const std::string& Tail) {
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(File, nullptr);
    std::fwrite(Head.data(), 1, Head.size(), File);
    ASSERT_EQ(ftruncate(fileno(File), Size), 0);
    std::fseek(File, 0, SEEK_END);
    std::fwrite(Tail.data(), 1, Tail.size(), File);
    std::fclose(File);
}

void Write_Repeated(const std::string& Path, const std::string& Head, const std::string& Piece,
                    long long Count) {
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    ASSERT_NE(File, nullptr);
    std::fwrite(Head.data(), 1, Head.size(), File);
    std::string Block;
    for (int I = 0; I < 4096; ++I)
        Block += Piece;
    for (long long Done = 0; Done < Count; Done += 4096)
        std::fwrite(Block.data(), 1, Piece.size() * std::min<long long>(4096, Count - Done), File);
    std::fclose(File);
}

struct Expectation {
    QString Caption_Start;
    int Count;
    QString First_Start; // what the first list entry begins with
    QString Last_Start;
};

TEST_F(Hostile_Help, HugeAndStrangeFilesOpenQuicklyAndShowTheirStart) {
    const QString Kept_Zeros(static_cast<int>(Help_Text_File::Kept_Line_Bytes), QChar(0));
    struct Case {
        const char* Name;
        std::function<void(const std::string&)> Make;
        Expectation Shown;
    } Cases[] = {
        {"one 1 GB line",
         [](const std::string& P) {
             Write_Sparse(P, "Log\r\nstart of a log ", 1'000'000'000, "\r\nafter it\r\n");
         },
         {"Log", 1, "start of a log ", "start of a log "}},
        {"200 MB log renamed by mistake",
         [](const std::string& P) { Write_Repeated(P, "2026-12-15 12:00:00 ", "x", 200'000'000); },
         {"2026-12-15 12:00:00 xxx", 1, "", ""}},
        {"10 million short lines",
         [](const std::string& P) {
             Write_Repeated(P, Numbered_Lines(111, "\n"), "ab\n", 10'000'000);
         },
         {"L1", 110, "L2", "L111"}},
        {"NUL bytes only",
         [](const std::string& P) { Write_Sparse(P, "", 300'000'000, ""); },
         {QString(16, QChar(0)), 1, "", ""}},
        {"NUL bytes in lines",
         [](const std::string& P) {
             Write_Sparse(P, std::string("T\0\n\0a\0", 6), 50'000'000, "\nz\n");
         },
         {QString("T") + QChar(0), 2, QString(QChar(0)) + "a" + QChar(0), "z"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        App.Help_Form.hide();
        C.Make(Help_Path());
        const Peak_Growth Memory;
        const Cost Load;
        Find<QAction>("Ostrel_Help")->trigger();
        QApplication::processEvents();
        App.Help_Form.repaint();
        const qint64 Ms = Load.Ms();
        EXPECT_LT(Load.Wall_Ms(), Wait_Limit_Ms);
        const long Kb = Memory.Kb();
        std::printf("%-32s %5lld ms, peak +%6ld kB\n", C.Name, static_cast<long long>(Ms), Kb);
        EXPECT_TRUE(App.Help_Form.isVisible());
        EXPECT_LT(Ms, Limit_Ms);
        if (!Under_Sanitizer) {
            EXPECT_LT(Kb, Limit_Kb);
        }
        const QString Caption = App.Help_Form.windowTitle();
        EXPECT_TRUE(Caption.startsWith(C.Shown.Caption_Start)) << Caption.left(40).toStdString();
        EXPECT_LE(Caption.size(), Kept_Zeros.size());
        const QStringList Shown = Items(*Help_List());
        ASSERT_EQ(Shown.size(), C.Shown.Count);
        EXPECT_TRUE(Shown.front().startsWith(C.Shown.First_Start));
        EXPECT_TRUE(Shown.back().startsWith(C.Shown.Last_Start));
        for (const QString& Line : Shown)
            EXPECT_LE(Line.size(), Kept_Zeros.size());
        std::remove(Help_Path().c_str());
    }
}

// The memory checks above would pass vacuously if the peak were not measured afresh.
TEST(Peak_Growth, SeesMemoryTouchedAfterItStarted) {
    if (Under_Sanitizer)
        GTEST_SKIP() << "memory figures are not measured under the sanitizers";
    const Peak_Growth Memory;
    {
        std::vector<char> Touched(32 << 20, 1);
        EXPECT_EQ(Touched.back(), 1);
    }
    EXPECT_GT(Memory.Kb(), 30 * 1024);
}

TEST_F(Hostile_Help, TheLongLineShowsToTheListsEdgeOnScreen) {
    Write_Repeated(Help_Path(), "T\n", "wide ", 100'000);
    Find<QAction>("Ostrel_Help")->trigger();
    const QListWidget& List = *Help_List();
    const QString Row = List.item(0)->text();
    EXPECT_EQ(Row.size(), static_cast<qsizetype>(Help_Text_File::Kept_Line_Bytes));
    EXPECT_TRUE(Row.startsWith("wide wide "));
    // More is kept than the widest list shows: the row still runs far past the edge.
    const QFontMetrics Metrics(List.font());
    EXPECT_GT(Metrics.horizontalAdvance(Row), 10 * List.viewport()->width());
}

TEST_F(Hostile_Help, AFileStillGrowingIsReadAsItWasWhenOpened) {
    const std::string Path = Help_Path();
    Write_Repeated(Path, "Growing\r\nfirst ", "grow ", 1'000'000);
    std::atomic<bool> Stop = false;
    std::thread Writer([&] {
        std::FILE* File = std::fopen(Path.c_str(), "ab");
        const std::string Block(1 << 20, 'g');
        while (!Stop && File != nullptr)
            std::fwrite(Block.data(), 1, Block.size(), File);
        if (File != nullptr)
            std::fclose(File);
    });
    const Peak_Growth Memory;
    const Cost Load;
    Find<QAction>("Ostrel_Help")->trigger();
    App.Help_Form.repaint();
    const qint64 Ms = Load.Ms();
    EXPECT_LT(Load.Wall_Ms(), Wait_Limit_Ms);
    const long Kb = Memory.Kb();
    Stop = true;
    Writer.join();
    std::printf("%-32s %5lld ms, peak +%6ld kB\n", "growing file", static_cast<long long>(Ms), Kb);
    EXPECT_LT(Ms, Limit_Ms);
    if (!Under_Sanitizer) {
        EXPECT_LT(Kb, Limit_Kb);
    }
    EXPECT_EQ(App.Help_Form.windowTitle(), "Growing");
    ASSERT_EQ(Help_List()->count(), 1);
    EXPECT_TRUE(Help_List()->item(0)->text().startsWith("first grow grow"));
}

// A pipe without a writer or an endless device would hang a reader that waits; both are
// refused at once with the error box, and the window keeps what it showed.
TEST_F(Hostile_Help, PipesAndDevicesInThePlaceOfTheFileGetTheErrorBox) {
    Dir.Write("HelpStr_01.txt", "Before\r\nkept\r\n");
    Find<QAction>("Ostrel_Help")->trigger();
    const std::string Path = Help_Path();
    const struct {
        const char* Name;
        std::function<void()> Make;
        const char* Kind;
    } Cases[] = {
        {"named pipe", [&] { ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0); }, "a named pipe"},
        {"endless device", [&] { ASSERT_EQ(symlink("/dev/zero", Path.c_str()), 0); }, "a device"},
        {"terminal", [&] { ASSERT_EQ(symlink("/dev/tty", Path.c_str()), 0); }, "a device"},
        {"folder", [&] { ASSERT_EQ(mkdir(Path.c_str(), 0700), 0); }, "a folder"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::filesystem::remove(Path);
        C.Make();
        QString Text;
        Modal_Watcher Watch([&](QWidget& Box) { Text = dynamic_cast<QMessageBox&>(Box).text(); });
        const Cost Load;
        Find<QAction>("Ostrel_Help")->trigger();
        EXPECT_LT(Load.Ms(), Limit_Ms);
        EXPECT_LT(Load.Wall_Ms(), Wait_Limit_Ms);
        ASSERT_TRUE(Watch.Seen());
        EXPECT_TRUE(Text.contains(QString::fromStdString("\"" + Path + "\"")))
            << Text.toStdString();
        EXPECT_TRUE(Text.contains(C.Kind)) << Text.toStdString();
        EXPECT_EQ(App.Help_Form.windowTitle(), "Before");
        EXPECT_EQ(Items(*Help_List()), QStringList{"kept"});
    }
}

// Each decode request reads the help file for the flags' meanings: the same files cost it no
// more than they cost the help window, never make it wait, and never show the error box.
TEST_F(Hostile_Help, DecodeRequestsReadHostileFilesWithinTheSameBounds) {
    const std::string Path = Help_Path();
    const std::string Kept_Cut = std::string(Flag_Meanings::Kept_Meaning_Bytes, 'x') + "\u2026";
    const struct {
        const char* Name;
        std::function<void()> Make;
        std::map<int, std::string> Meanings; // of the low word
    } Cases[] = {
        {"one 1 GB line",
         [&] {
             Write_Sparse(Path, "Log\r\nE002: before\r\nE001: start ", 1'000'000'000,
                          "\r\nE003: after\r\n");
         },
         // Its kept part is cut like any long meaning, the hole read as NUL bytes; what
         // follows it lies beyond what any help file is read to.
         {{2, "before"}, {1, "start " + std::string(1018, '\0') + "\u2026"}}},
        {"a 200 MB meaning",
         [&] { Write_Repeated(Path, "T\r\nE005: ", "x", 200'000'000); },
         {{5, Kept_Cut}}},
        {"10 million short lines",
         [&] {
             Write_Repeated(Path, "T\n" + Numbered_Lines(109, "\n") + "E006: last\nE007: no\n",
                            "E008: never\n", 10'000'000);
         },
         {{6, "last"}}},
        {"NUL bytes only", [&] { Write_Sparse(Path, "", 300'000'000, ""); }, {}},
        {"named pipe", [&] { ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0); }, {}},
        {"endless device", [&] { ASSERT_EQ(symlink("/dev/zero", Path.c_str()), 0); }, {}},
        {"terminal", [&] { ASSERT_EQ(symlink("/dev/tty", Path.c_str()), 0); }, {}},
        {"folder", [&] { ASSERT_EQ(mkdir(Path.c_str(), 0700), 0); }, {}},
    };
    QListWidget* Low = List("Error_Box_low");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::filesystem::remove(Path);
        C.Make();
        Type_Into(Edit("E_Code_low32"), "7");
        Edit("E_message")->clear();
        Modal_Watcher Watch([](QWidget&) {});
        const Peak_Growth Memory;
        const Cost Load;
        QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
        QApplication::processEvents();
        Form().repaint();
        const qint64 Ms = Load.Ms();
        EXPECT_LT(Load.Wall_Ms(), Wait_Limit_Ms);
        const long Kb = Memory.Kb();
        std::printf("decode, %-24s %5lld ms, peak +%6ld kB\n", C.Name, static_cast<long long>(Ms),
                    Kb);
        EXPECT_LT(Ms, Limit_Ms);
        if (!Under_Sanitizer) {
            EXPECT_LT(Kb, Limit_Kb);
        }
        EXPECT_FALSE(Watch.Seen()) << "a decode request shows no error box";
        EXPECT_EQ(Edit("E_message")->text(), " ");
        ASSERT_EQ(Low->count(), 32);
        for (int Row = 0; Row < 32; ++Row) {
            const auto Found = C.Meanings.find(Row + 1);
            const QString Expected =
                QString::fromStdString(Found == C.Meanings.end() ? "" : Found->second);
            EXPECT_EQ(Low->item(Row)->data(Qt::AccessibleDescriptionRole).toString(), Expected)
                << "E" << Row + 1;
        }
        std::filesystem::remove(Path);
    }
}

} // namespace
