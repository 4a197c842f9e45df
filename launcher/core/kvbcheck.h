#pragma once
// The companion service check and the run statistics in "KvbLog/RunStat.ini".
#include "launcher/core/launchenv.h"

namespace qwt::launcher {

// The whole check with the silent installation and its recording; true when the service runs.
bool CheckKvbService(const LaunchEnv& env);
// Counts one launcher start, with or without the service.
void RecordRunStat(const LaunchEnv& env, bool serviceRunning);

}  // namespace qwt::launcher
