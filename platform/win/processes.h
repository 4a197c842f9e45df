#pragma once
// The platform's process and drive facilities that the companion-service routines ask for. Here
// there are no drive letters and no companion services: the fixed drives are none, and the
// process list answers by the image names of this machine's processes (which never carry the
// other platform's ".exe" names).
#include <cstddef>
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
// What becomes of a program still running when the capture's time is up.
enum class AtTimeout {
    Kill,         // ended (SIGKILL) and reaped
    LeaveRunning  // left running; its later output is read and dropped, it is reaped when it ends
};

// The most output a capture keeps: far above what a command's report needs, low enough that a
// runaway program cannot fill the memory. Bytes past it are read and dropped (truncated is set).
inline constexpr std::size_t kMaxCaptureBytes = 64u << 20;

struct CaptureResult {
    std::string output;      // every byte the program wrote to its output and errors, zero bytes too
    bool started = false;    // false: the program could not be started (output empty)
    bool ended = false;      // it ended within the time
    bool truncated = false;  // it wrote more than kMaxCaptureBytes
    int exitCode = -1;       // when it ended: its exit code, or 128 + the signal that ended it
    int pid = 0;             // its process id
};

// Runs the program with its arguments (no shell in between; a name without "/" is looked up on
// PATH), its output and errors captured into one text, waiting at most timeoutMs.
QWT_WIN_API CaptureResult RunCapture(const std::vector<std::string>& argv, int timeoutMs,
                                     AtTimeout atTimeout = AtTimeout::Kill);
// The same answering the captured text only (empty when the program could not be started).
QWT_WIN_API std::string RunCommandCapture(const std::vector<std::string>& argv, int timeoutMs,
                                          AtTimeout atTimeout = AtTimeout::Kill);

}  // namespace qwt::win

namespace qwt::win {

// One running process as the process list shows it.
struct ProcessEntry {
    int pid = 0;
    int parentPid = 0;
    std::string exeName;  // file name of its program
    std::string exePath;  // full path of its program ("" when it cannot be read)
};

// The running processes that can be read from /proc. A process whose program path cannot be read
// (another user's) is listed with its short name (at most 15 bytes) and an empty path.
QWT_WIN_API std::vector<ProcessEntry> ProcessSnapshot();

}  // namespace qwt::win

namespace qwt::win {

// Whether a program or library file may be run or loaded: a regular file owned by this user or
// by root that neither group nor others may write, in a folder they may not write either. why
// says what failed.
QWT_WIN_API bool IsTrustedProgramFile(const std::string& fileName, std::string& why);

}  // namespace qwt::win
