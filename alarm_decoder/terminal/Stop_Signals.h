#pragma once

class QObject;

// Ends the event loop with exit code 0 when the user interrupts the program: SIGINT or SIGTERM,
// Ctrl+C or Ctrl+Break on Windows. Context owns what is installed.
void Quit_On_Stop_Request(QObject& Context);
