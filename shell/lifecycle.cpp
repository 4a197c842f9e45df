#include "shell/lifecycle.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/text.h"
#include "kernel/maindb.h"
#include "kernel/rendezvous.h"
#include "platform/host/anchorage.h"
#include "platform/win/ini.h"
#include "platform/win/processes.h"
#include "platform/win/winmsg.h"
#include "shell/base/shellstate.h"
#include "shell/companion.h"
#include "shell/repairs/repairs.h"
#include "shell/uninskvb.h"
#include "viewfw/failurereport.h"

namespace qwt::shell {

namespace {

constexpr const char* kServiceLibFailed = "初始化基础服务组件异常，请联系主管税务机关。";
// The company manager's text for a login the user left on purpose (and confirmed leaving).
constexpr const char* kUserLeft = "用户取消操作。";
// Said when the login failed and the company manager gave no reason.
constexpr const char* kLoginFailedNoReason = "登录失败，请重新启动客户端后再试。";

QString qtext(const std::string& s) { return QString::fromStdString(s); }

// The service library's missing pieces go to the debugger's channel: the logger lives in the
// library that failed to load.
void debugOutput(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

std::string backupStamp() { return formatDateTime("yyyymmddhhnnss", now()); }

constexpr const char* kNoCompanyManager = "创建代扣代缴系统管理接口失败！";
// Said when the open failed and the company manager gave no reason.
constexpr const char* kDatabaseFailed = "连接代扣代缴数据库失败！";

// The login cannot start: the database did not open (the user was told).
struct DatabaseNotOpen : std::exception {};

// The event loops waiting for the database's open (this thread's only); its end quits them all.
std::vector<QEventLoop*>& databaseWaits() {
    static std::vector<QEventLoop*> loops;
    return loops;
}

void quitDatabaseWaits() {
    for (QEventLoop* loop : databaseWaits()) loop->quit();
}

}  // namespace

const std::vector<StartupRepair>& StartupRepairs() {
    static const std::vector<StartupRepair> list{
        {"DoNsrDataTransfer", &repairs::DoNsrDataTransfer},   {"TBZxfjkcPoXX", &repairs::TBZxfjkcPoXX},
        {"RepairZxfjkcZnjyGX", &repairs::RepairZxfjkcZnjyGX}, {"UpdateNsrKHYH", &repairs::UpdateNsrKHYH},
        {"HintAndRepairJKZB", &repairs::HintAndRepairJKZB},   {"UpdateTzggIsRead", &repairs::UpdateTzggIsRead},
        {"Repair6WBZ", &repairs::Repair6WBZ},
    };
    return list;
}

void RunStartupRepairs() {
    for (const auto& repair : StartupRepairs()) repair.run();
}

std::string CompanyErrorText(IDKDJCompanyManager* cm) {
    std::string msg;
    ComPtr<IErrorInfo> err;
    if (cm) cm->GetErrorInfo(err);
    if (err) err->GetErrorMsg(msg);
    return msg;
}

void ResetCompanyError(IDKDJCompanyManager* cm) {
    ComPtr<IErrorInfo> err;
    if (cm) cm->GetErrorInfo(err);
    if (err) err->Reset();
}

std::string FolderOf(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string("./") : fileName.substr(0, slash + 1);
}

bool RecordHostStart(const std::string& programFolder, const std::string& programFile) {
    const std::string name = std::filesystem::path(programFile).filename().string();
    const std::string& logName = State().companionLogName;
    const bool first = sameText(name, "TessaryQWT");
    if (first || sameText(name, "TessaryQWT2")) {
        auto& st = State();
        FinishHostStartRecord();  // one record at a time
        // The launcher waits for this event; it stays set until FreeDLLProc.
        if (!st.startEvent) st.startEvent = std::make_unique<win::NamedEvent>("StartedTessaryQWT__");
        win::NamedEvent* event = st.startEvent.get();  // reset only after the join
        const TDateTime at = now();
        st.startRecord = std::thread([programFolder, logName, first, event, at] {
            try {
                WriteKvbLog(programFolder, logName, first ? "TessaryQWT启动成功" : "TessaryQWT2启动成功");
                const std::string ini = OpenRunStatIni(programFolder);
                long long runs = 0;
                if (!tryParseInt(win::ReadIniString(ini, "KVB", "KvbRunOk", "0"), runs)) runs = 0;
                if (!win::WriteIniString(ini, "KVB", "KvbRunOk", std::to_string(runs + 1)) ||
                    !win::WriteIniString(ini, "KVB", "KvbRunOkTime", formatDateTime("yyyy-MM-dd hh:mm:ss", at)))
                    LogError("[RecordHostStart]写入启动统计失败：" + ini);
            } catch (const std::exception& e) {
                // A statistic lost must not stop the start; the launcher still gets its event.
                LogError(std::string("[RecordHostStart]") + e.what());
            }
            if (event->valid()) event->set();
        });
        return true;
    }
    WriteKvbLog(programFolder, logName, "TessaryQWT启动失败，开始尝试卸载重装");
    UninstallMachine machine = UninstallMachine::Platform();
    machine.programFolder = programFolder;
    machine.log = [programFolder, logName](const std::string& text) { WriteKvbLog(programFolder, logName, text); };
    TUninsKVBTrd::Start(std::move(machine));
    return false;
}

void FinishHostStartRecord() {
    auto& record = State().startRecord;
    if (record.joinable()) record.join();
}

bool InitServiceLib(const std::string& libraryFolder) {
    auto& st = State();
    if (st.serviceLibrary) return true;
    void* lib = dlopen((libraryFolder + "Common/tollhouse.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        debugOutput(std::string("[InitServiceLib]") + (why ? why : ""));
        return false;
    }
    using InitProc = bool (*)(char*);
    auto init = reinterpret_cast<InitProc>(dlsym(lib, "InitServiceFactory"));
    if (!init) {
        const char* why = dlerror();
        debugOutput(std::string("[InitServiceLib]") + (why ? why : ""));
        dlclose(lib);
        return false;
    }
    // Whatever the factory may leave in the buffer is not read.
    std::vector<char> buffer(4096, 0);
    std::snprintf(buffer.data(), buffer.size(), "%s", "RAZERO");
    if (!init(buffer.data())) {
        dlclose(lib);
        return false;
    }
    // Kept for the process: libraries of the factory still point into it at exit.
    st.serviceLibrary = lib;
    return true;
}

bool StartSubApp(const std::string& libraryFolder, const std::function<void()>& runRepairs) {
    try {
        if (!InitServiceLib(libraryFolder)) {
            InfoMsgBox(kServiceLibFailed, 0);
            return false;
        }
        auto factory = GetServiceFactory();
        if (!factory) {
            InfoMsgBox(kServiceLibFailed, 0);
            return false;
        }
        auto& st = State();
        // On a first start the wizard is the first window: it shows before the plug-ins load (the
        // loader maps them for a good while), its first step waiting for the open as it would.
        const bool earlyWizard = st.showRegistrationEarly && DatabaseCertainlyNew();
        if (earlyWizard) st.showRegistrationEarly();
        auto dropEarlyWizard = [&st, earlyWizard] {
            if (earlyWizard && st.dropEarlyRegistration) st.dropEarlyRegistration();
        };
        if (!factory->LoadServiceConfig(libraryFolder + "ServiceConfig.app", "")) {
            std::string error;
            factory->GetLastError(error);
            dropEarlyWizard();
            InfoMsgBox(error.c_str(), 0);
            return false;
        }
        factory->SetAppCode("RAZERO");
        // The wizard closed the splash: its status would only run the events of the windows.
        if (!earlyWizard) SplashStatus("正在初始化系统...");
        auto cm = GetDOZACompanyManager();
        if (!cm) {
            dropEarlyWizard();
            GetUIService()->ShowInfo(kNoCompanyManager, 0);
            CloseSplash();
            return false;
        }
        st.repairsAfterOpen = runRepairs;
        st.databaseStartFinished = false;
        // Asked here, before the worker runs: the sub-application's record it reads is made once.
        const bool fresh = DatabaseIsNew();
        if (!fresh) dropEarlyWizard();
        st.databaseOpening.start(
            [cm] {
                if (cm->ExecuteDBUpgrade()) return std::string();
                const std::string text = CompanyErrorText(cm.get());
                return text.empty() ? std::string(kDatabaseFailed) : text;
            },
            fresh, [] { QMetaObject::invokeMethod(qApp, &quitDatabaseWaits, Qt::QueuedConnection); });
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("系统初始化", "InitSubApp", e);
        CloseSplash();
    }
    return false;
}

bool DatabaseIsNew() {
    auto platform = GetPlatformManager();
    auto withholding = GetGlobalSubAppInfo();
    if (!platform || !withholding) return false;
    // The file of either connection type: the configuration that tells them apart is read by the
    // open, on its thread (made on a first start, it waits for the disk).
    for (const std::int32_t connectType : {0, 1}) {
        const std::string file = MainDatabaseFile(connectType, *platform, *withholding);
        std::error_code ec;
        if (file.empty() || std::filesystem::exists(file, ec) || ec) return false;
    }
    return true;
}

bool DatabaseCertainlyNew() {
    try {
        auto platform = GetPlatformManager();
        ComPtr<IStringList> list;
        GetListFactory()->NewStringList(list);
        if (!platform || !list) return false;
        platform->FillSubAppCodes(list.get());
        std::vector<std::string> codes(static_cast<std::size_t>(list->GetCount()));
        for (int i = 0; i < list->GetCount(); ++i) list->GetString(i, codes[static_cast<std::size_t>(i)]);
        for (const std::string& file : PossibleMainDatabaseFiles(*platform, codes)) {
            std::error_code ec;
            if (file.empty() || std::filesystem::exists(file, ec) || ec) return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Not told: the start goes the usual way and finds out then.
        LogInfo(std::string("[DatabaseCertainlyNew]") + e.what());
        return false;
    }
}

bool FinishDatabaseStart() {
    auto& st = State();
    if (!st.databaseOpening.done() && QCoreApplication::instance()) {
        // The windows shown meanwhile answer; the worker's end quits this loop.
        QEventLoop loop;
        databaseWaits().push_back(&loop);
        if (!st.databaseOpening.done()) loop.exec();
        std::erase(databaseWaits(), &loop);
    }
    if (!st.databaseOpening.wait().empty()) {
        if (const std::string failure = st.databaseOpening.takeFailure(); !failure.empty())
            GetUIService()->ShowInfo(failure, 0);
        CloseSplash();
        return false;
    }
    if (st.databaseStartFinished) return true;
    st.databaseStartFinished = true;
    CloseSplash();
    if (st.repairsAfterOpen) st.repairsAfterOpen();
    ExecuteQXFuWuZhongXin();
    return true;
}

std::string ServiceCentreProgramFor(const std::string& subAppFolder, const std::string& areaCode) {
    if (subAppFolder.empty()) return {};
    std::string program = subAppFolder;
    if (program.back() != '/') program += '/';
    program += "Startup/qxServiceCenter/qxServiceCenter";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) return {};
    if (areaCode.compare(0, 2, "44") != 0 || areaCode.compare(0, 4, "4403") == 0) return {};
    return program;
}

void ExecuteQXFuWuZhongXin() {
    TraceScope trace("ExecuteQXFuWuZhongXin");
    try {
        if (GetGlobalVars()->IsHallEdition()) return;
        auto platform = GetPlatformManager();
        std::string folder, area;
        platform->GetSubAppPath("M9", folder);
        platform->GetRegionCode(area);
        const std::string program = ServiceCentreProgramFor(folder, area);
        // The centre serves the whole province: it is always told "440000", not the code read.
        if (!program.empty())
            QProcess::startDetached(qtext(program), {QStringLiteral("ChannelId=doza;AreaCode=440000;Mode=start")});
    } catch (const std::exception& e) {
        // The service centre starts on its own after the start; the client works without it.
        LogError(std::string("[ExecuteQXFuWuZhongXin]") + e.what());
    }
}

std::string LoginOutcomeText(bool loggedIn, const std::string& errorText) {
    if (loggedIn) return errorText;
    // The user already said yes to leaving: a box about it would only stand in the way out.
    if (errorText == kUserLeft) return {};
    if (!trim(errorText).empty()) return errorText;
    LogError("[ExtraInit]系统登录失败，公司管理未给出原因。");
    return kLoginFailedNoReason;
}

void RunExtraInit(std::string& params) {
    bool ok = false;
    try {
        auto cm = GetDOZACompanyManager();
        if (!cm) throw std::runtime_error(kNoCompanyManager);
        auto& st = State();
        if (st.registerLoginViews) st.registerLoginViews(cm.get());
        // Nobody is registered in a database still being made: the wizard takes input while the
        // database is made, and its first step waits for that.
        if (st.databaseOpening.newDatabase() && st.showRegistrationEarly) st.showRegistrationEarly();
        if (!FinishDatabaseStart()) {
            if (st.dropEarlyRegistration) st.dropEarlyRegistration();
            throw DatabaseNotOpen();
        }
        SplashStatus("正在初始化，请稍后...");
        LogInfo("ExtraInit 参数：" + params);
        cm->SetOnLogined(&OnLoginedEvent);
        ResetCompanyError(cm.get());
        auto ui = GetUIService();
        ComPtr<IProgressView> progress;
        ui->GetProgressView(progress);
        const bool logged = cm->SystemLogin(progress.get());
        const std::string reason = LoginOutcomeText(logged, CompanyErrorText(cm.get()));
        if (!reason.empty()) ui->ShowInfo(reason, 0);
        // A login the portal made itself is accepted when the client is configured for it.
        if (!logged) {
            auto config = GetGlobalSysConfig();
            auto sub = GetGlobalSubAppInfo();
            ok = config && sub && config->GetIsLogInByLumora() && sub->GetSFNSGLRJ();
        }
        ok = ok || logged;
        if (ok) LogInfo("进入系统!");
    } catch (const DatabaseNotOpen&) {
        // Already told by FinishDatabaseStart.
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("登录", "ExtraInit", e);
    }
    params = SetParamValue(params, "ExecuteRet", ok ? "True" : "False");
    if (!ok) params = SetParamValue(params, "returncode", "1");
    CloseSplash();
}

std::int32_t OnLoginedEvent(std::intptr_t) {
    TraceScope trace("OnLoginedEvent");
    static const char kSwitchText[] = "Switch taxpayer.";
    try {
        auto sub = GetGlobalSubAppInfo();
        if (!sub) throw std::runtime_error("没有子系统信息");
        const auto window = static_cast<win::WinHandle>(sub->GetMainViewHandle());
        win::PostWinMessage(window, win::msg::Shell1044, 0, 0);
        win::PostWinMessage(window, win::msg::Shell1043, reinterpret_cast<std::intptr_t>(kSwitchText), 0);
        return 0;
    } catch (const std::exception& e) {
        // Notices posted after a login that has told its own result.
        LogError(std::string("[OnLoginedEvent]") + e.what());
        return -1;
    }
}

int BackupDatabases(const BackupPlaces& places, IBaseFuncs* funcs, IUIService* ui) {
    SplashStatus("正在备份数据，请稍后...");
    struct SplashCloser {
        ~SplashCloser() { CloseSplash(); }
    } closer;
    // Each name takes the time anew, as the names are made one after the other.
    const std::string package = "Backup_ALL_ALLDBFILE_" + backupStamp() + ".dat";
    const std::string packagePath = places.tempPath + package;
    const std::string dataPack = places.tempPath + "RAZEROData_M9_" + backupStamp() + ".dat";
    const std::string appPack = places.portalPath + "AppData_01_" + backupStamp() + ".dat";
    const std::string accountPack = places.portalPath + "TqAccount_01_" + backupStamp() + ".dat";
    const bool packed = funcs && funcs->ZipFiles(places.dataPath + "RAZEROData.db", dataPack) &&
                        funcs->ZipFiles(places.portalPath + "Data/AppData.db", appPack) &&
                        funcs->ZipFiles(places.portalPath + "Data/TQAccount.db", accountPack) &&
                        funcs->ZipFiles(dataPack + "\n" + appPack + "\n" + accountPack, packagePath);
    if (!packed) {
        ui->ShowInfo("备份出错，打包文件失败。", 0);
        return -1;
    }
    // A package that never reached the desktop is no backup: the user must not be told it is.
    std::error_code ec;
    const auto target = std::filesystem::path(places.desktop) / package;
    if (places.desktop.empty() ||
        !std::filesystem::copy_file(packagePath, target, std::filesystem::copy_options::overwrite_existing, ec) ||
        ec) {
        LogError("[BackupDatabasesToDesktop]" + target.string() + "：" + ec.message());
        ui->ShowInfo("备份出错，拷贝文件到桌面失败。", 0);
        return -1;
    }
    MakeFilePrivate(target.string());
    ui->ShowInfo(Format("备份成功，文件保存在桌面的 %s，拷贝后请记得删除文件。", package), 0);
    return 0;
}

int BackupDatabasesToDesktop() {
    auto platform = GetPlatformManager();
    platform->OnSubAppExit();
    auto sub = GetGlobalSubAppInfo();
    BackupPlaces places;
    if (sub) {
        sub->GetTempPath(places.tempPath);
        sub->GetDataPath(places.dataPath);
    }
    platform->GetPortalPath(places.portalPath);
    places.desktop = UserDesktopFolder();
    return BackupDatabases(places, GetBaseFuncs().get(), GetUIService().get());
}

bool LeaveSubApp(const std::string& programFolder) {
    if (GetGlobalVars()->IsHallEdition() && !State().companySwitching) {
        const std::int32_t answer = GetUIService()->MessageDlg(
            "提醒",
            "退出后，系统中的数据将自动清空。如希望保留数据，请先通过【备份恢复】功能进行备份并拷走数据后，再退出系统。",
            "我要备份;我要退出;");
        // A failed backup keeps the database open and the hall tool unstarted: nothing is lost.
        if (answer == 1 && BackupDatabasesToDesktop() == -1) return false;
        const std::string toolFolder = programFolder + "AppModules/RAZERO/Data/";
        QProcess::startDetached(qtext(toolFolder + "Foyerkit"), {QStringLiteral("Event=OnExit")}, qtext(toolFolder));
    }
    CloseDatabaseConnection();
    win::EndProcessesNamed("secQWT.exe");
    return true;
}

}  // namespace qwt::shell
