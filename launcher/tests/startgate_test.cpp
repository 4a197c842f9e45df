// The program startgate itself, copied into a temporary program folder with the control library
// and a stand-in host named "TessaryQWT2" that reports what it was handed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "kernel/win/sync.h"
#include "launcher/core/launchenv.h"
#include "launcher/core/launchlog.h"
#include "launcher/core/regionfiles.h"
#include "platform/win/ini.h"
#include "platform/win/spawn.h"

namespace {

namespace fs = std::filesystem;

class G4Startgate : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder + "locks");
        ::setenv("QWT_LOCK_DIR", (folder + "locks").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        fs::create_directories(folder + "Modules");
        fs::copy_file(QWT_APP_DIR "/startgate", folder + "startgate");
        fs::copy_file(QWT_APP_DIR "/Modules/TQIOCtl.so", folder + "Modules/TQIOCtl.so");
        fs::copy_file(QWT_LAUNCHER_FAKEHOST, folder + "TessaryQWT2");
        // Owner-only, as the program keeps its own files and folders.
        for (const char* rel : {"locks", "Modules", "startgate", "Modules/TQIOCtl.so", "TessaryQWT2"})
            fs::permissions(folder + rel, fs::perms::owner_all, fs::perm_options::replace);
        // Region Beijing, withholding-unit edition (no edition marker files).
        const std::string cfg = folder + "AppComs/Main/TQStatic.cfg";
        qwt::win::WriteIniString(cfg, "StaticInfo", "areacode", "11");
        qwt::win::WriteIniString(cfg, "StaticInfo", "appType", "PF0`QU`YN");
        qwt::win::WriteIniString(cfg, "StaticInfo", "InnerVerType", "2");
        fs::create_directories(folder + "AppModules/RAZERO/Data");
    }
    void TearDown() override {
        qwt::win::NamedEvent::unlinkName("StartedTessaryQWT__");
        ::unsetenv("QWT_LOCK_DIR");
    }

    // Runs the copied program in its folder; its exit code, or -1 when it had to be stopped.
    int runStartgate(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{folder + "startgate"};
        argv.insert(argv.end(), args.begin(), args.end());
        const int pid = qwt::win::SpawnProgram(argv, folder);
        if (pid <= 0) return -2;
        int exitCode = 0;
        if (qwt::win::WaitProgram(pid, 90000, exitCode) != 1) {
            ::kill(pid, SIGKILL);
            qwt::win::WaitProgram(pid, 5000, exitCode);
            return -1;
        }
        return exitCode;
    }

    std::string todaysLog() const {
        return qwt::test::readFile(folder + "KvbLog/KBVLog_[" + qwt::formatDateTime("yyyy-MM-dd", qwt::today()) +
                                   "].log");
    }

    const qwt::test::TempFolder tmp_{"g4startgate"};
    const std::string folder = tmp_.folder();
};

TEST_F(G4Startgate, SecondStartEndsSilentlyWhileTheFirstRuns) {
    {
        qwt::win::NamedMutex first("__Muti_Lumora_SH__", true);
        ASSERT_TRUE(first.owned());
        EXPECT_EQ(runStartgate({"arg"}), 0);
        EXPECT_FALSE(fs::exists(folder + "KvbLog")) << "not a single log line";
        EXPECT_FALSE(fs::exists(folder + "TessaryQWT2.got"));
        EXPECT_FALSE(fs::exists(folder + "RunEnvironment.ini"));
    }
    // Once the first has ended, a start goes ahead.
    EXPECT_EQ(runStartgate({"arg"}), 0);
    EXPECT_TRUE(fs::exists(folder + "KvbLog"));
    EXPECT_TRUE(fs::exists(folder + "TessaryQWT2.got"));
}

TEST_F(G4Startgate, HostGetsItsDecipheredParametersAndTheStartIsLoggedAndCounted) {
    EXPECT_EQ(runStartgate({"x y;z=1", "second"}), 0);

    const std::string got = qwt::test::readFile(folder + "TessaryQWT2.got");
    EXPECT_NE(got.find("argc=1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("deciphered=1\n"), std::string::npos) << got;
    EXPECT_TRUE(std::regex_search(got, std::regex("params=MicroAppCode=M9;Token=[0-9A-F]{32} framecode=A01;"
                                                  "NeedSjNbglSvr=0;NeedRegNbglSvr=Nerver;debug=0; "
                                                  "QXDKDJBEGINx y;z=1QXDKDJEND    --disable-gpu\n")))
        << got;
    const std::string hex = qwt::win::ReadIniString(folder + "RunEnvironment.ini", "RunEnv", "3rdParams", "");
    EXPECT_EQ(hex.size() % 32, 0u);
    EXPECT_EQ(got.find(hex), std::string::npos);

    const std::string log = todaysLog();
    EXPECT_TRUE(std::regex_search(
        log, std::regex("(^|\n)\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}: \\[Trd:\\d+\\]开始启动TessaryQWT2\r\n")))
        << log;
    EXPECT_EQ(log.find("失败或超时"), std::string::npos) << log;
    EXPECT_EQ(log.find("启动TessaryQWT.exe"), std::string::npos) << "no service, no first host";
    const std::string stat = folder + "KvbLog/RunStat.ini";
    EXPECT_EQ(qwt::win::ReadIniString(stat, "Lumora_SH", "runCount", ""), "1");
    EXPECT_EQ(qwt::win::ReadIniString(stat, "Lumora_SH", "runWithOutKVB", ""), "1");
}

// The newcomer run's probe comes from the host's probe module beside the program, opened only when
// the run asks for it: asked for with no module there, the start says so in its log and goes on.
TEST_F(G4Startgate, TheUiProbeModuleIsOpenedOnlyWhenAskedFor) {
    for (const bool asked : {false, true}) {
        if (asked) ::setenv("QWT_UI_PROBE", (folder + "probe").c_str(), 1);
        EXPECT_EQ(runStartgate({}), 0);
        ::unsetenv("QWT_UI_PROBE");
        EXPECT_TRUE(fs::exists(folder + "TessaryQWT2.got")) << "the start went on";
        const std::string log = todaysLog();
        EXPECT_EQ(log.find("未能加载界面探针模块：" + folder + "hostprobe.so") != std::string::npos, asked) << log;
        fs::remove(folder + "TessaryQWT2.got");
    }
}

}  // namespace
