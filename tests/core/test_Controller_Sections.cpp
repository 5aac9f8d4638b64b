#include "Controller_Sections.h"

#include "Temp_Dir.h"

#include <gtest/gtest.h>

#include <string>

// A site's file names a controller once a controller section is uncommented, keys or not:
// a section still being filled in is the site's, and its faults are told, not hidden.
TEST(Controller_Sections, NamesAControllerOnlyWhereASectionIsUncommented) {
    const struct {
        const char* Text;
        bool Named;
    } Cases[] = {
        {"", false},
        {"; the sample\n;[Controller]\n;Host=192.168.0.10\n;Alarm_Register=100\n", false},
        {"#[Controller]\n# [Controller.press_1]\n", false},
        {"[MQTT]\nHost=broker\n", false},
        {"[Controllers]\n[Controller.]x\n[ControllerX]\n", false},
        {"Host=192.168.0.10\n", false},
        {"[Controller]\n", true},
        {"[Controller]", true},
        {"; sample\n  [Controller]  \r\nHost=10.0.0.1\r\n", true},
        {"\xEF\xBB\xBF[Controller]\r\n", true},
        {"[MQTT]\nHost=b\n[Controller.press_1]\nHost=10.0.0.1\n", true},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Names_A_Controller(Case.Text), Case.Named) << Case.Text;
}

TEST(Controller_Sections, ReadsTheFileOrSaysItCannot) {
    Temp_Dir Dir;
    EXPECT_EQ(File_Names_A_Controller(Dir.Write("Sample.ini", ";[Controller]\n;Host=h\n")), false);
    EXPECT_EQ(File_Names_A_Controller(Dir.Write("Site.ini", "[Controller]\nHost=h\n")), true);
    EXPECT_EQ(File_Names_A_Controller((Dir.Path() / "Missing.ini").string()), std::nullopt);
    EXPECT_EQ(File_Names_A_Controller(Dir.Path().string()), std::nullopt);
}
