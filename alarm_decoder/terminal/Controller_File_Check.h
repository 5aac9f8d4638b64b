#pragma once

#include "Controller_Settings.h"

#include <QString>

// The controller file read as every command reads it (a read, a watch, the service, the
// history's), with its warnings written first: the lines nothing reads.
Controller_File Read_Controller_File_Told(const QString& Path);

// --check: the file checked as a watch would take it, [MQTT] and its files included, without
// asking any controller or broker anything. Writes the warnings and the refusal, then one line
// saying whether the file is fine; true where it is.
bool Check_Controller_File(const QString& Path);
