#include "Alarm_Flags.h"
#include "Error_Code.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Flag_Name, NamesEachFlagAndIsReadBackExactly) {
    for (int Flag = 1; Flag <= Flag_Count; ++Flag)
        EXPECT_EQ(Flag_From_Name(Flag_Name(Flag)), Flag) << Flag;
    EXPECT_EQ(Flag_Name(1), "E001");
    EXPECT_EQ(Flag_Name(33), "E033");
    EXPECT_EQ(Flag_Name(64), "E064");
    for (const int Outside : {0, 65, -1, 100, 1000})
        EXPECT_EQ(Flag_Name(Outside), "") << Outside;
    // Only the names the program writes: no other spelling of a number, no flag beyond 64.
    for (const char* Other : {"", "E", "E1", "E01", "E0001", "E000", "E065", "E099", "e001", "E+01",
                              "E 01", "E-01", "E00x", " E001", "E001 ", "F001"})
        EXPECT_EQ(Flag_From_Name(Other), std::nullopt) << '"' << Other << '"';
}

TEST(Active_Flags, FromTheNumbersOfBothWords) {
    const struct {
        Alarm_Words Words;
        std::vector<int> Active;
    } Cases[] = {
        {{0, 0}, {}},
        {{1, 0}, {1}},
        {{0, 1}, {33}},
        {{0x80000000u, 0x80000000u}, {32, 64}},
        {{5, 3}, {1, 3, 33, 34}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Active_Flags(Flag_Bits(C.Words)), C.Active)
            << C.Words.Alarm << ' ' << C.Words.Alarm_E;
    std::vector<int> All;
    for (int Flag = 1; Flag <= Flag_Count; ++Flag)
        All.push_back(Flag);
    EXPECT_EQ(Active_Flags(Flag_Bits({0xFFFFFFFFu, 0xFFFFFFFFu})), All);
}

TEST(Word_Flag_Active, TheLowBitsOfAWordAsTyped) {
    // A typed word beyond 32 bits shows its low 32 bits, as its bit text does.
    EXPECT_TRUE(Word_Flag_Active(4294967296 + 4, 2));
    EXPECT_FALSE(Word_Flag_Active(4294967296, 0));
    EXPECT_TRUE(Word_Flag_Active(2147483648, 31));
    EXPECT_FALSE(Word_Flag_Active(2147483648, 32));
    EXPECT_FALSE(Word_Flag_Active(1, -1));
    // -1000 as the two's complement the bit text shows: 0b...110000011000.
    EXPECT_TRUE(Word_Flag_Active(-1000, 3));
    EXPECT_FALSE(Word_Flag_Active(-1000, 2));
    EXPECT_TRUE(Word_Flag_Active(-1000, 31));
}

namespace {
struct Shown : Decode_View {
    std::string Low, High, Status;
    std::string Bits[2];
    std::vector<std::string> Lines[2];
    std::string Low_Input_Text() const override { return Low; }
    std::string High_Input_Text() const override { return High; }
    std::string Help_File_Name() const override { return "/nonexistent/HelpStr_01.txt"; }
    void Set_Bit_Text(int W, const std::string& B) override { Bits[W] = B; }
    void Replace_Flag_Lines(int W, std::span<const std::string> L) override {
        Lines[W].assign(L.begin(), L.end());
    }
    void Set_Flag_Meanings(int, std::span<const std::string>) override {}
    void Set_Status_Text(const std::string& S) override { Status = S; }
};
} // namespace

TEST(Show_Words, ShowsWhatTheSameNumbersTypedShowWithoutReadingTheFields) {
    for (const Alarm_Words Words :
         {Alarm_Words{0, 0}, Alarm_Words{5, 0x80000000u}, Alarm_Words{0xFFFFFFFFu, 1}}) {
        Shown Typed, Read;
        Typed.Low = std::to_string(Words.Alarm);
        Typed.High = std::to_string(Words.Alarm_E);
        Error_Decoder By_Text, By_Number;
        By_Text.Get_Error_List(Typed);
        // The fields hold what cannot be decoded: they are not what is shown.
        Read.Low = Read.High = "not a number";
        By_Number.Show_Words(Read, Words);
        for (int W = 0; W < 2; ++W) {
            EXPECT_EQ(Read.Bits[W], Typed.Bits[W]);
            EXPECT_EQ(Read.Lines[W], Typed.Lines[W]);
            EXPECT_EQ(By_Number.Active_Flags_Text(W), By_Text.Active_Flags_Text(W));
        }
        EXPECT_EQ(Read.Status, " ");
        EXPECT_EQ(By_Number.Alarm_Low(), Words.Alarm);
        EXPECT_EQ(By_Number.Alarm_High(), Words.Alarm_E);
    }
}
