#pragma once

// The terminal program: decodes numbers given or read, or the words a controller holds.
int Run_Alarm_Decode(int Argc, char** Argv);
