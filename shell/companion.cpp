#include "shell/companion.h"

#include "kernel/rtl/companionlog.h"
#include "kernel/rtl/datetime.h"
#include "platform/win/processes.h"
#include "shell/base/shellstate.h"
#include "platform/win/runstat.h"

namespace qwt::shell {

std::string OpenRunStatIni(const std::string& programFolder) { return OpenRunStat(programFolder); }

void WriteKvbLog(const std::string& programFolder, const std::string& programName, const std::string& text) {
    WriteCompanionLog(programFolder, programName, now(), text);
}

void KvbLog(const std::string& text) {
    std::string folder;
    win::GetExePath(folder);
    WriteKvbLog(folder, State().companionLogName, text);
}

// The service process under this system's program name, as the start program looks for it.
bool KvbServiceRunning() { return win::ProcessRunning("kvb_service"); }

}  // namespace qwt::shell
