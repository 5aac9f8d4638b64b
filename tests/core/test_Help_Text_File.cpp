#include "Help_Text_File.h"
#include "Temp_Dir.h"
#include "Unreadable_File.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(File.Read_Line(), Long);
    EXPECT_EQ(File.Read_Line(), "after");
    EXPECT_TRUE(File.At_End());
    EXPECT_EQ(File.Read_Line(), "");
}

TEST(Help_Text_File, OpenFailureIsAResultAndReadFailureRaises) {
    Temp_Dir Dir;
    Help_Text_File File;
    EXPECT_FALSE(File.Open((Dir.Path() / "missing.txt").string()));
    const std::string Unreadable = (Dir.Path() / "unreadable.txt").string();
    const Unreadable_File Holder(Unreadable);
    ASSERT_TRUE(File.Open(Unreadable));
    try {
        File.Read_Line();
        FAIL() << "reading an unreadable file did not fail";
    } catch (const Help_Read_Error& Error) {
        const std::string Message = Error.what();
        EXPECT_NE(Message.find(Unreadable), std::string::npos) << Message;
        EXPECT_NE(Message.find(Unreadable_File::Reason()), std::string::npos) << Message;
    }
}

} // namespace
