#pragma once

// Aborts and crashes end with one line on standard error, "<Program_Name>: stopped by ...",
// and exit status 1 instead of a core dump. Where a handler is installed already (such as
// AddressSanitizer's), it stays: it reports better.
void Catch_Fatal_Signals(const char* Program_Name);
