/*
 * Tests the service check, the installation of the service, the run statistics and the process
 * search without touching real services. A LaunchEnv filled with lambdas answers the commands, the
 * process list and the clock, and the fixture records the commands and wait hints. The code under
 * test writes its INI file and log into a temporary folder, where the tests read them back.
 * Running the installer switches the fixture to a second set of answers, which is how a successful
 * or failed installation is played.
 */
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

#include "kernel/rtl/companionlog.h"
#include "launcher/core/kvbcheck.h"
#include "launcher/core/tests/tempfolder.h"
#include "platform/win/ini.h"

using namespace qwt;
using namespace qwt::launcher;
using qwt::test::TempFolder;

// A launcher start on a machine whose command answers and processes the test gives.
class G3KvbCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test works with an empty folder
        // path.
        ASSERT_FALSE(dir_.folder().empty());
        env_.programFolder = dir_.folder();
        // Every reading of the clock moves it one second on.
        env_.now = [this] { return TDateTime(clock_.value + (ticks_++) / 86400.0); };
        env_.runCapture = [this](const std::vector<std::string>& argv) {
            calls_.push_back(argv);
            // The installer's own call is recorded too, but from then on the answers come from
            // afterInstall_. A test that leaves that map empty plays an installation that changed
            // nothing.
            if (argv.front() == installer()) {
                installed_ = true;
                return std::string("installer says hi");
            }
            const auto& answers = installed_ ? afterInstall_ : answers_;
            const auto it = answers.find(argv.front());
            // A program without an entry answers with empty text, which the check takes as nothing
            // found.
            return it == answers.end() ? std::string() : it->second;
        };
        env_.processes = [this] { return processes_; };
        env_.showWaitHint = [this](const std::string& text) { hints_.push_back("show " + text); };
        env_.closeWaitHint = [this] { hints_.push_back("close"); };
        env_.pump = [] {};
    }

    std::string installer() const { return dir_.folder() + "kvbSetup"; }
    std::string stat(const char* section, const char* key) const {
        return win::ReadIniString(dir_.folder() + "KvbLog/RunStat.ini", section, key, "<none>");
    }
    // clock_ itself stays at 09:00:00 and only ticks_ advances, so this names the log of the
    // test's day however often the clock was read.
    std::string log() const { return g3test::ReadAll(CompanionLogFile(dir_.folder(), "", clock_)); }

    TempFolder dir_{"g3launch."};
    LaunchEnv env_;
    TDateTime clock_ = encodeDateTime(2026, 12, 11, 9, 0, 0);
    int ticks_ = 0;
    std::map<std::string, std::string> answers_, afterInstall_;  // program -> its output
    bool installed_ = false;
    std::vector<win::ProcessEntry> processes_;
    std::vector<std::vector<std::string>> calls_;
    std::vector<std::string> hints_;
};

TEST_F(G3KvbCheck, NetStartSayingAlreadyStartedCountsWithoutAskingFurther) {
    answers_["net"] = "请求的服务已经启动。";
    answers_["sc"] = "STATE : 1 STOPPED";

    EXPECT_TRUE(CheckKvbService(env_));

    // One call shows that the "STOPPED" prepared for sc was not asked for.
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], (std::vector<std::string>{"net", "start", "KVB Service"}));
    EXPECT_EQ(stat("KVB", "KvbStarted"), "1");
    const std::string text = log();
    EXPECT_NE(text.find(" 开始检查KBV运行状态\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]checkKVBIsStarted  返回True\r\n"), std::string::npos);
    // The log writes true as -1 here and false as 0 in the tests below.
    EXPECT_NE(text.find("  检查结束，result = -1\r\n"), std::string::npos);
}

TEST(G3KvbCheckSteps, EachTestFallsThroughToTheNextWhenItFindsNothing) {
    struct Case {
        const char* net;
        const char* sc;
        bool process;
        bool expected;
        std::size_t commands;
    };
    // The last column counts commands: 1 when the net answer settles it, 2 when sc is asked as
    // well. Looking through the process list is not a command, so the row "System error 5" with a
    // stopped sc and a running process still expects 2.
    const Case cases[] = {
        {"The KVB Service service is RUNNING", "", false, true, 1},
        {"The service was started successfully.", "", false, true, 1},
        {"SUCCESS", "", false, true, 1},
        {"服务启动成功", "", false, true, 1},
        {"", "STATE : 4  RUNNING", false, true, 2},
        {"System error 5", "STATE : 1  STOPPED", true, true, 2},
        {"", "", false, false, 2},
    };
    for (const Case& c : cases) {
        const TempFolder dir("g3launch.");
        LaunchEnv env;
        env.programFolder = dir.folder();
        env.now = [] { return encodeDateTime(2026, 12, 11, 9, 0, 0); };
        std::size_t commands = 0;
        env.runCapture = [&](const std::vector<std::string>& argv) {
            ++commands;
            // The whole argument list is compared, including the spelling: "KVB Service" for net,
            // "KVB service" for sc. Any other command gets an answer that matches no row.
            if (argv == std::vector<std::string>{"net", "start", "KVB Service"}) return std::string(c.net);
            if (argv == std::vector<std::string>{"sc", "query", "KVB service"}) return std::string(c.sc);
            return std::string("unexpected");
        };
        env.processes = [&] {
            // An unrelated process is present in each row, so a list that is merely not empty does
            // not count as a find.
            std::vector<win::ProcessEntry> list{{1, 0, "init", "/sbin/init"}};
            if (c.process) list.push_back({4242, 1, "KVB_Service", "/opt/kvb/KVB_Service"});
            return list;
        };
        EXPECT_EQ(checkKVBIsStarted(env, true), c.expected) << c.net << " / " << c.sc;
        EXPECT_EQ(commands, c.commands) << c.net << " / " << c.sc;
    }
}

TEST_F(G3KvbCheck, StoppedWithoutInstallerOrProcessCountsRunsWithoutTheService) {
    answers_["net"] = "System error 1058";
    answers_["sc"] = "STATE : 1  STOPPED";
    // "kvb_service_old" only begins with the service's name and must not be taken for it.
    processes_ = {{::getpid(), 1, "launcher_core_tests", ""}, {77, 1, "kvb_service_old", ""}};

    // Two rounds show that the counters add up across starts instead of being set to 1 again.
    for (int run = 1; run <= 2; ++run) {
        const bool running = CheckKvbService(env_);
        EXPECT_FALSE(running);
        RecordRunStat(env_, running);
    }
    EXPECT_EQ(stat("KVB", "KvbStarted"), "0");
    EXPECT_EQ(stat("Lumora_SH", "runCount"), "2");
    EXPECT_EQ(stat("Lumora_SH", "runWithOutKVB"), "2");
    EXPECT_EQ(stat("Lumora_SH", "runWithKVB"), "<none>");
    EXPECT_EQ(stat("KVB", "InsTime"), "<none>");
    // Only the date and the blank after it are compared, since the time depends on how often the
    // clock was read before.
    EXPECT_EQ(stat("Lumora_SH", "runTime").substr(0, 11), "2026-12-11 ");
    EXPECT_TRUE(hints_.empty());
    const std::string text = log();
    EXPECT_NE(text.find("]checkKVBIsStarted  返回 System error 1058\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]checkKVBIsStarted sc query 返回 STATE : 1  STOPPED\r\n"), std::string::npos);
    EXPECT_NE(text.find("]checkKVBIsStarted FindProcess 返回 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("]未找到kvbSetup.exe\r\n"), std::string::npos);
    EXPECT_NE(text.find("  检查结束，result = 0\r\n"), std::string::npos);

    // A run with the service raises its own counter to 1 and the common one from 2 to 3.
    RecordRunStat(env_, true);
    EXPECT_EQ(stat("Lumora_SH", "runWithKVB"), "1");
    EXPECT_EQ(stat("Lumora_SH", "runCount"), "3");
}

TEST_F(G3KvbCheck, FailedInstallationCountsAnErrorAndKeepsTheTimeItBegan) {
    g3test::WriteAll(installer(), "#!/bin/sh\n", 0700);
    // Different starting values show which counter moves: the errors go from 4 to 5, the successes
    // stay at 2.
    g3test::WriteAll(dir_.folder() + "KvbLog/RunStat.ini", "[KVB]\r\nInsErrCount=4\r\nInsOkCount=2\r\n");

    EXPECT_FALSE(CheckKvbService(env_));

    // net, sc, then the installer, then net and sc again.
    ASSERT_EQ(calls_.size(), 5u);
    // Index 2 is the installer, after the first net and sc; the check is then repeated in full at
    // 3 and 4.
    EXPECT_EQ(calls_[2], (std::vector<std::string>{installer(), "/S"}));
    EXPECT_EQ(stat("KVB", "InsErrCount"), "5");
    EXPECT_EQ(stat("KVB", "InsOkCount"), "2");
    EXPECT_EQ(stat("KVB", "KvbStarted"), "0");
    // Clock readings: the first log line, three more up to the installation's start.
    const std::string began = stat("KVB", "InsTime");
    // The first reading adds 0 s, so the fifth gives 09:00:04. One more clock reading before the
    // installation, for example for a new log line, would shift this value.
    EXPECT_EQ(began, formatDateTime("yyyy-MM-dd hh:mm:ss", TDateTime(clock_.value + 4 / 86400.0)));
    // The hint is closed although the installation failed; otherwise it would stay on the screen.
    EXPECT_EQ(hints_, (std::vector<std::string>{"show 正在初始化，请稍候...", "close"}));
    const std::string text = log();
    EXPECT_NE(text.find("]开始安装：" + installer() + "\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("]安装结束：sRet = installer says hi\r\n"), std::string::npos);
    EXPECT_NE(text.find("]安装结束：checkKVBIsStarted = 0\r\n"), std::string::npos);
}

TEST_F(G3KvbCheck, InstallationAfterWhichTheServiceRunsCountsASuccess) {
    g3test::WriteAll(installer(), "#!/bin/sh\n", 0700);
    // Only the answers after the installation name a running service, so the first check has to
    // fail and the installer has to run before the result can be true.
    afterInstall_["net"] = "The KVB Service service was started successfully.";

    EXPECT_TRUE(CheckKvbService(env_));
    EXPECT_EQ(stat("KVB", "InsOkCount"), "1");
    // The error counter is not written as 0 on success; its key stays absent.
    EXPECT_EQ(stat("KVB", "InsErrCount"), "<none>");
    EXPECT_EQ(stat("KVB", "KvbStarted"), "1");
    EXPECT_NE(log().find("]安装结束：checkKVBIsStarted = -1\r\n"), std::string::npos);
}

TEST_F(G3KvbCheck, AnInstallerOthersCouldHaveChangedIsNeverRun) {
    // Mode 0777 lets the group and all others write the file, which is the reason the log line
    // below gives.
    g3test::WriteAll(installer(), "#!/bin/sh\n", 0777);

    EXPECT_FALSE(CheckKvbService(env_));
    for (const auto& argv : calls_) EXPECT_NE(argv.front(), installer());
    EXPECT_TRUE(hints_.empty());
    // The refusal comes before the record of the installation, so no start time is left behind.
    EXPECT_EQ(stat("KVB", "InsTime"), "<none>");
    EXPECT_NE(log().find("]" + installer() + " 未通过安全检查：文件可被其他用户修改\r\n"), std::string::npos) << log();
}

TEST_F(G3KvbCheck, AnUnwritableStatisticsFileFailsTheInstallationPathButNotTheStart) {
    g3test::WriteAll(installer(), "#!/bin/sh\n", 0700);
    // A folder in place of the file makes writing fail for root too, whom permission bits would
    // not stop.
    std::filesystem::create_directories(dir_.folder() + "KvbLog/RunStat.ini");  // a folder: unreadable as INI

    EXPECT_FALSE(CheckKvbService(env_));
    EXPECT_TRUE(hints_.empty()) << "the installer is not run without its record";
    // Statistics are a side matter: failing to write them must not throw into the start.
    EXPECT_NO_THROW(RecordRunStat(env_, false));
}

TEST(G3FindProcess, MatchesByNameAndCountsByParent) {
    const int self = ::getpid();
    const int gone = 0x3ffffff0;  // above any pid_max
    // The entries differ by parent: 100 is a child of the test, 101 belongs to process 1, and 102
    // has a parent that no longer exists.
    const std::vector<win::ProcessEntry> list{
        {self, ::getppid(), "kvb_service", "/work/kvb_service"},
        {100, self, "KVB_Service", "/opt/kvb/KVB_Service"},
        {101, 1, "kvb_service", "/opt/kvb/kvb_service"},
        {102, gone, "kvb_service", ""},
        {103, 1, "other", "/usr/bin/other"},
    };
    struct Case {
        const char* name;
        int pid;
        bool excludeSelf;
        int mode;
        bool found;
        int id;
    };
    // With the test itself excluded, mode 1 finds its child 100, mode 2 finds 101, mode 3 finds
    // the orphan 102, and the unknown mode 7 gives 100 as mode 0 does. A given pid wins over the
    // mode, as 101 with mode 1 shows. Plain names match whole and in either case, paths only in
    // exact case. "other" in mode 1 is not found, yet its id 103 is still reported.
    const Case cases[] = {
        {"kvb_service", 0, false, 0, true, self},  {"kvb_service", 0, true, 0, true, 100},
        {"kvb_service", 0, true, 1, true, 100},    {"kvb_service", 0, true, 2, true, 101},
        {"kvb_service", 0, false, 2, true, self},  {"kvb_service", 0, true, 3, true, 102},
        {"kvb_service", 0, true, 7, true, 100},    {"kvb_service", 101, false, 1, true, 101},
        {"kvb_service", 555, false, 0, false, 0},  {"/opt/kvb/kvb_service", 0, false, 0, true, 101},
        {"/opt/KVB/kvb_service", 0, false, 0, false, 0}, {"other", 0, false, 1, false, 103},
        {"kvb", 0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        // Preset to -1 so that an expected 0 proves the function wrote the id itself.
        int found = -1;
        EXPECT_EQ(FindProcess(list, c.name, c.pid, found, c.excludeSelf, c.mode), c.found)
            << c.name << " pid " << c.pid << " mode " << c.mode;
        EXPECT_EQ(found, c.id) << c.name << " pid " << c.pid << " mode " << c.mode;
    }
    EXPECT_TRUE(IsProcessAlive(self));
    // For kill(2), 0 means the caller's process group and -1 every process it may signal, so a
    // bare probe with them could succeed; both have to answer false.
    EXPECT_FALSE(IsProcessAlive(0));
    EXPECT_FALSE(IsProcessAlive(-1));
    EXPECT_FALSE(IsProcessAlive(gone));
}
