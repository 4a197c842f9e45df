// The companion-service uninstall thread on a scripted machine: drives, uninstallers, the service
// that stops or keeps running, and the counters in "KvbLog/RunStat.ini".
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/win/ini.h"
#include "shell/uninskvb.h"

namespace qwt::shelltest {
namespace {

// The functions built by make() capture this, so the Machine must stay in place while they are
// used. Time moves only when the code under test sleeps, so the eight-second wait takes no real
// time.
struct Machine {
    std::string folder;
    std::vector<std::string> drives;
    std::set<std::string> files;
    int runningChecks = 0;  // the service answers "running" this many times, then stopped
    long long clock = 0;
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> log;
    int sleeps = 0;

    shell::UninstallMachine make() {
        shell::UninstallMachine m;
        m.programFolder = folder;
        m.fixedDrives = [this] { return drives; };
        m.fileExists = [this](const std::string& f) { return files.count(f) > 0; };
        m.runCapture = [this](const std::vector<std::string>& argv) {
            commands.push_back(argv);
            return std::string("done");
        };
        // Counts down after comparing: with 2 the answers are running, running, stopped; with 0
        // the first answer is already stopped.
        m.serviceRunning = [this] { return runningChecks-- > 0; };
        m.sleepMs = [this](int ms) {
            ++sleeps;
            clock += ms;
        };
        m.tickMs = [this] { return clock; };
        m.log = [this](const std::string& text) { log.push_back(text); };
        return m;
    }
    void installOn(const std::string& root, const std::string& programs) {
        files.insert(root + programs + "/kvbProtector/kvb_service.exe");
        files.insert(root + programs + "/kvbProtector/uninstall.exe");
    }
    std::string ini() const { return folder + "KvbLog/RunStat.ini"; }
    // The fallback text tells a key that was never written from one holding 0.
    std::string counter(const char* key) const { return win::ReadIniString(ini(), "Unins", key, "missing"); }
    bool logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.folder = dir.path().toStdString() + "/";
        m.drives = {"C:/", "D:/"};
    }
    // Must come before run(), which reads the counters first. Without this call both start from 0.
    void counters(int ok, int err) {
        std::filesystem::create_directories(m.folder + "KvbLog");
        std::ofstream(m.ini()) << "[Unins]\nunInsOk=" << ok << "\nunInsErr=" << err << "\n";
    }
    // Calls Execute on the test's own thread instead of Start, so its effects are in place when it
    // returns.
    void run() { shell::TUninsKVBTrd(m.make()).Execute(); }
    QTemporaryDir dir;
    Machine m;
};

struct LimitCase {
    int ok, err;
    bool tries;
};

class UninstallLimitTest : public UninstallTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(UninstallLimitTest, FourSuccessesOrSevenFailuresStopAllTries) {
    const auto& c = GetParam();
    counters(c.ok, c.err);
    // An installed pair is present, so an empty command list can come only from the limit.
    m.installOn("D:/", "Program Files");
    run();
    EXPECT_EQ(m.logged("卸载次数过多"), !c.tries);
    EXPECT_EQ(m.commands.size(), c.tries ? 1u : 0u);
    EXPECT_TRUE(m.logged("iReInsTimes = " + std::to_string(c.ok) + " ,ireErrTimes=" + std::to_string(c.err)));
}

// The limits are crossed just above 3 and 6: {3, 6} still tries, while 4 successes or 7 failures
// alone are enough to stop.
INSTANTIATE_TEST_SUITE_P(Counters, UninstallLimitTest,
                         ::testing::Values(LimitCase{3, 6, true}, LimitCase{4, 0, false}, LimitCase{0, 7, false}));

// With nothing to run, Execute returns before the service check and before either counter is
// written.
TEST_F(UninstallTest, AMachineWithoutTheUninstallerChangesNoCounter) {
    m.files.insert("C:/Program Files/kvbProtector/uninstall.exe");  // half a pair does not count
    run();
    EXPECT_TRUE(m.commands.empty());
    EXPECT_EQ(m.counter("unInsOk"), "missing");
    EXPECT_EQ(m.counter("unInsErr"), "missing");
    EXPECT_TRUE(m.logged("执行卸载KVB"));
}

TEST_F(UninstallTest, AServiceStoppedWithinTheFirstSecondCountsOneSuccess) {
    counters(1, 2);
    m.installOn("C:/", "Program Files (x86)");
    m.installOn("C:/", "Program Files");
    m.installOn("D:/", "Program Files");
    run();
    // Every drive's uninstaller runs, the 32-bit programs' folder before the native one.
    ASSERT_EQ(m.commands.size(), 2u);
    EXPECT_EQ(m.commands[0], (std::vector<std::string>{"C:/Program Files (x86)/kvbProtector/uninstall.exe", "/S"}));
    EXPECT_EQ(m.commands[1], (std::vector<std::string>{"D:/Program Files/kvbProtector/uninstall.exe", "/S"}));
    EXPECT_TRUE(m.logged("卸载结束：sRet = done"));
    // The thread sleeps before it asks, so even a service that is already stopped costs one sleep.
    EXPECT_EQ(m.sleeps, 1);
    EXPECT_TRUE(m.logged("卸载KVB成功"));
    EXPECT_EQ(m.counter("unInsOk"), "2");
    EXPECT_EQ(m.counter("unInsErr"), "2");
}

TEST_F(UninstallTest, AServiceStillRunningAfterEightSecondsCountsOneFailure) {
    m.installOn("C:/", "Program Files");
    // More positive answers than the wait can use up: the clock stands at 8000 after the eighth
    // check, which is no longer below the limit of 8000, so the loop ends.
    m.runningChecks = 100;
    run();
    EXPECT_EQ(m.sleeps, 8);
    EXPECT_TRUE(m.logged("检查KVB运行状态结束"));
    EXPECT_TRUE(m.logged("卸载KVB失败"));
    // No file was prepared, so the failure count goes from 0 to 1 and the success key is never
    // written.
    EXPECT_EQ(m.counter("unInsErr"), "1");
    EXPECT_EQ(m.counter("unInsOk"), "missing");
}

}  // namespace
}  // namespace qwt::shelltest
