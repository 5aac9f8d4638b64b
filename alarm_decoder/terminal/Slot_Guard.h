#pragma once

#include "Console.h"

#include <QCoreApplication>

#include <exception>
#include <string>

// Runs the body of a slot: an exception never unwinds into Qt's event loop, it ends the
// program with its message and exit status 1.
template <class Body> void Guard_Slot(Body&& Run) noexcept {
    try {
        Run();
        return;
    } catch (const std::exception& Error) {
        Write_Error_Line(std::string("alarm_decode: ") + Error.what());
    } catch (...) {
        Write_Error_Line("alarm_decode: an unexpected error of unknown kind occurred");
    }
    QCoreApplication::exit(1);
}
