/*
 * Asks the child to end with SIGTERM, which it can handle.
 */
#include "Reader_Program.h"

void Ask_To_End(QProcess& Process) { Process.terminate(); }
