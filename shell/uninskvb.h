#pragma once
// The companion-service uninstall thread: started by InitSubApp when the library runs inside an
// unexpected host program, it runs the service's uninstaller found on the fixed drives and counts
// the outcome in section "Unins" of "KvbLog/RunStat.ini", so that the launcher can reinstall the
// service cleanly later. Four successful or seven failed attempts stop all further tries.
#include <functional>
#include <string>
#include <vector>

namespace qwt::shell {

// What the thread asks of the machine; Platform() answers from the platform layer.
struct UninstallMachine {
    std::string programFolder;  // the host program's folder
    std::function<std::vector<std::string>()> fixedDrives;  // roots, "C:/" to "Z:/"
    std::function<bool(const std::string&)> fileExists;
    std::function<std::string(const std::vector<std::string>&)> runCapture;  // waits at most 60 s
    std::function<bool()> serviceRunning;
    std::function<void(int)> sleepMs;
    std::function<long long()> tickMs;
    std::function<void(const std::string&)> log;  // the companion log

    static UninstallMachine Platform();
};

class TUninsKVBTrd {
public:
    // Starts a detached thread that frees itself when Execute ends; nothing waits for it.
    static void Start(UninstallMachine machine);
    explicit TUninsKVBTrd(UninstallMachine machine) : machine_(std::move(machine)) {}
    void Execute();

private:
    UninstallMachine machine_;
};

}  // namespace qwt::shell
