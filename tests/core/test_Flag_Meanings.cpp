#include "Flag_Meanings.h"
#include "Temp_Dir.h"
#include "qv_Help_Box.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

// Flag -> meaning and the index of the help text line that gave it.
using Found = std::map<int, std::pair<std::string, int>>;

Found Read(const Flag_Meanings& Meanings) {
    Found Result;
    for (int Flag = 0; Flag <= Flag_Meanings::Flag_Count + 1; ++Flag)
        if (Meanings.Help_Index(Flag) != 0 || !Meanings.Meaning(Flag).empty())
            Result[Flag] = {Meanings.Meaning(Flag), Meanings.Help_Index(Flag)};
    return Result;
}

Found Read_File(const std::string& Bytes) {
    Temp_Dir Dir;
    Flag_Meanings Meanings;
    Meanings.Read_Help_File(Dir.Write("HelpStr_01.txt", Bytes));
    return Read(Meanings);
}

TEST(Flag_Meanings, HelpLinesAndTheMeaningsTheyGive) {
    const std::string Long(5000, 'x');
    std::string Umlauts;
    for (int I = 0; I < 1000; ++I)
        Umlauts += "\xc3\xa4";
    struct Case {
        const char* Name;
        std::string Bytes; // after the caption line
        Found Expected;
    } Cases[] = {
        {"colon", "E001: Mains lost\r\n", {{1, {"Mains lost", 1}}}},
        {"blank", "E002 Door open", {{2, {"Door open", 1}}}},
        {"tab", "E003\tFan stopped\r\n", {{3, {"Fan stopped", 1}}}},
        {"dash", "E004-Fuse", {{4, {"Fuse", 1}}}},
        {"equals", "E005=Low oil\r\n", {{5, {"Low oil", 1}}}},
        {"separators together", "E006 :-=\t Pump\r\n", {{6, {"Pump", 1}}}},
        {"blanks and tabs before", " \t E007: Valve  \t \r\n", {{7, {"Valve", 1}}}},
        {"lower case", "e017 = Overheat\r\n", {{17, {"Overheat", 1}}}},
        {"separators inside kept", "E008: A - B: C = D\r\n", {{8, {"A - B: C = D", 1}}}},
        {"a minus before a digit is kept",
         "E009: -12 V low\r\nE010 - 5 V\r\n",
         {{9, {"-12 V low", 1}}, {10, {"5 V", 2}}}},
        {"first and last flag",
         "E064: last\r\nE001: first\r\nE032 a\r\nE033 b\r\n",
         {{64, {"last", 1}}, {1, {"first", 2}}, {32, {"a", 3}}, {33, {"b", 4}}}},
        {"first line wins", "E011: first\r\nE011: second\r\n", {{11, {"first", 1}}}},
        {"a line without meaning does not win",
         "E012:\r\nE012 :  \r\nE012: real\r\n",
         {{12, {"real", 3}}}},
        {"no separator", "E013x text\r\nE013\r\nE013.text\r\n", {}},
        {"not a flag", "E0100 text\r\nE065 text\r\nE000 text\r\nE64 text\r\nE1 text\r\n", {}},
        {"not a flag's name",
         "F001: text\r\nEE001: text\r\n\xc2\xa0"
         "E001: text\r\n",
         {}},
        {"mentions give nothing", "see E005 for more\r\nFlag E005: pump\r\n- E005: x\r\n", {}},
        {"counted among empty lines", "\r\nintro\r\n\r\nE020: late\r\n", {{20, {"late", 4}}}},
        {"Windows-1252",
         "E021: \xdc"
         "berhitzung \x96 K\xfchler\r\n",
         {{21,
           {"\xc3\x9c"
            "berhitzung \xe2\x80\x93 K\xc3\xbc"
            "hler",
            1}}}},
        {"UTF-8",
         "E022: \xc3\x9c"
         "berdruck\r\n",
         {{22,
           {"\xc3\x9c"
            "berdruck",
            1}}}},
        {"a long meaning is cut",
         "E023: " + Long + "\r\n",
         {{23, {std::string(1024, 'x') + "\xe2\x80\xa6", 1}}}},
        {"cut between characters",
         "E024: " + Umlauts + "\r\n",
         {{24, {Umlauts.substr(0, 1024) + "\xe2\x80\xa6", 1}}}},
        {"Ctrl-Z ends the text",
         "a\r\n\x1a"
         "E025: hidden\r\n",
         {}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Read_File("E030: the caption line\r\n" + C.Bytes), C.Expected) << C.Name;
}

TEST(Flag_Meanings, OnlyTheLinesTheHelpWindowListsCount) {
    // Line 111 is the help store's last; line 112 is never read.
    const std::string Head = Numbered_Lines(110);
    EXPECT_EQ(Read_File(Head + "E040: the last line\r\nE041: beyond\r\n"),
              (Found{{40, {"the last line", 110}}}));
    // An empty file and a missing one give nothing, a folder nothing and no exception.
    EXPECT_EQ(Read_File(""), Found{});
    Temp_Dir Dir;
    Flag_Meanings Meanings;
    Meanings.Read_Help_File((Dir.Path() / "missing.txt").string());
    EXPECT_EQ(Read(Meanings), Found{});
    Meanings.Read_Help_File(Dir.Write("h.txt", "T\r\nE001: kept until the next read\r\n"));
    ASSERT_EQ(Meanings.Help_Index(1), 1);
    EXPECT_NO_THROW(Meanings.Read_Help_File(Dir.Path().string()));
    EXPECT_EQ(Read(Meanings), Found{}) << "nothing of an earlier file stays";
}

// The help window finds the line to select in the lines it just loaded.
TEST(Flag_Meanings, HelpStoreFindsTheLineOfAFlag) {
    struct Null_View : Help_View {
        void Set_Caption(const std::string&) override {}
        void Clear_List() override {}
        void Add_Line(const std::string&) override {}
        void Bring_To_Front() override {}
    } View;
    Temp_Dir Dir;
    Help_Store Store;
    const std::string File =
        Dir.Write("HelpStr_01.txt", "E001: caption\r\nintro\r\nE005: Pump\r\n"
                                    "see E006\r\nE006 = Fan\r\nE005: again\r\n");
    Store.Show_Help_File(View, false, View, File);
    EXPECT_EQ(Store.Meaning_Index(5), 2);
    EXPECT_EQ(Store.Meaning_Index(6), 4);
    EXPECT_EQ(Store.Meaning_Index(1), 0);
    EXPECT_EQ(Store.Meaning_Index(7), 0);
    // After a failed load no line shows, so none is found.
    Store.Show_Help_File(View, false, View, (Dir.Path() / "gone.txt").string());
    EXPECT_EQ(Store.Meaning_Index(5), 0);
}

// The sample explains the rule on three flags, plainly as examples, and its other lines
// must give no flag a meaning by accident.
TEST(Flag_Meanings, TheSampleHelpFileGivesOnlyItsExamples) {
    Flag_Meanings Meanings;
    Meanings.Read_Help_File(ALARM_SAMPLE_HELP_FILE);
    const Found Sample = Read(Meanings);
    ASSERT_EQ(Sample.size(), 3u);
    for (const int Flag : {1, 3, 33}) {
        ASSERT_EQ(Sample.count(Flag), 1u) << Flag;
        EXPECT_TRUE(Sample.at(Flag).first.starts_with("Example - ")) << Sample.at(Flag).first;
    }
}

} // namespace
