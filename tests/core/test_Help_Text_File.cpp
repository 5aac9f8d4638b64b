#include "Help_Text_File.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Reads the caption and the lines after it as the loader does: one line at least, then on
// while the text has not ended.
std::vector<std::string> Read_As_Loader(const std::string& Bytes) {
    Temp_Dir Dir;
    Help_Text_File File;
    EXPECT_TRUE(File.Open(Dir.Write("f.txt", Bytes)));
    std::vector<std::string> Lines{File.Read_Line()};
    do
        Lines.push_back(File.Read_Line());
    while (!File.At_End() && Lines.size() < 111);
    return Lines;
}

using Lines = std::vector<std::string>;

TEST(Help_Text_File, LineRules) {
    const char Z = '\x1a';
    struct Case {
        const char* Name;
        std::string Bytes;
        Lines Expected;
    } Cases[] = {
        {"lf", "T\na\nb", {"T", "a", "b"}},
        {"crlf", "T\r\na\r\nb\r\n", {"T", "a", "b"}},
        {"lone cr dropped", "T\nA\rB\r\nC", {"T", "AB", "C"}},
        {"cr at end dropped", "T\nA\r", {"T", "A"}},
        {"cr cr lf", "T\nA\r\r\nB", {"T", "A", "B"}},
        {"two trailing breaks", "T\na\n\n", {"T", "a", ""}},
        {"empty file", "", {"", ""}},
        {"one line", "Title", {"Title", ""}},
        {"one line with break", "Title\n", {"Title", ""}},
        {"ctrl-z mid line skips rest",
         std::string("T\nab") + Z + "cd\nnext\n",
         {"T", "ab", "next"}},
        {"ctrl-z starts caption", std::string(1, Z) + "cap\nl2\nl3\n", {"", "l2", "l3"}},
        {"ctrl-z starts line 2", std::string("T\n") + Z + "x\nl3\n", {"T", "", "l3"}},
        {"ctrl-z starts line 3 ends text", std::string("T\na\n") + Z + "b\nc\n", {"T", "a"}},
        {"ctrl-z ends last line", std::string("T\na\nb") + Z, {"T", "a", "b"}},
        {"high bytes kept", "\xe4\xf6\xfc\n\xc3\xa4\t|\x01\n", {"\xe4\xf6\xfc", "\xc3\xa4\t|\x01"}},
        {"nul bytes kept", std::string("T\na\0b\n", 6), {"T", std::string("a\0b", 3)}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Read_As_Loader(C.Bytes), C.Expected) << C.Name;
}

TEST(Help_Text_File, VeryLongLineAndReadingPastTheEnd) {
    const std::string Long(300000, 'x');
    Temp_Dir Dir;
    Help_Text_File File;
    ASSERT_TRUE(File.Open(Dir.Write("long.txt", "T\n" + Long + "\r\nafter")));
    EXPECT_EQ(File.Read_Line(), "T");
    EXPECT_TRUE(File.Read_Line() == Long.substr(0, Help_Text_File::Kept_Line_Bytes));
    EXPECT_EQ(File.Read_Line(), "after");
    EXPECT_TRUE(File.At_End());
    EXPECT_EQ(File.Read_Line(), "");
}

TEST(Help_Text_File, LongLinesAreKeptAsFarAsTheyCanShowAndReadToTheirEnd) {
    const std::size_t Kept = Help_Text_File::Kept_Line_Bytes;
    const std::string X(Kept - 1, 'x');
    const std::string Tail(3 * Kept, 'y');
    const char Z = '\x1a';
    struct Case {
        const char* Name;
        std::string Line; // the long line, second in the file
        std::string Kept;
        bool Utf8;
    } Cases[] = {
        {"ascii cut", X + "ab" + Tail, X + "a", true},
        {"exactly kept", X + "a", X + "a", true},
        {"character across the cut is dropped whole", X + "\xc3\xa4" + Tail, X, true},
        {"bad byte in the dropped part decides the encoding", X + "a" + Tail + "\xff", X + "a",
         false},
        {"bad byte after a ctrl-z does not", X + "a" + Tail + Z + "\xff", X + "a", true},
        {"lone cr inside a character is dropped", X + "a" + Tail + "\xc3\r\xa4", X + "a", true},
        {"cr at the cut", X + "a\r" + Tail, X + "a", true},
        {"cr lf in the dropped part ends the line", X + "a" + Tail + "\r", X + "a", true},
    };
    for (const auto& C : Cases) {
        Temp_Dir Dir;
        Help_Text_File File;
        ASSERT_TRUE(File.Open(Dir.Write("f.txt", "T\n" + C.Line + "\nnext\n" + Z + "gone")));
        EXPECT_EQ(File.Read_Line(), "T");
        const std::string Line = File.Read_Line();
        // Compared without printing: the lines are long.
        EXPECT_TRUE(Line == C.Kept) << C.Name << ": " << Line.size() << " bytes kept";
        EXPECT_EQ(File.Line_Is_Utf8(), C.Utf8) << C.Name;
        EXPECT_EQ(File.Read_Line(), "next") << C.Name;
        EXPECT_TRUE(File.At_End()) << C.Name;
    }
}

TEST(Help_Text_File, AFileGrowingWhileReadIsReadAsItWasWhenOpened) {
    Temp_Dir Dir;
    const std::string Name = Dir.Write("f.txt", "T\nfirst");
    Help_Text_File File;
    ASSERT_TRUE(File.Open(Name));
    std::ofstream(Name, std::ios::binary | std::ios::app) << " more\nsecond\n";
    EXPECT_EQ(File.Read_Line(), "T");
    EXPECT_EQ(File.Read_Line(), "first");
    EXPECT_TRUE(File.At_End());
}

TEST(Help_Text_File, ReadingStopsAtTheReadLimit) {
    Temp_Dir Dir;
    const std::string Name = Dir.Write("f.txt", "T\nfirst\n");
    const auto Limit = static_cast<std::uintmax_t>(Help_Text_File::Read_Limit);
    std::filesystem::resize_file(Name, Limit - 5); // a hole of zeros: no line breaks
    std::ofstream(Name, std::ios::binary | std::ios::app) << "\nlast\nafter\n";
    Help_Text_File File;
    ASSERT_TRUE(File.Open(Name));
    EXPECT_EQ(File.Read_Line(), "T");
    EXPECT_EQ(File.Read_Line(), "first");
    EXPECT_EQ(File.Read_Line().size(), Help_Text_File::Kept_Line_Bytes); // the zeros
    EXPECT_EQ(File.Read_Line(), "last"); // its line break lies past the limit
    EXPECT_TRUE(File.At_End());
    EXPECT_EQ(File.Read_Line(), "");
}

TEST(Help_Text_File, OpenFailureIsAResult) {
    Temp_Dir Dir;
    Help_Text_File File;
    EXPECT_FALSE(File.Open((Dir.Path() / "missing.txt").string()));
    EXPECT_FALSE(File.Open((Dir.Path() / "missing" / "f.txt").string()));
}

} // namespace
