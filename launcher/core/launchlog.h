#pragma once
// The launcher's daily log "KvbLog/KBVLog_[yyyy-MM-dd].log" in the program folder.
#include <string>

namespace qwt::launcher {

// The launcher's own folder with a trailing "/", computed once for the process.
const std::string& GetProgramFolder();
// Appends one line to today's log of that program folder; never throws.
void WriteLaunchLog(const std::string& programFolder, const std::string& text);

}  // namespace qwt::launcher
