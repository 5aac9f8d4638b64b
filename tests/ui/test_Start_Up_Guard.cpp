// Each failure runs in a child process of its own: the reports end the process.
#include "Start_Up_Guard.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace {

struct Start_Up_Guard : ::testing::Test {
    // The threadsafe style starts the test program again for each child instead of going on from a
    // fork, so the child has no half-copied threads or locks. It is set in the constructor because
    // it has to stand before EXPECT_EXIT runs.
    Start_Up_Guard() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The folder is cut from the program name, and the blank line goes: two parts give one line joined
// by "; ". The closing $ lets nothing follow.
TEST_F(Start_Up_Guard, FatalQtMessageIsOneLineAndExitStatusOne) {
    EXPECT_EXIT(
        {
            Install_Failure_Reports("/usr/bin/alarm_decoder");
            qFatal("first part\n\nsecond part");
        },
        ::testing::ExitedWithCode(1), "alarm_decoder: first part; second part\n$");
}

// Of the two held warnings the first is reported, and it replaces the fatal text.
TEST_F(Start_Up_Guard, AFailedConnectionIsNamedByTheWarningBeforeIt) {
    EXPECT_EXIT(
        {
            Install_Failure_Reports("alarm_decoder");
            Held_Warnings Until_Connected;
            qWarning("could not connect to display :4242");
            qWarning("Could not load the Qt platform plugin");
            qFatal("This application failed to start. Reinstalling may fix this problem.");
        },
        ::testing::ExitedWithCode(1),
        "alarm_decoder: cannot start: could not connect to display :4242\n$");
}

// "written first" comes before the warning although it is printed after it, so the text was held
// until the inner scope ended.
TEST_F(Start_Up_Guard, HeldWarningsComeOutWhenTheStartGoesOn) {
    EXPECT_EXIT(
        {
            Install_Failure_Reports("alarm_decoder");
            {
                Held_Warnings Until_Connected;
                qWarning("held back");
                std::fprintf(stderr, "written first\n");
            }
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "written first\n(.*\n)?held back");
}

TEST_F(Start_Up_Guard, AnExceptionNothingCaughtIsNamed) {
    EXPECT_EXIT(
        {
            Install_Failure_Reports("alarm_decoder");
            try {
                throw std::runtime_error("the layout is missing");
            } catch (...) {
                // Called inside the handler, where the exception is still the current one and its
                // text can be reached. Thrown out of the block instead, it would be caught by the
                // death test itself.
                std::terminate();
            }
        },
        ::testing::ExitedWithCode(1),
        "alarm_decoder: stopped by an unexpected error: the layout is missing\n$");
}

// ExitedWithCode is false for a process killed by a signal, so status 1 means that the abort
// became an ordinary exit.
TEST_F(Start_Up_Guard, AnAbortEndsWithStatusOneAndNoCoreDump) {
    EXPECT_EXIT(
        {
            Install_Failure_Reports("alarm_decoder");
            std::abort();
        },
        ::testing::ExitedWithCode(1), "alarm_decoder: stopped by an abort signal");
}

} // namespace
