/*
 * Runs the companion service's uninstaller where it is found, then watches the service and records
 * a single success or failure for the whole run. Execute reaches drives, commands, time, service
 * state and log through UninstallMachine, which lets a scripted machine replace the platform; the
 * counters go straight to the ini file. Start gives the work a thread of its own.
 */
#include "shell/uninskvb.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "platform/win/ini.h"
#include "platform/win/processes.h"
#include "shell/companion.h"
#include "platform/win/runstat.h"

namespace qwt::shell {

namespace {

constexpr const char* kUninsSection = "Unins";
constexpr int kUninsWaitMs = 8000;

// A missing key and text that is not a number both count as 0, so neither blocks a try.
long long readUninsCounter(const std::string& file, const char* key) {
    long long v = 0;
    return tryParseInt(win::ReadIniString(file, kUninsSection, key, "0"), v) ? v : 0;
}

}  // namespace

UninstallMachine UninstallMachine::Platform() {
    UninstallMachine m;
    win::GetExePath(m.programFolder);
    m.fixedDrives = [] { return win::FixedDriveRoots(); };
    m.fileExists = [](const std::string& f) {
        std::error_code ec;
        // The error_code overload reports a path that cannot be examined as false instead of
        // throwing.
        return std::filesystem::is_regular_file(f, ec);
    };
    m.runCapture = [](const std::vector<std::string>& argv) { return win::RunCommandCapture(argv, 60000); };
    m.serviceRunning = [] { return KvbServiceRunning(); };
    m.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    m.tickMs = [] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
    };
    m.log = [](const std::string& text) { KvbLog(text); };
    return m;
}

void TUninsKVBTrd::Start(UninstallMachine machine) {
    auto self = std::make_unique<TUninsKVBTrd>(std::move(machine));
    // The thread's lambda owns the object, which is destroyed with it after Execute returns.
    std::thread([self = std::move(self)] { self->Execute(); }).detach();
}

void TUninsKVBTrd::Execute() {
    // An exception leaving a detached thread would end the whole process.
    try {
        auto& m = machine_;
        const std::string ini = OpenRunStatIni(m.programFolder);
        const long long ok = readUninsCounter(ini, "unInsOk");
        const long long err = readUninsCounter(ini, "unInsErr");
        m.log("执行卸载KVB");
        m.log("iReInsTimes = " + std::to_string(ok) + " ,ireErrTimes=" + std::to_string(err));
        // 3 successes and 6 failures still allow a try. The counts add up across runs, as nothing
        // here sets them back.
        if (ok > 3 || err > 6) {
            m.log("卸载次数过多");
            return;
        }
        bool ran = false;
        for (const std::string& root : m.fixedDrives()) {
            // The 32-bit programs' folder first, then the native one; both files must be there.
            for (const char* programs : {"Program Files (x86)", "Program Files"}) {
                const std::string dir = root + programs + "/kvbProtector/";
                if (!m.fileExists(dir + "kvb_service.exe") || !m.fileExists(dir + "uninstall.exe")) continue;
                const std::string uninstaller = dir + "uninstall.exe";
                m.log("开始卸载：" + uninstaller);
                const std::string out = m.runCapture({uninstaller, "/S"});
                m.log("卸载结束：sRet = " + out);
                ran = true;
                // Leaves the inner loop only: at most one uninstaller runs per drive, and the next
                // drive is still searched.
                break;
            }
        }
        if (!ran) return;
        const long long start = m.tickMs();
        m.log("正在检查KVB运行状态");
        bool running = true;
        // Sleeping first gives the service time to stop. The budget allows about eight checks,
        // fewer when a check itself is slow.
        while (m.tickMs() - start < kUninsWaitMs) {
            m.sleepMs(1000);
            running = m.serviceRunning();
            if (!running) break;
        }
        m.log("检查KVB运行状态结束");
        // The service state decides the outcome; the uninstaller's output is merely logged.
        if (running) {
            m.log("卸载KVB失败");
            win::WriteIniString(ini, kUninsSection, "unInsErr", std::to_string(err + 1));
        } else {
            m.log("卸载KVB成功");
            win::WriteIniString(ini, kUninsSection, "unInsOk", std::to_string(ok + 1));
        }
    } catch (const std::exception& e) {
        // A clean-up thread nobody asked for.
        LogError(std::string("[TUninsKVBTrd.Execute]") + e.what());
    }
}

}  // namespace qwt::shell
