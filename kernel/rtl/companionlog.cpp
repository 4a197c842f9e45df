#include "kernel/rtl/companionlog.h"

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>

#include "kernel/rtl/files.h"

namespace qwt {

namespace {

std::mutex g_companionSweepLock;
std::set<std::string> g_companionLogsSwept;  // folder and program name of the logs swept

std::filesystem::path companionLogFolder(const std::string& programFolder) {
    return std::filesystem::path(programFolder) / "KvbLog";
}

}  // namespace

std::string CompanionLogFile(const std::string& programFolder, const std::string& programName, TDateTime day) {
    return (companionLogFolder(programFolder) / ("KBVLog_" + programName + "[" + formatDateTime("yyyy-MM-dd", day) + "].log"))
        .string();
}

std::string CompanionLogLine(TDateTime at, const std::string& text) {
    return formatDateTime("yyyy-MM-dd hh:mm:ss.zzz", at) + ": [Trd:" + std::to_string(::gettid()) + "]" + text + "\r\n";
}

void WriteCompanionLog(const std::string& programFolder, const std::string& programName, TDateTime at,
                       const std::string& text) {
    try {
        const std::string line = CompanionLogLine(at, text);
        if (!MakePrivateFolder(companionLogFolder(programFolder).string())) return;
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(g_companionSweepLock);
            first = g_companionLogsSwept.insert(programFolder + '\n' + programName).second;
        }
        if (first) {
            // Only the eleven days a month back: a program started every few months keeps the rest.
            const TDateTime day = dateOf(at);
            for (int back = 30; back <= 40; ++back) {
                std::error_code ec;
                std::filesystem::remove(CompanionLogFile(programFolder, programName, TDateTime(day.value - back)), ec);
            }
        }
        AppendPrivateFile(CompanionLogFile(programFolder, programName, at), line);
    } catch (...) {
        // The log is a diagnostic: a lost line must never stop a start or an exit.
    }
}

std::string OpenRunStat(const std::string& programFolder) {
    const auto dir = companionLogFolder(programFolder);
    MakePrivateFolder(dir.string());
    return (dir / "RunStat.ini").string();
}

}  // namespace qwt
