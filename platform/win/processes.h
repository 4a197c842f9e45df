#pragma once
// The platform's process and drive facilities that the companion-service routines ask for. Here
// there are no drive letters and no companion services: the fixed drives are none, and the
// process list answers by the image names of this machine's processes (which never carry the
// other platform's ".exe" names).
#include <string>
#include <vector>

#include "kernel/win/winshim.h"

namespace qwt::win {

// Roots of the fixed disks with a drive letter, "C:/" to "Z:/"; none on this system.
QWT_WIN_API std::vector<std::string> FixedDriveRoots();
// True when a process of this user runs the program of that file name (compared exactly).
QWT_WIN_API bool ProcessRunning(const std::string& imageName);
// Ends (SIGTERM) this user's processes of that program file name; answers how many were asked.
QWT_WIN_API int EndProcessesNamed(const std::string& imageName);
// Runs the program with its arguments (no shell in between), its output and errors captured,
// waiting at most timeoutMs; a program still running then is killed. Answers the captured text
// (at most 1 MiB); empty when the program could not be started.
QWT_WIN_API std::string RunCommandCapture(const std::vector<std::string>& argv, int timeoutMs);

}  // namespace qwt::win

namespace qwt::win {

// One running process as the process list shows it.
struct ProcessEntry {
    int pid = 0;
    int parentPid = 0;
    std::string exeName;  // file name of its program
    std::string exePath;  // full path of its program ("" when it cannot be read)
};

// The running processes that can be seen.
QWT_WIN_API std::vector<ProcessEntry> ProcessSnapshot();

}  // namespace qwt::win

namespace qwt::win {

// Whether a program or library file may be run or loaded: a regular file owned by this user or
// by root that neither group nor others may write, in a folder they may not write either. why
// says what failed.
QWT_WIN_API bool IsTrustedProgramFile(const std::string& fileName, std::string& why);

}  // namespace qwt::win
