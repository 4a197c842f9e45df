#include "shell/companion.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "platform/win/processes.h"
#include "shell/base/shellstate.h"
#include "viewfw/runstat.h"

namespace qwt::shell {

namespace {

std::string companionLogFile(const std::string& programFolder, const std::string& programName, TDateTime day) {
    return (std::filesystem::path(programFolder) / "KvbLog" /
            ("KBVLog_" + programName + "[" + formatDateTime("yyyy-MM-dd", day) + "].log"))
        .string();
}

std::atomic<bool> g_companionLogSwept{false};

}  // namespace

std::string OpenRunStatIni(const std::string& programFolder) {
    const auto dir = std::filesystem::path(programFolder) / "KvbLog";
    MakePrivateFolder(dir.string());
    return (dir / "RunStat.ini").string();
}

void WriteKvbLog(const std::string& programFolder, const std::string& programName, const std::string& text) {
    try {
        const auto dir = std::filesystem::path(programFolder) / "KvbLog";
        if (!MakePrivateFolder(dir.string())) return;
        const TDateTime t = now();
        if (!g_companionLogSwept.exchange(true)) {
            std::error_code ec;
            for (int back = 30; back <= 40; ++back)
                std::filesystem::remove(companionLogFile(programFolder, programName, TDateTime(today().value - back)), ec);
        }
        const std::string line = formatDateTime("yyyy-MM-dd hh:mm:ss.zzz", t) + ": [Trd:" +
                                 std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + "]" +
                                 text + "\r\n";
        AppendPrivateFile(companionLogFile(programFolder, programName, t), line);
    } catch (...) {
        // The companion log is a diagnostic: losing a line must never stop a start or an exit.
    }
}

void KvbLog(const std::string& text) {
    std::string folder;
    viewfw::GetExePath(folder);
    WriteKvbLog(folder, State().companionLogName, text);
}

bool KvbServiceRunning() { return win::ProcessRunning("kvb_service.exe"); }

}  // namespace qwt::shell
