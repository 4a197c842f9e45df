#pragma once
// The launcher's daily log "KvbLog/KBVLog_[yyyy-MM-dd].log" in the program folder.
#include <string>

#include "kernel/rtl/datetime.h"

namespace qwt::launcher {

// The launcher's own folder with a trailing "/", computed once for the process.
const std::string& GetProgramFolder();
// The launcher's own program file, full path.
const std::string& GetProgramFile();
// Appends one line to today's log of that program folder; never throws.
void WriteLaunchLog(const std::string& programFolder, const std::string& text);
// The same with the line's local time given (the log of that day).
void WriteLaunchLog(const std::string& programFolder, TDateTime at, const std::string& text);

}  // namespace qwt::launcher
