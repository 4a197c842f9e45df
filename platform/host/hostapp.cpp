#include "platform/host/hostapp.h"
#include "platform/host/qtext.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>

#include <QApplication>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>

#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "platform/tollhouse/tollhouse.h"
#include "platform/host/fatalsignal.h"
#include "platform/host/hostentries.h"
#include "platform/host/mainframe.h"
#include "platform/host/preload.h"
#include "platform/host/sharedata.h"
#include "platform/host/svcmodules.h"
#include "platform/host/uiservice.h"
#include "kernel/win/sync.h"
#include "kernel/rtl/shellparams.h"

#if __has_include("platform/hostsvc/base/register.h") && defined(QWT_HAVE_HOSTSVC_BASE)
#include "platform/hostsvc/base/register.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "platform/host/netconfigdlg.h"
#include "kernel/getters.h"
#define QWT_HOST_BASE 1
#endif
#if __has_include("platform/hostsvc/schedule/register.h") && defined(QWT_HAVE_HOSTSVC_SCHEDULE)
#include "platform/hostsvc/schedule/register.h"
#define QWT_HOST_SCHEDULE 1
#endif
#if __has_include("platform/hostsvc/notice/register.h") && defined(QWT_HAVE_HOSTSVC_NOTICE)
#include "platform/hostsvc/notice/register.h"
#define QWT_HOST_NOTICE 1
#endif
#if __has_include("platform/hostsvc/query/register.h") && defined(QWT_HAVE_HOSTSVC_QUERY)
#include "platform/hostsvc/query/register.h"
#define QWT_HOST_QUERY 1
#endif
#if __has_include("platform/hostsvc/scjypay/register.h") && defined(QWT_HAVE_HOSTSVC_SCJYPAY)
#include "platform/hostsvc/scjypay/register.h"
#define QWT_HOST_SCJYPAY 1
#endif
#if __has_include("platform/hostsvc/zxfjkc/register.h") && defined(QWT_HAVE_HOSTSVC_ZXFJKC)
#include "platform/hostsvc/zxfjkc/register.h"
#define QWT_HOST_ZXFJKC 1
#endif

namespace qwt::host {

namespace {
using InitProc = bool (*)(char*);
using FinalProc = void (*)();
using SwitchLoginMethodFn = void (*)(std::intptr_t, std::intptr_t, std::intptr_t);


// The start event stays set while the host runs; the launcher waits for it.
std::unique_ptr<win::NamedEvent> g_startEvent;
}  // namespace

HostApp::HostApp(std::string programFolder) : folder_(std::move(programFolder)) {
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
}

HostApp::~HostApp() { shutdown(); }

void HostApp::createFrame(std::unique_ptr<QSplashScreen> splash) {
    // The splash is what the user sees while the frame, the services, the database and the
    // login are set up; the main view library closes it before its first dialog, showFrame() at
    // the latest. The program shows it before it loads this module; made here when not given.
    splash_ = std::move(splash);
    frame_ = std::make_unique<MainFrame>();
    frame_->setAppPath(folder_);
    frame_->setSplash(splash_.get());
    if (!splash_) frame_->setSplashMaker([this] {
        splash_ = ShowStartSplash();
        return splash_.get();
    });
    ui_ = makeCom<TUIService>();
    ui_->setOwner(frame_.get());
    share_ = makeCom<TShareData>();
    share_->setControlFinder([](void* form, const std::string& name) -> void* {
        auto* w = static_cast<QWidget*>(form);
        if (!win::IsWindow(win::HandleOf(w))) return nullptr;
        return w->findChild<QWidget*>(q(name));
    });
    AnchorageSetHost(frame_.get());
}

void* HostApp::openLibrary(const std::string& relPath) {
    const std::string path = relPath.rfind('/', 0) == 0 ? relPath : folder_ + relPath;
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) LogErrorFmt("[HostApp]加载模块%s失败：%s", path, dlerror());
    return h;
}

bool HostApp::startServices(std::string& error) {
    if (!serviceLib_) serviceLib_ = openLibrary(kServiceLibrary);
    if (!serviceLib_) {
        error = "初始化基础服务组件异常，请联系主管税务机关。";
        return false;
    }
    auto init = reinterpret_cast<InitProc>(dlsym(serviceLib_, "InitServiceFactory"));
    if (!init) {
        error = "初始化基础服务组件异常，请联系主管税务机关。";
        return false;
    }
    std::vector<char> buffer(4096, 0);
    std::snprintf(buffer.data(), buffer.size(), "%s", "RAZERO");
    if (!init(buffer.data())) {
        error = "初始化基础服务组件异常，请联系主管税务机关。";
        return false;
    }
    servicesUp_ = true;
    auto f = GetServiceFactory();
    if (!f) {
        error = "初始化基础服务组件异常，请联系主管税务机关。";
        return false;
    }
    f->SetAppCode("RAZERO");
#ifdef QWT_HOST_BASE
    // The platform manager opens functions through the main frame once it exists; a refusal
    // tells the caller why ("ExecuteMsg"), which the views show. A function its library handled
    // without a page to embed (0: a dialog, or nothing to show) was opened all the same.
    auto* platform = RegisterBaseServices(f.get(), folder_, [this](int, const std::string& code, std::string& params) {
        return frame_ && frame_->openForPlatform(code, params);
    });
    installPlatformHooks(platform);
#endif
    // The HTTP client, the plain transfer, the spreadsheet service and the report printer come from
    // modules of their own, opened on their first use: the shared "Default" instances are made by
    // the getters through these classes; callers that want one of their own create it by the
    // GUID text.
    if (!OfferModuleServices(folder_, reinterpret_cast<RegisterHostServiceClassProc>(
                                          dlsym(serviceLib_, tollhouse::RegisterHostServiceClassName))))
        LogError("[HostApp]未能登记宿主服务模块的组件类");
#ifdef QWT_HOST_SCHEDULE
    // The donation schedule the declarations of every module carry.
    RegisterScheduleManager(f.get());
#endif
#ifdef QWT_HOST_NOTICE
    // The message centre of the payees' confirmation invitations.
    RegisterNoticeManager(f.get());
#endif
#ifdef QWT_HOST_QUERY
    // What the query views ask of the tax servers.
    RegisterQueryManager(f.get());
#endif
#ifdef QWT_HOST_SCJYPAY
    // What the business-income payment views ask of the tax servers.
    RegisterScjyTaxPayManager(f.get());
#endif
#ifdef QWT_HOST_ZXFJKC
    // What the agent's special additional deduction data says to the views.
    RegisterZXFJKCCategoryManager(f.get());
#endif
    f->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(ui_.get()));
    f->RegisterService(IUIService::IID, static_cast<IUIService*>(ui_.get()));
    f->RegisterNamedService(IShareDataInf::IID, "Default", static_cast<IShareDataInf*>(share_.get()));
    f->RegisterService(IShareDataInf::IID, static_cast<IShareDataInf*>(share_.get()));
    LogInfo("宿主服务已注册");
    return true;
}

bool HostApp::loadServiceConfig(std::string& error) {
    auto f = GetServiceFactory();
    if (!f) return false;
    if (f->LoadServiceConfig(folder_ + "ServiceConfig.app", "")) return true;
    f->GetLastError(error);
    return false;
}

void HostApp::loadHostConfig() {
    QSettings ini(q(folder_ + "Common/Host.ini"), QSettings::IniFormat);
    Skin skin;
    ini.beginGroup(QStringLiteral("Skin"));
    skin.toolBar = ParseColor(s(ini.value("ToolBarColor").toString()), skin.toolBar);
    skin.back = ParseColor(s(ini.value("BackColor").toString()), skin.back);
    skin.font = ParseColor(s(ini.value("FontColor").toString()), skin.font);
    skin.fontSize = ini.value("FontSize", skin.fontSize).toInt();
    skin.fontCharSet = ini.value("FontCharSet", skin.fontCharSet).toInt();
    skin.scheme = s(ini.value("Scheme", q(skin.scheme)).toString());
    ini.endGroup();
    frame_->setSkin(skin);

    ini.beginGroup(QStringLiteral("Portal"));
    frame_->setAppVerTypeCode(s(ini.value("AppVerTypeCode").toString()));
    frame_->setRefuseMultiCompany(ini.value("RefuseMultiCompany", false).toBool());
    const std::string current = s(ini.value("CurrentSubApp").toString());
    ini.endGroup();

    const QStringList groups = ini.childGroups();
    for (const auto& g : groups) {
        if (!g.startsWith(QStringLiteral("SubApp."))) continue;
        ini.beginGroup(g);
        SubAppRecord r;
        r.code = s(g.mid(7));
        r.name = s(ini.value("Name").toString());
        r.path = s(ini.value("Path").toString());
        if (!r.path.empty() && r.path.front() != '/') r.path = folder_ + r.path;
        if (!r.path.empty() && r.path.back() != '/') r.path += '/';
        r.modulePath = s(ini.value("Module").toString());
        r.version = s(ini.value("Version").toString());
        r.value = ini.value("Value", 0).toInt();
        ini.endGroup();
        frame_->addSubApp(r);
    }
    frame_->setCurrentSubApp(current);
    if (const auto* r = frame_->subAppByCode(current); r && !r->modulePath.empty()) mainViewPath_ = r->modulePath;

    // The functions' Chinese names, for the status bar.
    ini.beginGroup(QStringLiteral("FunctionNames"));
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& prefix : ini.childKeys()) names.emplace_back(s(prefix), s(ini.value(prefix).toString()));
    ini.endGroup();
    frame_->setFunctionNames(std::move(names));
    ini.beginGroup(QStringLiteral("ViewLibraries"));
    for (const auto& prefix : ini.childKeys())
        pendingViewLibs_.emplace_back(prefix == QStringLiteral("*") ? std::string() : s(prefix),
                                      s(ini.value(prefix).toString()));
    ini.endGroup();
    // Loading them (a few hundred thousand relocations) would hold up the login window.
    frame_->setViewCenterLoader([this] { loadViewLibraries(); });
}

void HostApp::loadViewLibraries() {
    for (const auto& [prefix, entry] : std::exchange(pendingViewLibs_, {})) {
        // "library.so" opens through InternalViewCenter; "library.so:Entry" names another entry of
        // the same signature.
        const auto colon = entry.find(':');
        const std::string lib = entry.substr(0, colon);
        const std::string symbol = colon == std::string::npos ? std::string(kInternalViewCenter) : entry.substr(colon + 1);
        void* h = openLibrary(lib);
        if (!h) continue;
        auto fn = reinterpret_cast<InternalViewCenterFn>(dlsym(h, symbol.c_str()));
        if (!fn) {
            LogErrorFmt("[HostApp]界面库%s没有%s", lib, symbol);
            dlclose(h);
            continue;
        }
        viewLibs_.push_back(h);
        frame_->registerViewCenter(prefix, fn);
    }
}

ExportLookup HostApp::mainViewExports() const {
    void* lib = mainViewLib_;
    return [lib](const char* name) -> void* { return lib ? dlsym(lib, name) : nullptr; };
}

void HostApp::releasePreloaded() {
    if (auto* preloaded = std::exchange(preloaded_, nullptr)) preloaded->release();
}

HostApp::MainView HostApp::runMainView() {
    if (!mainViewEnabled_) {
        LogInfo("未启用主界面库");
        releasePreloaded();
        return MainView::Absent;
    }
    if (mainViewPath_.empty()) {
        LogInfo("未配置主界面库");
        releasePreloaded();
        return MainView::Absent;
    }
    mainViewLib_ = openLibrary(mainViewPath_);
    releasePreloaded();
    if (!mainViewLib_) return MainView::Absent;
    auto initSubApp = reinterpret_cast<InitSubAppFn>(dlsym(mainViewLib_, "InitSubApp"));
    auto extraInit = reinterpret_cast<ExtraInitFn>(dlsym(mainViewLib_, "ExtraInit"));
    auto showFrmView = reinterpret_cast<ShowFrmViewFn>(dlsym(mainViewLib_, "ShowFrmView"));
    if (!initSubApp || !showFrmView) {
        LogErrorFmt("[HostApp]主界面库%s缺少入口", mainViewPath_);
        mainViewLib_ = nullptr;  // none of its exports ran: nothing to close
        return MainView::Absent;
    }
    mainViewStarted_ = true;
    if (!initSubApp(0, 0)) {
        exitCode_ = 1;
        return MainView::Refused;
    }
    std::string params;
    if (extraInit) {
        extraInit(0, 0, &params);
        if (!sameText(shell::GetParamValue(params, "ExecuteRet"), "True")) {
            long long code = 0;
            exitCode_ = tryParseInt(shell::GetParamValue(params, "returncode"), code) && code != 0
                            ? static_cast<int>(code)
                            : 1;
            LogInfoFmt("[HostApp]主界面库拒绝启动，返回码%d", exitCode_);
            return MainView::Refused;
        }
    }
    // The frame's login status button runs the library's switch to an online login.
    if (auto switchLogin = reinterpret_cast<SwitchLoginMethodFn>(dlsym(mainViewLib_, "SwitchLoginMethod")))
        frame_->setLoginSwitch([switchLogin] { switchLogin(0, 0, 0); });
    // The tool bar's entries over the library's exports, and its system settings.
    HostEntryServices services;
    services.showInfo = [this](const std::string& text) { ui_->ShowInfo(text, 0); };
#ifdef QWT_HOST_BASE
    services.currentCompanyCode = [] {
        std::string code;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRBM(code);
        return code;
    };
    services.netConfig = [] {
        if (auto pm = GetPlatformManager()) pm->ShowNetConfig();
    };
#endif
    InstallHostEntries(*frame_, mainViewExports(), std::move(services));
    // The home page opens functions: the view libraries are there before it. Loading them and
    // the home page takes a moment after the login: the splash says what the start is doing.
    if (!pendingViewLibs_.empty()) frame_->splashStatus("正在加载业务功能……");
    loadViewLibraries();
    frame_->splashStatus("正在打开首页……");
    std::string showParams;
    return showFrmView(0, win::HandleOf(frame_.get()), &showParams) ? MainView::Shown : MainView::Absent;
}

#ifdef QWT_HOST_BASE
void HostApp::installPlatformHooks(hostsvc::TPlatformManager* platform) {
    if (!platform) return;
    InstallNetConfigDialog(platform);
    // The first start re-keys the database under a wait message: the clerk sees it in a window.
    InstallWaitMessageWindow(platform, ui_.get());
    // The home page publishes the login status; the frame's button shows its icon.
    platform->SetNavigationStateHandler([this](const std::string& name, const std::string& params) {
        if (name != "TQ-ZXZT" || !frame_) return;
        MainFrame* frame = frame_.get();
        QMetaObject::invokeMethod(frame, [frame, params] { frame->setLoginStatus(params); });
    });
    // Switching an offline login to online: the main view library logs in again, then the
    // home page reloads what the new login may show.
    platform->SetOnlineLoginHandler([this] {
        if (!mainViewLib_) return;
        auto extraInit = reinterpret_cast<ExtraInitFn>(dlsym(mainViewLib_, "ExtraInit"));
        if (!extraInit) return;
        std::string params;
        extraInit(0, 0, &params);
        LogInfoFmt("[HostApp]重新登录结果：%s", shell::GetParamValue(params, "ExecuteRet"));
        if (frame_) RefreshHostEntries(*frame_, mainViewExports());
        if (auto sub = GetGlobalSubAppInfo())
            if (const auto home = static_cast<win::WinHandle>(sub->GetMainViewHandle()); home != 0)
                win::PostWinMessage(home, win::msg::Msg35225, 0, 0);
    });
}
#endif

void HostApp::showFrame() {
    frame_->setSplashMaker({});  // the frame itself shows now
    loadViewLibraries();
    frame_->splashStatus("就绪");
    frame_->show();
    if (splash_) splash_->finish(frame_.get());
    // Once the frame is there to stand over: the clerk learns that the last run ended abnormally.
    QTimer::singleShot(0, frame_.get(), [this] { TellAbnormalEndOfLastRun(folder_ + "Logs", ui_.get()); });
    if (!mainViewStarted_ && !g_startEvent) {
        g_startEvent = std::make_unique<win::NamedEvent>("StartedTessaryQWT__");
        if (g_startEvent->valid()) g_startEvent->set();
    }
}

void HostApp::shutdown() {
    releasePreloaded();
    if (mainViewLib_) {
        if (auto close = reinterpret_cast<CloseCustomDBConnFn>(dlsym(mainViewLib_, "CloseCustomDBConn"))) close(0, 0);
        if (auto fin = reinterpret_cast<FreeDLLProcFn>(dlsym(mainViewLib_, "FreeDLLProc"))) fin(0, 0);
        mainViewLib_ = nullptr;  // stays mapped: its forms may still be referenced by Qt
    }
    if (frame_ && AnchorageGetHost() == frame_.get()) AnchorageSetHost(nullptr);
    // The views go while the plug-ins are still loaded: a view's rows and managers are counted
    // references to the plug-ins' objects, and releasing one after its library is unloaded calls
    // code that is no longer there.
    splash_.reset();
    frame_.reset();
    if (servicesUp_ && serviceLib_) {
        if (auto f = GetServiceFactory()) f->UnloadModules();
        if (auto fin = reinterpret_cast<FinalProc>(dlsym(serviceLib_, "FinalizeServiceFactory"))) fin();
        servicesUp_ = false;
    }
    g_startEvent.reset();
}

}  // namespace qwt::host
