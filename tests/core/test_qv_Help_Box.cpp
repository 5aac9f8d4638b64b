#include "Help_Text_File.h"
#include "Temp_Dir.h"
#include "Unreadable_File.h"
#include "qv_Help_Box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recording_Help_View : Help_View {
    std::string Caption = "Help";
    std::vector<std::string> List;
    std::vector<std::string>* Front_Log;
    explicit Recording_Help_View(std::vector<std::string>* Log) : Front_Log(Log) {}
    void Set_Caption(const std::string& C) override { Caption = C; }
    void Clear_List() override { List.clear(); }
    void Add_Line(const std::string& L) override { List.push_back(L); }
    void Bring_To_Front() override { Front_Log->push_back("help"); }
};

struct Recording_Caller : Front_Window {
    std::vector<std::string>* Front_Log;
    explicit Recording_Caller(std::vector<std::string>* Log) : Front_Log(Log) {}
    void Bring_To_Front() override { Front_Log->push_back("caller"); }
};

struct Help_Store_Test : ::testing::Test {
    Temp_Dir Dir;
    std::vector<std::string> Front_Log;
    Recording_Help_View View{&Front_Log};
    Recording_Caller Caller{&Front_Log};
    Help_Store Store;

    void Load(const std::string& Bytes) {
        Store.Show_Help_File(View, false, Caller, Dir.Write("HelpStr_01.txt", Bytes));
    }
};

TEST_F(Help_Store_Test, ThreeLineFile) {
    Load("Title\r\na\r\nb\r\n");
    EXPECT_EQ(View.Caption, "Title");
    EXPECT_EQ(View.List, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Store.Help_Last(), 2);
    EXPECT_EQ(Store.Help_Lines()[0], "Title");
    EXPECT_EQ(Store.Help_Lines()[2], "b");
    EXPECT_EQ(Front_Log, (std::vector<std::string>{"help", "caller"}));
}

TEST_F(Help_Store_Test, StayOnHelpLeavesTheCallerBehind) {
    Store.Show_Help_File(View, true, Caller, Dir.Write("h.txt", "T\nx\n"));
    EXPECT_EQ(Front_Log, (std::vector<std::string>{"help"}));
}

TEST_F(Help_Store_Test, KeepsAtMost110LinesAfterTheCaption) {
    Load(Numbered_Lines(200));
    EXPECT_EQ(View.Caption, "L1");
    ASSERT_EQ(View.List.size(), 110u);
    EXPECT_EQ(View.List.front(), "L2");
    EXPECT_EQ(View.List.back(), "L111");
    EXPECT_EQ(Store.Help_Last(), 110);
    EXPECT_EQ(Store.Help_Lines()[110], "L111");
}

TEST_F(Help_Store_Test, ShorterFileEmptiesTheRestOfTheStore) {
    Load(Numbered_Lines(100));
    EXPECT_EQ(Store.Help_Last(), 99);
    Load(Numbered_Lines(20));
    EXPECT_EQ(Store.Help_Last(), 19);
    EXPECT_EQ(Store.Help_Lines()[19], "L20");
    for (int I = 20; I <= 110; ++I)
        EXPECT_EQ(Store.Help_Lines()[static_cast<std::size_t>(I)], "") << I;
}

TEST_F(Help_Store_Test, EmptyFileGivesEmptyCaptionAndOneEmptyEntry) {
    Load("");
    EXPECT_EQ(View.Caption, "");
    EXPECT_EQ(View.List, (std::vector<std::string>{""}));
    EXPECT_EQ(Store.Help_Last(), 1);
}

TEST_F(Help_Store_Test, MissingFileIsReportedInTheListAndKeepsTheStore) {
    Load("Title\na\nb\n");
    const std::string Missing = (Dir.Path() / "HelpStr_01.txt.missing").string();
    Store.Show_Help_File(View, false, Caller, Missing);
    EXPECT_EQ(View.List, (std::vector<std::string>{Missing, "Help File not found!"}));
    EXPECT_EQ(View.Caption, "Title");
    EXPECT_EQ(Store.Help_Last(), 0);
    EXPECT_EQ(Store.Help_File_Name(), Missing);
    EXPECT_EQ(Store.Help_Lines()[2], "b");
    EXPECT_EQ(Front_Log.back(), "caller");
}

TEST_F(Help_Store_Test, ReadErrorRaisesBeforeTheWindowIsShown) {
    const Unreadable_File File(Dir.Path() / "HelpStr_01.txt");
    EXPECT_THROW(
        Store.Show_Help_File(View, false, Caller, (Dir.Path() / "HelpStr_01.txt").string()),
        Help_Read_Error);
    EXPECT_TRUE(Front_Log.empty());
    EXPECT_EQ(View.Caption, "Help");
}

TEST_F(Help_Store_Test, EveryLoadRereadsTheFile) {
    Load("One\nfirst\n");
    Load("Two\nsecond\n");
    EXPECT_EQ(View.Caption, "Two");
    EXPECT_EQ(View.List, (std::vector<std::string>{"second"}));
}

} // namespace
