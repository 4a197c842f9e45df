#pragma once
// Starting other programs: always an argument list handed to the program itself (no shell, no
// search of PATH), so no text of ours can change what runs.
#include <string>
#include <vector>

#include "kernel/win/winshim.h"

namespace qwt::win {

// Starts the program argv[0] (a path) with the other arguments, in workingFolder (empty: our own
// current folder). Answers its process id, or -1 when it could not be started.
QWT_WIN_API int SpawnProgram(const std::vector<std::string>& argv, const std::string& workingFolder);

// Waits at most timeoutMs for a program that SpawnProgram started: 1 when it ended (exitCode is
// its exit status, 128 + the signal when a signal ended it), 0 when it still runs, -1 when there
// is no such child.
QWT_WIN_API int WaitProgram(int pid, int timeoutMs, int& exitCode);

// Starts the program in a session of its own that outlives us; nobody waits for its end (a
// thread of ours collects it when it ends before we do). False when it could not be started.
QWT_WIN_API bool StartDetachedProgram(const std::vector<std::string>& argv, const std::string& workingFolder);

}  // namespace qwt::win
