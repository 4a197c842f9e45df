#pragma once
// The companion service check and the run statistics in "KvbLog/RunStat.ini".
#include <string>
#include <vector>

#include "launcher/core/launchenv.h"

namespace qwt::launcher {

// The whole check with the silent installation and its recording; true when the service runs.
bool CheckKvbService(const LaunchEnv& env);
// One test of the service's state: "net start" (when allowNetStart), "sc query", its process.
bool checkKVBIsStarted(const LaunchEnv& env, bool allowNetStart);
// Counts one launcher start, with or without the service.
void RecordRunStat(const LaunchEnv& env, bool serviceRunning);

// Searches the processes for the program exeName (its file name, ignoring case; when exeName is
// a path, the process's program path must be that path too). excludeSelf skips this process.
// With a processId only that process counts. Otherwise parentMode decides which match counts:
// 0 any, 1 a child of this process, 2 a child of another process, 3 one whose parent has ended,
// other values any. foundId is the counting process, or the last match when none counted.
bool FindProcess(const std::vector<win::ProcessEntry>& processes, const std::string& exeName, int processId,
                 int& foundId, bool excludeSelf, int parentMode);
// True when a process of that id exists (ours or another user's).
bool IsProcessAlive(int processId);

}  // namespace qwt::launcher
