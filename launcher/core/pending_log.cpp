// Placeholders until the log, service check and clock land.
#include "launcher/core/kvbcheck.h"
#include "launcher/core/launchclock.h"
#include "launcher/core/launchlog.h"

namespace qwt::launcher {
const std::string& GetProgramFolder() { static const std::string folder = "./"; return folder; }
void WriteLaunchLog(const std::string&, const std::string&) {}
bool CheckKvbService(const LaunchEnv&) { return false; }
void RecordRunStat(const LaunchEnv&, bool) {}
bool CheckLocalDate(const LaunchEnv&) { return true; }
}  // namespace qwt::launcher

namespace qwt::win {
std::vector<ProcessEntry> ProcessSnapshot() { return {}; }
}  // namespace qwt::win

namespace qwt::win {
bool IsTrustedProgramFile(const std::string&, std::string&) { return true; }
}  // namespace qwt::win
