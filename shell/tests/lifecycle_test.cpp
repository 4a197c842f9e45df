// The lifecycle of the main view library: the record of the start, the service library and the
// database upgrade with the repairs after it, the login's answer to the host, the home page, and
// the exit with the hall edition's backup.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <dlfcn.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "kernel/maindb.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/win/sync.h"
#include "platform/win/ini.h"
#include "shell/base/shellstate.h"
#include "shell/exports.h"
#include "shell/lifecycle.h"
#include "shell/repairs/repairs.h"
#include "shell/tests/shell_env.h"

namespace qwt::shelltest {
namespace {

namespace fs = std::filesystem;
using shell::State;

std::string tempFolder(QTemporaryDir& dir) { return dir.path().toStdString() + "/"; }

void writeFile(const std::string& file, const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A library folder of its own: the service library of the program folder and a service
// configuration that loads nothing.
std::string libraryFolder(QTemporaryDir& dir, bool withServiceLib, bool withConfig) {
    const std::string folder = tempFolder(dir);
    if (withServiceLib) {
        fs::create_directories(folder + "Common");
        fs::create_symlink(std::string(QWT_APP_DIR) + "/Common/tollhouse.so", folder + "Common/tollhouse.so");
    }
    if (withConfig) writeFile(folder + "ServiceConfig.app", "<?xml version=\"1.0\"?><ServiceConfig/>");
    return folder;
}

// --- the record of the start ---------------------------------------------------------------

struct HostProgramCase {
    const char* program;
    bool expected;
    const char* logLine;
};

class HostStartTest : public ShellTest, public ::testing::WithParamInterface<HostProgramCase> {};

TEST_P(HostStartTest, ExpectedHostsCountTheRunAndSetTheStartEventOthersStartTheUninstaller) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    const std::string folder = tempFolder(dir);
    const std::string ini = folder + "KvbLog/RunStat.ini";
    writeFile(ini, "[KVB]\nKvbRunOk=4\n");
    State().startEvent.reset();
    win::NamedEvent::unlinkName("StartedTessaryQWT__");

    EXPECT_EQ(shell::RecordHostStart(folder, "/opt/x/" + std::string(c.program)), c.expected);
    // The record is written beside the start; what follows reads it once it is done.
    shell::FinishHostStartRecord();

    const std::string today = formatDateTime("yyyy-MM-dd", now());
    const std::string log = folder + "KvbLog/KBVLog_MainExe[" + today + "].log";
    EXPECT_TRUE(WaitForText(log, c.logLine, 2000)) << ReadText(log);
    win::NamedEvent event("StartedTessaryQWT__");
    if (c.expected) {
        EXPECT_EQ(win::ReadIniString(ini, "KVB", "KvbRunOk", ""), "5");
        const std::string at = win::ReadIniString(ini, "KVB", "KvbRunOkTime", "");
        EXPECT_EQ(at.size(), 19u);
        EXPECT_EQ(at.substr(0, 10), today);
        ASSERT_TRUE(State().startEvent);
        EXPECT_TRUE(event.wait(0)) << "the launcher waits for this event";
    } else {
        EXPECT_EQ(win::ReadIniString(ini, "KVB", "KvbRunOk", ""), "4");
        EXPECT_FALSE(State().startEvent);
        EXPECT_FALSE(event.wait(0));
        // The uninstall thread reports in the same log; without companion services it ends there.
        EXPECT_TRUE(WaitForText(log, "执行卸载KVB", 2000));
        EXPECT_TRUE(WaitForText(log, "iReInsTimes = 0 ,ireErrTimes=0", 2000));
    }
    State().startEvent.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, HostStartTest,
    ::testing::Values(HostProgramCase{"TessaryQWT", true, "TessaryQWT启动成功"},
                      HostProgramCase{"tessaryqwt2", true, "TessaryQWT2启动成功"},
                      HostProgramCase{"shell_tests", false, "TessaryQWT启动失败，开始尝试卸载重装"}));

// Two starts recorded one after the other, the first still being written: neither count is lost.
TEST_F(ShellTest, RecordsOfTheStartFollowEachOtherWithoutLosingACount) {
    QTemporaryDir dir;
    const std::string folder = tempFolder(dir);
    const std::string ini = folder + "KvbLog/RunStat.ini";
    writeFile(ini, "[KVB]\nKvbRunOk=4\n");
    State().startEvent.reset();
    ASSERT_TRUE(shell::RecordHostStart(folder, "/opt/x/TessaryQWT"));
    ASSERT_TRUE(shell::RecordHostStart(folder, "/opt/x/TessaryQWT2"));
    shell::FinishHostStartRecord();
    EXPECT_EQ(win::ReadIniString(ini, "KVB", "KvbRunOk", ""), "6");
    State().startEvent.reset();
}

// --- InitSubApp: service library, configuration, upgrade and repairs -------------------------

TEST(StartupRepairs, RunInTheirFixedOrder) {
    const std::vector<std::pair<std::string, bool (*)()>> expected{
        {"DoNsrDataTransfer", &shell::repairs::DoNsrDataTransfer},
        {"TBZxfjkcPoXX", &shell::repairs::TBZxfjkcPoXX},
        {"RepairZxfjkcZnjyGX", &shell::repairs::RepairZxfjkcZnjyGX},
        {"UpdateNsrKHYH", &shell::repairs::UpdateNsrKHYH},
        {"HintAndRepairJKZB", &shell::repairs::HintAndRepairJKZB},
        {"UpdateTzggIsRead", &shell::repairs::UpdateTzggIsRead},
        {"Repair6WBZ", &shell::repairs::Repair6WBZ},
    };
    const auto& list = shell::StartupRepairs();
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, expected[i].first);
        EXPECT_EQ(list[i].run, expected[i].second) << list[i].name;
    }
}

class StartSubAppTest : public ShellTest {};

// The open runs beside the start: StartSubApp is back while the upgrade is still held, and what
// needs the database waits for it (the windows answering meanwhile), then the repairs run, once.
TEST_F(StartSubAppTest, TheOpenRunsBesideTheStartAndWhatNeedsItWaitsThenTheRepairsRunOnce) {
    QTemporaryDir dir;
    const std::string folder = libraryFolder(dir, true, true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> upgradeEnded{false};
    env().company->duringUpgrade = [released, &upgradeEnded] {
        released.wait();
        upgradeEnded = true;
    };
    int repairsRun = 0;

    ASSERT_TRUE(shell::StartSubApp(folder, [&] { ++repairsRun; }));
    EXPECT_FALSE(State().databaseOpening.done()) << "the start did not wait for the open";
    EXPECT_EQ(repairsRun, 0);
    // Released from the event loop the wait keeps running.
    bool loopRan = false;
    QTimer::singleShot(0, [&] {
        loopRan = true;
        release.set_value();
    });
    EXPECT_TRUE(shell::FinishDatabaseStart());
    EXPECT_TRUE(loopRan) << "the wait kept the event loop running";
    EXPECT_TRUE(upgradeEnded);
    EXPECT_EQ(repairsRun, 1);
    EXPECT_TRUE(shell::FinishDatabaseStart());
    EXPECT_EQ(repairsRun, 1) << "the repairs run once";
    EXPECT_TRUE(env().ui->messages().empty());
}

// A failed open is told once, in the company manager's words (or a reason of the start's own),
// and nothing runs after it.
TEST_F(StartSubAppTest, AFailedOpenIsToldOnceAndRunsNoRepair) {
    QTemporaryDir dir;
    const std::string folder = libraryFolder(dir, true, true);
    for (const std::string text : {"数据库升级失败：磁盘已满", ""}) {
        env().reset();
        env().company->upgradeOk = false;
        env().company->errorText = text;
        int repairsRun = 0;
        ASSERT_TRUE(shell::StartSubApp(folder, [&] { ++repairsRun; }));
        EXPECT_FALSE(shell::FinishDatabaseStart());
        EXPECT_FALSE(shell::FinishDatabaseStart()) << "a failed open stays failed";
        const std::string told = text.empty() ? "连接代扣代缴数据库失败！" : text;
        EXPECT_EQ(env().ui->messages(), std::vector<std::string>{told}) << "told once";
        EXPECT_EQ(repairsRun, 0);
    }
}

// ExtraInit after a failed open: the user was told, no login window, the host is refused.
TEST_F(StartSubAppTest, ExtraInitAfterAFailedOpenLogsNobodyIn) {
    QTemporaryDir dir;
    env().company->upgradeOk = false;
    env().company->errorText = "数据库无法打开，可能已经损坏！";
    env().company->loginOk = true;
    ASSERT_TRUE(shell::StartSubApp(libraryFolder(dir, true, true), {}));
    std::string params;
    ExtraInit(0, 0, &params);
    EXPECT_EQ(params, "ExecuteRet=False;returncode=1");
    EXPECT_EQ(env().company->systemLogins, 0);
    EXPECT_EQ(env().ui->messages(), std::vector<std::string>{"数据库无法打开，可能已经损坏！"});
}

// On a first start the wizard shows before the service configuration's plug-ins load: here the
// configuration names a plug-in that is not there, so the wizard came first, and it goes before
// the reason is told (once). Any file the database could already be in keeps the start the usual
// way: nothing shown early.
TEST_F(StartSubAppTest, OnAFirstStartTheWizardShowsBeforeThePluginsAndGoesBeforeAFailureIsTold) {
    const std::vector<std::string> possible = PossibleMainDatabaseFiles(*env().platform, {"M9"});
    ASSERT_EQ(possible.size(), 3u);
    ASSERT_EQ(possible[0], env().platform->UserDataFolder() + "Data/Portal.db");
    ASSERT_EQ(possible[2], env().programFolder() + "M9/Data/RAZEROData.db");
    // -1: no file; else the one planted.
    for (int planted = -1; planted < static_cast<int>(possible.size()); ++planted) {
        SCOPED_TRACE(planted < 0 ? std::string("none") : possible[static_cast<std::size_t>(planted)]);
        env().reset();
        QTemporaryDir dir;
        const std::string folder = libraryFolder(dir, true, false);
        writeFile(folder + "ServiceConfig.app", "<?xml version=\"1.0\"?><ServiceConfig><Module Path=\"absent.so\"/></ServiceConfig>");
        const std::string plantedFile = planted < 0 ? std::string() : possible[static_cast<std::size_t>(planted)];
        if (!plantedFile.empty()) writeFile(plantedFile, "data");
        std::vector<std::string> seen;
        State().showRegistrationEarly = [&] { seen.push_back("wizard"); };
        State().dropEarlyRegistration = [&] { seen.push_back("dropped, boxes before: " + std::to_string(env().infoBoxes.size())); };

        EXPECT_FALSE(shell::StartSubApp(folder, {}));
        const std::vector<std::string> expected =
            planted < 0 ? std::vector<std::string>{"wizard", "dropped, boxes before: 0"} : std::vector<std::string>{};
        EXPECT_EQ(seen, expected);
        ASSERT_EQ(env().infoBoxes.size(), 1u) << "told once";
        EXPECT_NE(env().infoBoxes[0].find("absent.so"), std::string::npos) << env().infoBoxes[0];
        if (!plantedFile.empty()) {
            fs::remove(plantedFile);
            std::error_code ec;
            fs::remove(fs::path(plantedFile).parent_path(), ec);  // only when it was made for it (empty)
        }
    }
}

TEST_F(StartSubAppTest, TheServiceLibraryLoadsOnceAndItsAbsenceStopsTheStart) {
    QTemporaryDir withLib, without;
    void* kept = State().serviceLibrary;
    State().serviceLibrary = nullptr;
    EXPECT_FALSE(shell::StartSubApp(libraryFolder(without, false, true), {}));
    EXPECT_EQ(env().infoBoxes, std::vector<std::string>{"初始化基础服务组件异常，请联系主管税务机关。"});

    EXPECT_TRUE(shell::InitServiceLib(libraryFolder(withLib, true, false)));
    void* loaded = State().serviceLibrary;
    ASSERT_NE(loaded, nullptr);
    // A second start finds it loaded and never looks in the folder again.
    EXPECT_TRUE(shell::InitServiceLib(libraryFolder(without, false, false)));
    EXPECT_EQ(State().serviceLibrary, loaded);
    if (kept) State().serviceLibrary = kept;
}

TEST_F(StartSubAppTest, AMissingServiceConfigurationShowsTheFactorysReason) {
    QTemporaryDir dir;
    int repairsRun = 0;
    EXPECT_FALSE(shell::StartSubApp(libraryFolder(dir, true, false), [&] { ++repairsRun; }));
    ASSERT_EQ(env().infoBoxes.size(), 1u);
    EXPECT_NE(env().infoBoxes[0].find("ServiceConfig.app"), std::string::npos) << env().infoBoxes[0];
    EXPECT_EQ(repairsRun, 0);
}

// --- the regional service centre -------------------------------------------------------------

struct AreaCase {
    const char* area;
    bool starts;
};

class ServiceCentreAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(ServiceCentreAreaTest, OnlyTheProvinceOutsideItsSpecialCityStartsTheCentre) {
    QTemporaryDir dir;
    const std::string folder = tempFolder(dir);
    const std::string program = folder + "Startup/qxServiceCenter/qxServiceCenter";
    EXPECT_EQ(shell::ServiceCentreProgramFor(folder, GetParam().area), "") << "no program, no start";
    writeFile(program, "");
    EXPECT_EQ(shell::ServiceCentreProgramFor(folder, GetParam().area), GetParam().starts ? program : "");
}

INSTANTIATE_TEST_SUITE_P(Areas, ServiceCentreAreaTest,
                         ::testing::Values(AreaCase{"441900", true}, AreaCase{"440000", true},
                                           AreaCase{"440300", false}, AreaCase{"4403", false},
                                           AreaCase{"450100", false}, AreaCase{"", false}));

TEST_F(ShellTest, TheServiceCentreIsToldTheWholeProvinceAndNeverStartsInTheHallEdition) {
    const std::string folder = env().programFolder() + "M9/Startup/qxServiceCenter/";
    const std::string seen = folder + "args.txt";
    writeFile(folder + "qxServiceCenter", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/args.txt\"\n");
    fs::permissions(folder + "qxServiceCenter", fs::perms::owner_all);

    env().globals->hall = true;
    shell::ExecuteQXFuWuZhongXin();
    env().globals->hall = false;
    shell::ExecuteQXFuWuZhongXin();
    // The region read is 441900; the centre always hears 440000.
    EXPECT_TRUE(WaitForText(seen, "ChannelId=doza;AreaCode=440000;Mode=start", 3000)) << ReadText(seen);
    EXPECT_EQ(ReadText(seen), "ChannelId=doza;AreaCode=440000;Mode=start\n") << "one start, not two";
    fs::remove_all(env().programFolder() + "M9");
}

// --- ExtraInit -------------------------------------------------------------------------------

struct LoginCase {
    bool loginOk;
    const char* paramsIn;
    const char* paramsOut;
};

class ExtraInitTest : public ShellTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(ExtraInitTest, WritesTheOutcomeIntoTheHostsParameterText) {
    const auto& c = GetParam();
    env().company->loginOk = c.loginOk;
    int loginsBeforeViews = -1;
    State().registerLoginViews = [&](IDKDJCompanyManager*) { loginsBeforeViews = env().company->systemLogins; };
    std::string params = c.paramsIn;
    ExtraInit(0, 0, &params);
    EXPECT_EQ(loginsBeforeViews, 0) << "the login windows are handed over before the login";
    EXPECT_EQ(params, c.paramsOut);
    EXPECT_EQ(env().company->systemLogins, 1);
    EXPECT_EQ(env().company->onLogined, &shell::OnLoginedEvent);
}

// After the login the user sees the company manager's text only when it says something: never an
// empty box after a login that went well, no box about leaving after they said yes to leaving, and
// a reason of ExtraInit's own when the login failed without one.
TEST_F(ShellTest, AfterTheLoginABoxOnlyWhenThereIsSomethingToSay) {
    struct Case {
        bool loginOk;
        const char* errorText;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {true, "", {}},
        {false, "用户取消操作。", {}},
        {false, "账号或密码错误。", {"账号或密码错误。"}},
        {false, "", {"登录失败，请重新启动客户端后再试。"}},
        {false, "  ", {"登录失败，请重新启动客户端后再试。"}},
    };
    for (const auto& c : cases) {
        env().reset();
        env().company->loginOk = c.loginOk;
        env().company->errorText = c.errorText;
        std::string params;
        ExtraInit(0, 0, &params);
        EXPECT_EQ(env().ui->messages(), c.shown) << c.errorText;
        EXPECT_EQ(env().ui->ops().size(), c.shown.size()) << c.errorText;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logins, ExtraInitTest,
    ::testing::Values(LoginCase{true, "", "ExecuteRet=True"},
                      LoginCase{true, "returncode=7;", "returncode=7;ExecuteRet=True"},
                      LoginCase{false, "A=1", "A=1;ExecuteRet=False;returncode=1"},
                      LoginCase{false, "ExecuteRet=x;returncode=0;", "ExecuteRet=False;returncode=1;"}));

// --- ShowFrmView and CloseCustomDBConn -------------------------------------------------------

TEST_F(ShellTest, ShowFrmViewEmbedsTheOneHomePage) {
    std::string params = "A=1";
    ASSERT_TRUE(ShowFrmView(0, 0, &params));
    QWidget* page = State().homePage.data();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(env().frame->currentView(), page);
    ASSERT_TRUE(ShowFrmView(0, 0, &params));
    EXPECT_EQ(State().homePage.data(), page) << "a later call shows the same page";
}

TEST_F(ShellTest, CloseCustomDBConnSignsOutOnlyAfterAnOnlineLogin) {
    env().company->method = TIdentifyMethod::imOffline;
    EXPECT_TRUE(CloseCustomDBConn(0, 0));
    EXPECT_EQ(env().identity->signOuts, 0);
    env().company->method = TIdentifyMethod::imAccount;
    EXPECT_TRUE(CloseCustomDBConn(0, 0));
    EXPECT_EQ(env().identity->signOuts, 1);
}

// --- exit and the hall edition's backup --------------------------------------------------------

class BackupTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        base = tempFolder(dir);
        places.tempPath = base + "temp/";
        places.dataPath = base + "data/";
        places.portalPath = base + "portal/";
        places.desktop = base + "desktop";
        for (const auto& f : {places.tempPath, places.desktop}) fs::create_directories(f);
        writeFile(places.dataPath + "RAZEROData.db", "withholding data");
        writeFile(places.portalPath + "Data/AppData.db", "portal data");
        writeFile(places.portalPath + "Data/TQAccount.db", "accounts");
    }
    std::vector<std::string> desktopFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(places.desktop)) out.push_back(e.path().filename().string());
        return out;
    }
    QTemporaryDir dir;
    std::string base;
    shell::BackupPlaces places;
};

TEST_F(BackupTest, ThePackageOfTheThreeDatabasesLandsOnTheDesktop) {
    ASSERT_EQ(shell::BackupDatabases(places, env().funcs.get(), env().ui.get()), 0);
    const auto files = desktopFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string& name = files[0];
    EXPECT_EQ(name.rfind("Backup_ALL_ALLDBFILE_", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("Backup_ALL_ALLDBFILE_").size() + 14 + 4) << name;
    EXPECT_EQ(env().ui->messages(),
              std::vector<std::string>{"备份成功，文件保存在桌面的 " + name + "，拷贝后请记得删除文件。"});
    // An independent reader finds the three packed databases in the package.
    const std::string cmd = "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                            "print(' '.join(sorted(n.split('_')[0] for n in z.namelist())))\" '" +
                            places.desktop + "/" + name + "' > '" + base + "names.txt'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadText(base + "names.txt"), "AppData RAZEROData TqAccount\n");
}

TEST_F(BackupTest, AFailedPackingOrCopyAnswersMinusOneAndTellsWhy) {
    fs::remove(places.portalPath + "Data/TQAccount.db");
    EXPECT_EQ(shell::BackupDatabases(places, env().funcs.get(), env().ui.get()), -1);
    EXPECT_EQ(env().ui->messages(), std::vector<std::string>{"备份出错，打包文件失败。"});

    writeFile(places.portalPath + "Data/TQAccount.db", "accounts");
    env().ui->clear();
    places.desktop = base + "no-such-desktop/inner";
    EXPECT_EQ(shell::BackupDatabases(places, env().funcs.get(), env().ui.get()), -1);
    EXPECT_EQ(env().ui->messages(), std::vector<std::string>{"备份出错，拷贝文件到桌面失败。"});
}

class LeaveTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        folder = tempFolder(dir);
        // The hall tool notes its arguments in its own folder, its working folder.
        const std::string tool = folder + "AppModules/RAZERO/Data/Foyerkit";
        writeFile(tool, "#!/bin/sh\necho \"$@\" > started.txt\n");
        fs::permissions(tool, fs::perms::owner_all);
        env().globals->hall = true;
    }
    std::string started() const { return folder + "AppModules/RAZERO/Data/started.txt"; }
    QTemporaryDir dir;
    std::string folder;
};

TEST_F(LeaveTest, TheHallEditionAsksAndStartsItsToolWhenTheUserJustLeaves) {
    env().ui->answer(2);  // 我要退出
    EXPECT_TRUE(shell::LeaveSubApp(folder));
    ASSERT_EQ(env().ui->calls().size(), 1u);
    EXPECT_EQ(env().ui->calls()[0].op, "MessageDlg");
    EXPECT_EQ(env().ui->calls()[0].args[0], "提醒");
    EXPECT_EQ(env().ui->calls()[0].args[2], "我要备份;我要退出;");
    EXPECT_TRUE(WaitForText(started(), "Event=OnExit", 3000));
}

TEST_F(LeaveTest, AFailedBackupKeepsTheToolUnstartedAndAnswersFalse) {
    env().ui->answer(1);  // 我要备份: nothing to pack here, the packing fails
    EXPECT_FALSE(shell::LeaveSubApp(folder));
    EXPECT_EQ(env().ui->messages().back(), "备份出错，打包文件失败。");
    EXPECT_FALSE(fs::exists(started()));
}

TEST_F(LeaveTest, NoQuestionAfterACompanySwitchNorOutsideTheHallEdition) {
    State().companySwitching = true;
    EXPECT_TRUE(shell::LeaveSubApp(folder));
    State().companySwitching = false;
    env().globals->hall = false;
    EXPECT_TRUE(shell::LeaveSubApp(folder));
    EXPECT_TRUE(env().ui->calls().empty());
}

// --- the exports of the plug-in, in the host's order -------------------------------------------

TEST_F(ShellTest, ThePluginExportsTheLifecycleInTheHostsOrder) {
    void* lib = dlopen((std::string(QWT_APP_DIR) + "/mainshell.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto init = reinterpret_cast<host::InitSubAppFn>(dlsym(lib, "InitSubApp"));
    auto extra = reinterpret_cast<host::ExtraInitFn>(dlsym(lib, "ExtraInit"));
    auto show = reinterpret_cast<host::ShowFrmViewFn>(dlsym(lib, "ShowFrmView"));
    auto close = reinterpret_cast<host::CloseCustomDBConnFn>(dlsym(lib, "CloseCustomDBConn"));
    auto free = reinterpret_cast<host::FreeDLLProcFn>(dlsym(lib, "FreeDLLProc"));
    auto air = reinterpret_cast<host::AirInitFn>(dlsym(lib, "AirInit"));
    ASSERT_TRUE(init && extra && show && close && free && air);

    env().company->loginOk = true;
    EXPECT_TRUE(init(0, 0));
    std::string params;
    extra(0, 0, &params);
    EXPECT_EQ(params, "ExecuteRet=True");
    std::string showParams;
    EXPECT_TRUE(show(0, 0, &showParams));
    EXPECT_NE(env().frame->currentView(), nullptr);
    EXPECT_TRUE(close(0, 0));
    EXPECT_EQ(env().identity->signOuts, 1);
    EXPECT_TRUE(free(0, 0));
    air(0, 0, 0);
    // The plug-in stays loaded: the frame still holds its home page.
}

}  // namespace
}  // namespace qwt::shelltest
