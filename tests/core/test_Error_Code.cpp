#include "Error_Code.h"
#include "Temp_Dir.h"
#include "qv_Utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Records what the decoder shows, so that unchanged parts of the window can be checked.
struct Recording_View : Decode_View {
    std::string Low_Text = "0";
    std::string High_Text = "0";
    std::string Bits[2];
    std::vector<std::string> Lines[2];
    std::vector<std::string> Meanings[2];
    std::string Help_File;
    std::optional<std::string> Status;
    int Writes = 0;

    std::string Low_Input_Text() const override { return Low_Text; }
    std::string High_Input_Text() const override { return High_Text; }
    void Set_Bit_Text(int W, const std::string& B) override { Bits[W] = B, ++Writes; }
    void Replace_Flag_Lines(int W, std::span<const std::string> L) override {
        Lines[W].assign(L.begin(), L.end());
        ++Writes;
    }
    void Set_Flag_Meanings(int W, std::span<const std::string> M) override {
        Meanings[W].assign(M.begin(), M.end());
        ++Writes;
    }
    std::string Help_File_Name() const override { return Help_File; }
    void Set_Status_Text(const std::string& S) override { Status = S, ++Writes; }

    std::vector<int> Active_Flags() const {
        std::vector<int> Active;
        for (int W = 0; W < 2; ++W)
            for (std::size_t K = 0; K < Lines[W].size(); ++K)
                if (Lines[W][K].ends_with("active"))
                    Active.push_back(32 * W + static_cast<int>(K) + 1);
        return Active;
    }
};

std::vector<int> Range(int From, int To) {
    std::vector<int> R;
    for (int I = From; I <= To; ++I)
        R.push_back(I);
    return R;
}

TEST(Build_Flag_List, NumbersAndMarksBothWords) {
    struct Case {
        int Word;
        std::int64_t Value;
        std::vector<int> Active;
    };
    std::vector<int> Minus_1000 = {4, 5};
    for (int N : Range(11, 32))
        Minus_1000.push_back(N);
    const Case Cases[] = {
        {0, 0, {}},
        {0, 1, {1}},
        {0, 2147483648, {32}},
        {1, 4294967295, Range(33, 64)},
        {0, 4294967296, {}},
        {0, -1000, Minus_1000},
        {1, 5, {33, 35}},
    };
    for (const auto& C : Cases) {
        Error_Decoder Decoder;
        Decoder.Build_Flag_List(C.Word, C.Value);
        EXPECT_EQ(Decoder.Bit_Str(), Int64_To_Bin_Str(32, C.Value));
        std::vector<int> Active;
        for (int K = 1; K <= 32; ++K) {
            const int N = 32 * C.Word + K;
            char Head[32];
            std::snprintf(Head, sizeof Head, "E%03d:      ", N);
            const std::string& Line = Decoder.Flag_Lines()[static_cast<std::size_t>(K)];
            ASSERT_TRUE(Line == Head || Line == std::string(Head) + "active") << Line;
            if (Line.ends_with("active"))
                Active.push_back(N);
        }
        EXPECT_EQ(Active, C.Active) << "word " << C.Word << " value " << C.Value;
        EXPECT_EQ(Decoder.Flag_Lines()[0], "");
    }
}

TEST(Build_Flag_List, ExactLineTexts) {
    Error_Decoder Decoder;
    Decoder.Build_Flag_List(0, 2147484417); // bits 0, 8, 9 and 31
    const auto& L = Decoder.Flag_Lines();
    EXPECT_EQ(L[1], "E001:      active");
    EXPECT_EQ(L[2], "E002:      ");
    EXPECT_EQ(L[9], "E009:      active");
    EXPECT_EQ(L[10], "E010:      active");
    EXPECT_EQ(L[32], "E032:      active");
    Decoder.Build_Flag_List(1, 1);
    EXPECT_EQ(L[1], "E033:      active");
    EXPECT_EQ(L[32], "E064:      ");
    EXPECT_EQ(L[0], "");
}

TEST(Get_Error_List, ShowsBothWordsAndBlankStatus) {
    Error_Decoder Decoder;
    Recording_View View;
    View.Low_Text = "5";
    Decoder.Get_Error_List(View);
    EXPECT_EQ(View.Bits[0], "00000000000000000000000000000101");
    EXPECT_EQ(View.Bits[1], std::string(32, '0'));
    ASSERT_EQ(View.Lines[0].size(), 32u);
    ASSERT_EQ(View.Lines[1].size(), 32u);
    EXPECT_EQ(View.Lines[0].front(), "E001:      active");
    EXPECT_EQ(View.Lines[0][1], "E002:      ");
    EXPECT_EQ(View.Lines[1].front(), "E033:      ");
    EXPECT_EQ(View.Lines[1].back(), "E064:      ");
    EXPECT_EQ(View.Active_Flags(), (std::vector<int>{1, 3}));
    EXPECT_EQ(View.Status, " ");

    View.Low_Text = "4294967295";
    View.High_Text = "1";
    Decoder.Get_Error_List(View);
    std::vector<int> Expected = Range(1, 33);
    EXPECT_EQ(View.Active_Flags(), Expected);
}

TEST(Get_Error_List, EmptyFieldsDecodeTheKeptValues) {
    Error_Decoder Decoder;
    Recording_View View;
    View.Low_Text = View.High_Text = "";
    Decoder.Get_Error_List(View);
    EXPECT_EQ(View.Bits[0], std::string(32, '0'));
    EXPECT_EQ(View.Status, " ");

    View.Low_Text = "12a";
    View.High_Text = "3";
    Decoder.Get_Error_List(View);
    EXPECT_EQ(View.Status, "Invalid Input!");
    EXPECT_EQ(View.Bits[0], std::string(32, '0')) << "window must stay as it was";
    EXPECT_TRUE(View.Active_Flags().empty());
    EXPECT_EQ(Decoder.Alarm_Low(), -1000);
    EXPECT_EQ(Decoder.Alarm_High(), 3);

    View.Low_Text = "";
    Decoder.Get_Error_List(View);
    EXPECT_EQ(View.Status, " ");
    EXPECT_EQ(View.Bits[0], "11111111111111111111110000011000");
    std::vector<int> Expected = {4, 5};
    for (int N : Range(11, 34))
        Expected.push_back(N);
    EXPECT_EQ(View.Active_Flags(), Expected);
}

TEST(Get_Error_List, InvalidHighFieldStillConvertsLow) {
    Error_Decoder Decoder;
    Recording_View View;
    View.Low_Text = "7";
    View.High_Text = " 1";
    Decoder.Get_Error_List(View);
    EXPECT_EQ(View.Status, "Invalid Input!");
    EXPECT_EQ(View.Writes, 1);
    EXPECT_EQ(Decoder.Alarm_Low(), 7);
    EXPECT_EQ(Decoder.Alarm_High(), -1000);
}

TEST(Get_Error_List, TooLargeNumberStopsTheRequestUntouched) {
    Error_Decoder Decoder;
    Recording_View View;
    View.Low_Text = "6";
    View.High_Text = "2";
    Decoder.Get_Error_List(View);
    const Recording_View Before = View;

    // Low fails: the high field is not looked at, both values stay.
    View.Low_Text = "99999999999999999999";
    View.High_Text = "9";
    EXPECT_THROW(Decoder.Get_Error_List(View), Conversion_Error);
    EXPECT_EQ(Decoder.Alarm_Low(), 6);
    EXPECT_EQ(Decoder.Alarm_High(), 2);

    // High fails: the low field was converted first and keeps its new value.
    View.Low_Text = "8";
    View.High_Text = "9223372036854775808";
    EXPECT_THROW(Decoder.Get_Error_List(View), Conversion_Error);
    EXPECT_EQ(Decoder.Alarm_Low(), 8);
    EXPECT_EQ(Decoder.Alarm_High(), 2);

    EXPECT_EQ(View.Writes, Before.Writes);
    EXPECT_EQ(View.Status, Before.Status);
    EXPECT_EQ(View.Bits[0], Before.Bits[0]);
    EXPECT_EQ(View.Lines[1], Before.Lines[1]);
}

// Each request reads the help file as it is then; the copied text and the meanings shown
// belong to the same request.
TEST(Get_Error_List, MeaningsFollowTheHelpFileAtEachRequest) {
    Temp_Dir Dir;
    Error_Decoder Decoder;
    Recording_View View;
    View.Help_File = (Dir.Path() / "HelpStr_01.txt").string();
    View.Low_Text = "5";
    View.High_Text = "1";
    Decoder.Get_Error_List(View);
    EXPECT_EQ(View.Meanings[0], std::vector<std::string>(32)) << "no file, no meanings";
    EXPECT_EQ(Decoder.Active_Flags_Text(0), "E001:      active\nE003:      active");

    Dir.Write("HelpStr_01.txt", "Help\r\nE003: Door open\r\nE002: Lid\r\nE033: Fan\r\n");
    EXPECT_EQ(Decoder.Active_Flags_Text(0), "E001:      active\nE003:      active")
        << "read only at a request";
    Decoder.Get_Error_List(View);
    ASSERT_EQ(View.Meanings[0].size(), 32u);
    EXPECT_EQ(View.Meanings[0][2], "Door open");
    EXPECT_EQ(View.Meanings[0][1], "Lid") << "inactive flags have theirs too";
    EXPECT_EQ(View.Meanings[0][0], "");
    EXPECT_EQ(View.Meanings[1][0], "Fan");
    EXPECT_EQ(Decoder.Active_Flags_Text(0), "E001:      active\nE003:      active\tDoor open");
    EXPECT_EQ(Decoder.Active_Flags_Text(1), "E033:      active\tFan");

    // A refused request keeps what the lists show, and so does the copy.
    Dir.Write("HelpStr_01.txt", "Help\r\nE003: Changed\r\n");
    View.Low_Text = "x";
    Decoder.Get_Error_List(View);
    EXPECT_EQ(Decoder.Active_Flags_Text(0), "E001:      active\nE003:      active\tDoor open");
    View.Low_Text = "0";
    View.High_Text = "0";
    Decoder.Get_Error_List(View);
    EXPECT_EQ(View.Meanings[0][2], "Changed");
    EXPECT_EQ(Decoder.Active_Flags_Text(0), "");
    EXPECT_EQ(Decoder.Active_Flags_Text(1), "");
}

} // namespace
