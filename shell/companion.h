#pragma once
// The companion-service routines this library shares with the launcher: the companion log beside
// the host program, the run-statistics file "KvbLog/RunStat.ini" and the service check.
#include <string>

namespace qwt::shell {

// "KvbLog/RunStat.ini" in the program folder; the folder is made (0700) when missing.
std::string OpenRunStatIni(const std::string& programFolder);
// Appends "yyyy-MM-dd hh:mm:ss.zzz: [Trd:<thread>]<text>" and CR LF to
// "KvbLog/KBVLog_<program>[yyyy-MM-dd].log" in the program folder (the writer the launcher uses
// too). The first line the process writes there removes the logs of the days 30 to 40 before today.
void WriteKvbLog(const std::string& programFolder, const std::string& programName, const std::string& text);
// The same in the host program's folder under this library's companion log name.
void KvbLog(const std::string& text);
// Whether the companion service still runs (its process; there is no service manager here).
bool KvbServiceRunning();

}  // namespace qwt::shell
