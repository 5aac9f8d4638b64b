// The edge node's file beside the history: bdSeq across runs, 255 followed by 0, the time
// since which changes were held, and a file of that name that is not this one left alone.
#include "Node_State_File.h"
#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {
std::string Read(const std::string& Path) {
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}
} // namespace

TEST(Node_State_File, Kept_Across_Runs_And_Wrapping) {
    Temp_Dir Dir;
    const std::string Path = (Dir.Path() / "history.sqlite.sparkplug-node").string();
    std::vector<std::string> Said;
    const auto Say = [&](const std::string& Line) { Said.push_back(Line); };
    {
        Node_State_File State(QString::fromStdString(Path), Say);
        // With no file yet, counting starts at 0.
        EXPECT_EQ(State.Next_Bd_Seq(), 0U);
        State.Set_Held_Since(1234); // held before the first connection ever
        // The number in the file is the last one used. None has been used yet, so 255 is written,
        // whose successor is 0.
        EXPECT_EQ(Read(Path), "alarm-decoder sparkplug edge node\n255\nheld-since 1234\n");
        // Marks 0 as used: the file then holds 0, from which the next block gets 1.
        State.Bd_Seq_Used();
        EXPECT_EQ(State.Next_Bd_Seq(), 1U);
    }
    {
        // A new object on the same path plays the next run; it knows only what the file says.
        Node_State_File State(QString::fromStdString(Path), Say);
        EXPECT_EQ(State.Next_Bd_Seq(), 1U);
        EXPECT_EQ(State.Held_Since(), 1234);
        // Clearing the time drops its line and leaves the number as it was.
        State.Set_Held_Since(std::nullopt);
        EXPECT_EQ(Read(Path), "alarm-decoder sparkplug edge node\n0\n");
    }
    // The last number before the wrap: 254 used gives 255 next, and once that is used, 0.
    Dir.Write("history.sqlite.sparkplug-node", "alarm-decoder sparkplug edge node\n254\n");
    Node_State_File State(QString::fromStdString(Path), Say);
    EXPECT_EQ(State.Next_Bd_Seq(), 255U);
    State.Bd_Seq_Used();
    EXPECT_EQ(State.Next_Bd_Seq(), 0U);
    EXPECT_TRUE(Said.empty());
}

TEST(Node_State_File, A_File_Not_Ours_Is_Left_As_It_Is) {
    // Each text breaks the form in its own way: a wrong first line, a number past 255, a word for
    // the number, an unknown third line, and a valid start followed by 300 more line ends.
    const std::vector<std::string> Others{
        "notes of the site\n",
        "alarm-decoder sparkplug edge node\n256\n",
        "alarm-decoder sparkplug edge node\nseven\n",
        "alarm-decoder sparkplug edge node\n3\nsomething else\n",
        "alarm-decoder sparkplug edge node\n3\n" + std::string(300, '\n'),
    };
    for (const std::string& Text : Others) {
        Temp_Dir Dir;
        const std::string Path = Dir.Write("state", Text);
        std::vector<std::string> Said;
        Node_State_File State(QString::fromStdString(Path),
                              [&](const std::string& Line) { Said.push_back(Line); });
        EXPECT_EQ(State.Next_Bd_Seq(), 0U) << Text;
        State.Bd_Seq_Used();
        State.Set_Held_Since(5);
        // Counting goes on in memory although nothing is written, so one run still gets
        // consecutive numbers.
        EXPECT_EQ(State.Next_Bd_Seq(), 1U);
        EXPECT_EQ(Read(Path), Text);
        // Both the used number and the held time would have changed the file, yet the refusal is
        // told once per object.
        ASSERT_EQ(Said.size(), 1U) << Text;
        EXPECT_NE(Said[0].find("is left as it is"), std::string::npos);
    }
}
