/*
 * Checks Preferred_Platform against a table of display combinations, where a null result leaves
 * the platform to Qt.
 */
#include "Window_System.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Platform_Case {
    bool User_Named_One, Has_X_Display, Has_Wayland_Display;
    const char* Expected;
};

// Fixed window places hold on X11, also through XWayland; Wayland would lose them.
TEST(Window_System, PicksX11OnlyWhereBothDisplaysAreThereAndTheUserChoseNone) {
    const Platform_Case Cases[] = {
        {false, true, true, "xcb"},     {true, true, true, nullptr},
        {false, true, false, nullptr},  {false, false, true, nullptr},
        {false, false, false, nullptr},
    };
    for (const auto& Case : Cases) {
        const char* Got =
            Preferred_Platform(Case.User_Named_One, Case.Has_X_Display, Case.Has_Wayland_Display);
        // Null becomes a readable word first, because a std::string must not be built from a null
        // pointer. The flags name the failing row, such as "falsetruetrue" for the first.
        EXPECT_EQ(std::string(Got != nullptr ? Got : "(Qt's choice)"),
                  std::string(Case.Expected != nullptr ? Case.Expected : "(Qt's choice)"))
            << Case.User_Named_One << Case.Has_X_Display << Case.Has_Wayland_Display;
    }
}

} // namespace
