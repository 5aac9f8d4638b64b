// Where the decode window goes on screens of every size: the decision alone, in the window's
// own pixels (a screen's size divided by its scale).
#include "Window_Fit.h"

#include <gtest/gtest.h>

namespace {

// The decode window as laid out: its frame at (530, 0), the client 587 x 647, the input column
// from 206 to the button's bottom (449) and 8 below it, risen at most to 24; the logo to 89.
const Fixed_Layout Decode{{530, 0}, {587, 647}, 206, 457, 24, 89};
// A frame of 1 pixel with a title bar of 20, and a menu bar of 20.
const QMargins Around{1, 20 + 20, 1, 1};

struct Fit_Case {
    const char* Screen;
    QRect Available;
    Window_Fit Expected;
};

TEST(Window_Fit, LaidOutWhereItFitsMovedInsideAndShorterWhereNot) {
    const Fit_Case Cases[] = {
        {"room enough: as laid out", {0, 0, 1280, 984}, {{530, 0}, 647, 0, true}},
        {"exactly tall enough", {0, 0, 1280, 688}, {{530, 0}, 647, 0, true}},
        {"narrow: moved left to the edge", {0, 0, 1000, 900}, {{411, 0}, 647, 0, true}},
        {"a panel on top and on the left", {60, 30, 1200, 900}, {{530, 30}, 647, 0, true}},
        {"the panel on the left pushes it right", {600, 0, 800, 900}, {{600, 0}, 647, 0, true}},
        {"one pixel short", {0, 0, 1280, 687}, {{530, 0}, 646, 0, true}},
        {"150 % on 1600 x 1000 with a panel", {0, 0, 1066, 640}, {{477, 0}, 599, 0, true}},
        {"short: the column rises", {0, 0, 800, 460}, {{211, 0}, 419, 38, true}},
        {"the column just clears the logo", {0, 0, 800, 381}, {{211, 0}, 340, 117, true}},
        {"shorter: the logo gives way", {0, 0, 683, 364}, {{94, 0}, 323, 134, false}},
        {"the column at its highest", {0, 0, 683, 316}, {{94, 0}, 275, 182, false}},
        {"too short for anything: the column whole, at the top",
         {0, 0, 683, 200},
         {{94, 0}, 275, 182, false}},
    };
    for (const Fit_Case& Case : Cases) {
        const Window_Fit Fit = Fit_Window(Case.Available, Around, Decode);
        EXPECT_EQ(Fit.Place, Case.Expected.Place) << Case.Screen;
        EXPECT_EQ(Fit.Client_Height, Case.Expected.Client_Height) << Case.Screen;
        EXPECT_EQ(Fit.Column_Raise, Case.Expected.Column_Raise) << Case.Screen;
        EXPECT_EQ(Fit.Logo_Shown, Case.Expected.Logo_Shown) << Case.Screen;
    }
}

TEST(Window_Fit, AWindowPlacedElsewhereStaysThereWhileItFits) {
    Fixed_Layout Moved = Decode;
    Moved.Place = {100, 200};
    EXPECT_EQ(Fit_Window({0, 0, 1920, 1040}, Around, Moved).Place, QPoint(100, 200));
    // Off the bottom right: back inside, as far as it must.
    Moved.Place = {1500, 600};
    EXPECT_EQ(Fit_Window({0, 0, 1920, 1040}, Around, Moved).Place, QPoint(1920 - 589, 1040 - 688));
}

} // namespace
