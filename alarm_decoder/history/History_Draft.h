#pragma once

#include <string>

// A new history is made whole under a name of its own beside the path, the draft, and linked
// into place once complete (History_Store::Create). A start killed meanwhile leaves the draft
// and SQLite's -journal, -wal or -shm of it; they are never taken for the history, and the
// next start removes them.

// HISTORY.new-PID-N: the process making it, and a number of its own.
std::string Draft_Path(const std::string& History);

// Removes the drafts beside History whose process has ended: only files of exactly the
// drafts' names, regular files of this user, never one a running watch is still making.
// Drafts of earlier releases (HISTORY.new-N, no process named) once they are an hour old.
void Remove_Dead_Drafts(const std::string& History);

// Per system.
long long Current_Process();
bool Process_Ended(long long Process);
// The file at Path is this user's to remove.
bool Own_File(const std::string& Path);
