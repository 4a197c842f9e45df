#pragma once
// What is left behind when the host ends by a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL): a line in the day's log file, a mark that the next start tells the clerk of, and, when
// the run script asks for it, the way the process ended. Everything the handler needs is prepared
// when it is installed; the handler itself only formats into fixed buffers, opens, writes and
// syncs, and then raises the signal again with its default action, so that the process still
// ends by that signal.
#include <string>

#include "kernel/intf/uiservice.h"

namespace qwt::host {

// The mark of an abnormal end, in the log folder: "<yyyy-mm-dd hh:nn:ss>|<signal>|<what it means>".
inline constexpr const char* kAbnormalEndMark = "TessaryQWT_AbnormalEnd.mark";
// The environment variable naming the file where the host records how it ended ("exit <code>" or
// "signal <number> <name>"); the run script sets it to learn what became of the host that the
// start program started.
inline constexpr const char* kExitStatusFileVariable = "QWT_HOST_STATUS_FILE";

// Installs the handlers of the fatal signals for this process (the log folder is made when
// missing; the log line goes to logFolder/tollhouse_<day>.log as the logger names it, programName
// in brackets before the text). Installs again with new folders when called again. False when the
// log folder cannot be opened: the handlers are not installed then.
bool InstallFatalSignalRecord(const std::string& logFolder, const std::string& programName);

// Records a normal end with its exit code in the file kExitStatusFileVariable names; nothing
// when it names none.
void RecordExitStatus(int exitCode);

// The mark an earlier run left in logFolder, removed once read: its text in markText. False when
// there is none.
bool TakeAbnormalEndMark(const std::string& logFolder, std::string& markText);

// The clerk's message for a mark's text.
std::string AbnormalEndMessage(const std::string& markText);

// When an earlier run ended abnormally, tells the clerk so through ui (a warning) and clears the
// mark, so that the next start says nothing; the mark stays when there is no ui to tell. True
// when the clerk was told.
bool TellAbnormalEndOfLastRun(const std::string& logFolder, IUIService* ui);

}  // namespace qwt::host
