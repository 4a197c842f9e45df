/*
 * Finds out whether the companion service runs, installs it silently when it does not, and keeps
 * counts of the outcome in an ini file. A check goes from commands to the process list, and a
 * negative answer leads to the installer and then to the same check again. Commands, processes,
 * clock and hint window come through LaunchEnv, so the caller can replace them. Statistics are
 * written by load, change and save in one step, and a failed write is caught here and does not
 * reach the caller.
 */
#include "launcher/core/kvbcheck.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "kernel/rtl/companionlog.h"
#include "kernel/rtl/text.h"
#include "launcher/core/launchlog.h"
#include "platform/win/ini.h"

namespace qwt::launcher {

namespace {

constexpr const char* kKvbSection = "KVB";
constexpr const char* kKvbRunSection = "Lumora_SH";

TDateTime kvbNow(const LaunchEnv& env) { return env.now ? env.now() : now(); }

void kvbLog(const LaunchEnv& env, const std::string& text) { WriteLaunchLog(env.programFolder, kvbNow(env), text); }

// The platform's Boolean as text: -1 true, 0 false.
const char* kvbBoolText(bool value) { return value ? "-1" : "0"; }

// Without a runner the output is empty, which matches none of the words looked for and so reads as
// not running.
std::string kvbRun(const LaunchEnv& env, const std::vector<std::string>& argv) {
    return env.runCapture ? env.runCapture(argv) : std::string();
}

// A missing or unreadable count starts from 0, so "7" becomes "8" and "abc" becomes "1".
void kvbAddOne(win::IniFile& ini, const char* section, const char* key) {
    long long count = 0;
    if (!tryParseInt(trim(ini.readString(section, key, "0")), count)) count = 0;
    ini.write(section, key, std::to_string(count + 1));
}

// One group of statistics writes: loaded, changed, saved. Raises when the file cannot be read
// or written, which fails the check as any other error in it does.
void kvbUpdateStat(const LaunchEnv& env, const std::function<void(win::IniFile&)>& change) {
    const std::string file = OpenRunStat(env.programFolder);
    win::IniFile ini;
    if (!ini.load(file)) throw std::runtime_error("cannot read " + file);
    change(ini);
    if (!ini.save(file)) throw std::runtime_error("cannot write " + file);
}

// The wait hint shown during the installation, closed on every way out.
class KvbWaitHint {
public:
    explicit KvbWaitHint(const LaunchEnv& env) : env_(env) {
        if (env_.showWaitHint) env_.showWaitHint("正在初始化，请稍候...");
        // The caller blocks in the installer next, so the pending messages are run here to let the
        // hint appear.
        if (env_.pump) env_.pump();
    }
    ~KvbWaitHint() {
        if (env_.closeWaitHint) env_.closeWaitHint();
    }
    KvbWaitHint(const KvbWaitHint&) = delete;
    KvbWaitHint& operator=(const KvbWaitHint&) = delete;

private:
    const LaunchEnv& env_;
};

}  // namespace

bool IsProcessAlive(int processId) {
    // 0 and negative ids name process groups to kill(); they are no process.
    if (processId <= 0) return false;
    // Signal 0 sends nothing and only tests the id; EPERM means the process exists but this user
    // may not signal it.
    return ::kill(processId, 0) == 0 || errno == EPERM;
}

bool FindProcess(const std::vector<win::ProcessEntry>& processes, const std::string& exeName, int processId,
                 int& foundId, bool excludeSelf, int parentMode) {
    foundId = 0;
    const bool withPath = exeName.find('/') != std::string::npos;
    const std::string name = std::filesystem::path(exeName).filename().string();
    const int self = static_cast<int>(::getpid());
    for (const auto& entry : processes) {
        if (!sameText(entry.exeName, name)) continue;
        if (withPath && entry.exePath != exeName) continue;
        if (excludeSelf && entry.pid == self) continue;
        if (processId != 0) {
            if (entry.pid != processId) continue;
            foundId = entry.pid;
            return true;
        }
        // Set before the parent test, so a false result can still leave an id here. With
        // parentMode 1 and own id 100, a match 210 under parent 1 gives 210 and the search goes
        // on; a later 220 under parent 100 gives 220 and true.
        foundId = entry.pid;
        bool counts = true;
        switch (parentMode) {
            case 1: counts = entry.parentPid == self; break;
            case 2: counts = entry.parentPid != self; break;
            case 3: counts = !IsProcessAlive(entry.parentPid); break;
            default: break;
        }
        if (counts) return true;
    }
    return false;
}

// Only "net start" tries to start the service; the other two tests just look, so a false
// allowNetStart leaves its state alone. The first test that says yes ends the check.
bool checkKVBIsStarted(const LaunchEnv& env, bool allowNetStart) {
    if (allowNetStart) {
        const std::string output = kvbRun(env, {"net", "start", "KVB Service"});
        const std::string lower = lowerCase(output);
        for (const char* word : {"已经启动", "启动成功", "started", "running", "success"}) {
            if (lower.find(word) != std::string::npos) {
                kvbLog(env, "checkKVBIsStarted  返回True");
                return true;
            }
        }
        kvbLog(env, "checkKVBIsStarted  返回 " + output);
    }
    const std::string output = kvbRun(env, {"sc", "query", "KVB service"});
    if (lowerCase(output).find("running") != std::string::npos) {
        kvbLog(env, "checkKVBIsStarted sc query 返回 True ");
        return true;
    }
    kvbLog(env, "checkKVBIsStarted sc query 返回 " + output);
    int found = 0;
    const bool running =
        FindProcess(env.processes ? env.processes() : win::ProcessSnapshot(), "kvb_service", 0, found, false, 0);
    kvbLog(env, std::string("checkKVBIsStarted FindProcess 返回 ") + kvbBoolText(running));
    return running;
}

bool CheckKvbService(const LaunchEnv& env) {
    bool result = false;
    try {
        kvbLog(env, GetProgramFile() + " 开始检查KBV运行状态");
        result = checkKVBIsStarted(env, true);
        if (!result) {
            const std::string installer = env.programFolder + "kvbSetup";
            std::error_code ec;
            std::string why;
            if (!std::filesystem::exists(installer, ec)) {
                kvbLog(env, "未找到kvbSetup.exe");
            } else if (!win::IsTrustedProgramFile(installer, why)) {
                // A file anyone else could have put or changed there is never run.
                kvbLog(env, installer + " 未通过安全检查：" + why);
            } else {
                const std::string insTime = formatDateTime("yyyy-MM-dd hh:mm:ss", kvbNow(env));
                // Written before the installer runs, so an attempt that ends badly still leaves
                // its time; when this write throws, nothing is installed and the result is false.
                kvbUpdateStat(env, [&](win::IniFile& ini) { ini.write(kKvbSection, "InsTime", insTime); });
                // Lives to the end of this block, so the hint also covers the second check and the
                // counting.
                KvbWaitHint hint(env);
                try {
                    kvbLog(env, "开始安装：" + installer);
                    const std::string output = kvbRun(env, {installer, "/S"});
                    kvbLog(env, "安装结束：sRet = " + output);
                } catch (...) {
                    // The check after it decides what the installation gave.
                }
                result = checkKVBIsStarted(env, true);
                kvbLog(env, std::string("安装结束：checkKVBIsStarted = ") + kvbBoolText(result));
                // The attempt is counted by the second check, not by the installer's output. A
                // throw here reaches the outer catch and turns even a true result into false.
                kvbUpdateStat(env, [&](win::IniFile& ini) {
                    kvbAddOne(ini, kKvbSection, result ? "InsOkCount" : "InsErrCount");
                });
            }
        }
    } catch (...) {
        // The service check at start-up is background work: a failure counts as not running.
        result = false;
    }
    // A try of its own, so the outcome is recorded after a failed check too, and a failed write
    // leaves the result as it is.
    try {
        kvbUpdateStat(env, [&](win::IniFile& ini) { ini.write(kKvbSection, "KvbStarted", result ? "1" : "0"); });
    } catch (...) {
        // Statistics nobody asked for: a failed write changes nothing.
    }
    kvbLog(env, GetProgramFile() + "  检查结束，result = " + kvbBoolText(result));
    return result;
}

void RecordRunStat(const LaunchEnv& env, bool serviceRunning) {
    try {
        const std::string runTime = formatDateTime("yyyy-MM-dd hh:mm:ss", kvbNow(env));
        // One load and save for all three values, so the total and its two parts move together: a
        // runCount of 5 and a runWithKVB of 3 become 6 and 4.
        kvbUpdateStat(env, [&](win::IniFile& ini) {
            ini.write(kKvbRunSection, "runTime", runTime);
            kvbAddOne(ini, kKvbRunSection, "runCount");
            kvbAddOne(ini, kKvbRunSection, serviceRunning ? "runWithKVB" : "runWithOutKVB");
        });
    } catch (...) {
        // Statistics must never stop a start.
    }
}

}  // namespace qwt::launcher
