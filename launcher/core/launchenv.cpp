/*
 * Builds the environment of a start without windows: clocks, processes and waits go to the system,
 * while the window functions give fixed answers. Every function is set, so a caller can overwrite
 * the ones it has windows for and leave the rest.
 */
#include "launcher/core/launchenv.h"

#include <chrono>
#include <thread>

#include "platform/win/spawn.h"

namespace qwt::launcher {

LaunchEnv LaunchEnv::Platform(std::string programFolder) {
    LaunchEnv env;
    env.programFolder = std::move(programFolder);
    // The steady clock does not jump when the system date is changed, so differences between two
    // readings stay right.
    env.tickMs = [] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
    env.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    env.pump = [] {};
    env.now = [] { return qwt::now(); };
    env.showMsg = [](int, const std::string&, const std::string&) { return 3; };
    env.showWaitHint = [](const std::string&) {};
    env.closeWaitHint = [] {};
    // False leaves both codes as they were passed in, the same as a dialog closed without OK.
    env.askRegion = [](std::string&, std::string&) { return false; };
    env.runCapture = [](const std::vector<std::string>& argv) { return win::RunCommandCapture(argv, 60000, win::AtTimeout::LeaveRunning);
    };
    env.processes = [] { return win::ProcessSnapshot(); };
    env.startProcess = [](const std::vector<std::string>& argv, const std::string& folder) {
        return win::SpawnProgram(argv, folder);
    };
    env.waitProcess = [](int pid, int timeoutMs, int& exitCode) { return win::WaitProgram(pid, timeoutMs, exitCode); };
    env.startDetached = [](const std::vector<std::string>& argv) { return win::StartDetachedProgram(argv, ""); };
    env.waitEvent = [](win::NamedEvent& event, int timeoutMs) { return event.wait(timeoutMs); };
    return env;
}

}  // namespace qwt::launcher
