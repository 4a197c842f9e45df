#pragma once
// The daily logs and the run statistics that the start program and the host library keep in the
// folder "KvbLog" of the program folder. One writer for both, so their lines and file names agree.
#include <string>

#include "kernel/rtl/datetime.h"

namespace qwt {

// "<programFolder>/KvbLog/KBVLog_<programName>[yyyy-MM-dd].log" for the day of `day`; the start
// program's own log has an empty programName.
std::string CompanionLogFile(const std::string& programFolder, const std::string& programName, TDateTime day);
// "yyyy-MM-dd hh:mm:ss.zzz: [Trd:<numeric id of the calling thread>]<text>" and CR LF. The text
// is kept byte for byte (UTF-8, this system's code page); a text ending in a line break gets a
// second one.
std::string CompanionLogLine(TDateTime at, const std::string& text);
// Appends the line for `at` to the log of that day (file 0600, folders 0700). The first line a
// process writes to a log removes its files of the days 30 to 40 before that day; older ones stay.
// A line that cannot be written is lost silently; nothing is thrown.
void WriteCompanionLog(const std::string& programFolder, const std::string& programName, TDateTime at,
                       const std::string& text);

// "<programFolder>/KvbLog/RunStat.ini", its folder made (0700) when missing.
std::string OpenRunStat(const std::string& programFolder);

}  // namespace qwt
