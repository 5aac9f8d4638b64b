#include "Daily_Log.h"

#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
std::string Read(const std::filesystem::path& File) {
    std::ifstream Stream(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(Stream), {}};
}

std::vector<std::string> Names(const std::filesystem::path& Folder) {
    std::vector<std::string> Found;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        Found.push_back(Entry.path().filename().string());
    std::sort(Found.begin(), Found.end());
    return Found;
}
} // namespace

// A day's lines in its own file, each written through, in a folder made for them.
TEST(Daily_Log, WritesEachDayIntoItsOwnFile) {
    Temp_Dir Dir;
    const auto Folder = Dir.Path() / "Logs";
    std::string Today = "2026-12-31";
    Daily_Log Log(Folder, 30, [&] { return Today; });
    Log.Write("first");
    EXPECT_EQ(Log.File(), Folder / "watch-2026-12-31.log");
    EXPECT_EQ(Read(Folder / "watch-2026-12-31.log"), "first\r\n");
    Log.Write("second \xC3\xA4");
    Today = "2027-01-01";
    Log.Write("next day");
    EXPECT_EQ(Read(Folder / "watch-2026-12-31.log"), "first\r\nsecond \xC3\xA4\r\n");
    EXPECT_EQ(Read(Folder / "watch-2027-01-01.log"), "next day\r\n");

    // A service started again the same day adds to that day's file.
    Daily_Log Again(Folder, 30, [&] { return Today; });
    Again.Write("again");
    EXPECT_EQ(Read(Folder / "watch-2027-01-01.log"), "next day\r\nagain\r\n");
}

// Thirty days are kept, today's among them, across a month's and a year's end; files that
// are not its logs stay.
TEST(Daily_Log, KeepsTheDaysItIsToldToKeep) {
    Temp_Dir Dir;
    const auto Folder = Dir.Path();
    for (const char* Name :
         {"watch-2026-12-02.log", "watch-2026-12-03.log", "watch-2027-01-01.log",
          "watch-2025-06-30.log", "watch-2026-12-02.log.bak", "notes.txt", "history.sqlite"})
        Dir.Write(Name, "x");
    std::string Today = "2026-12-31";
    Daily_Log Log(Folder, 30, [&] { return Today; });
    Log.Write("line");
    EXPECT_EQ(Names(Folder),
              (std::vector<std::string>{"history.sqlite", "notes.txt", "watch-2026-12-02.log",
                                        "watch-2026-12-02.log.bak", "watch-2026-12-03.log",
                                        "watch-2026-12-31.log", "watch-2027-01-01.log"}));
    Today = "2027-01-01";
    Log.Write("line");
    EXPECT_EQ(Names(Folder),
              (std::vector<std::string>{"history.sqlite", "notes.txt", "watch-2026-12-02.log.bak",
                                        "watch-2026-12-03.log", "watch-2026-12-31.log",
                                        "watch-2027-01-01.log"}));
}
