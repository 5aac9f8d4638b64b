#pragma once

// Qt's own warnings and notes (its "qt.*" categories: qt.modbus discarding a reply with a wrong
// CRC, qt.network on a socket) kept off standard error, where a person, a log and the window
// read the program's own lines, each after "alarm_decode: ". QT_LOGGING_RULES or
// QT_LOGGING_CONF still let them through, for debugging: Qt weighs those after these rules.
void Keep_Qt_Messages_Out();
