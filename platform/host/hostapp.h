#pragma once
// Start-up and shut-down of the portal host, in the platform's order: the service library and
// its factory (the rendezvous), the application code, the host's own services, then the main view
// library's exports (the library loads the service configuration; without one, the host does);
// the frame shows with a splash.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"
#include "platform/host/anchorage.h"
#include "platform/host/splash.h"

class QSplashScreen;

namespace qwt::hostsvc {
class TPlatformManager;
}

namespace qwt::host {

class LibraryPreloader;
class MainFrame;
class TShareData;
class TUIService;

class HostApp {
public:
    explicit HostApp(std::string programFolder);  // ends with "/"
    ~HostApp();
    HostApp(const HostApp&) = delete;
    HostApp& operator=(const HostApp&) = delete;

    // Frame (hidden) and splash (the one given, else one made when the start first shows a
    // status: not at all when a first window comes first); the module library now answers from
    // this host.
    void createFrame(std::unique_ptr<QSplashScreen> splash = nullptr);
    // Loads Common/tollhouse.so, starts the factory with "RAZERO" and registers the host services.
    bool startServices(std::string& error);
    // Loads "ServiceConfig.app" into the factory; false with the factory's reason.
    bool loadServiceConfig(std::string& error);
    // Reads "Common/Host.ini": sub-applications, view libraries, skin, main view library. The
    // view libraries are loaded after the first window (the login): once the login is done, or
    // when a function is opened before.
    void loadHostConfig();
    // InitSubApp, ExtraInit, ShowFrmView of the configured main view library. Absent: none is
    // configured or it cannot be loaded (logged; the frame still shows, empty). Refused:
    // InitSubApp answered false or ExtraInit's "ExecuteRet" is not "True" (login failed or was
    // cancelled); exitCode() then holds its "returncode" (1 when missing).
    enum class MainView { Shown, Absent, Refused };
    MainView runMainView();
    // The libraries the program began loading beside its start (main.cpp): released once the
    // main view library is open, so that each keeps only its users' references.
    void setPreloaded(LibraryPreloader* preloaded) { preloaded_ = preloaded; }
    // Off: runMainView loads no main view library (the frame shows empty, nobody logs in).
    void setMainViewEnabled(bool enabled) { mainViewEnabled_ = enabled; }
    // runMainView will start a main view library (enabled, and one configured: after
    // loadHostConfig). Whether it can be opened is found out then.
    bool hasMainView() const { return mainViewEnabled_ && !mainViewPath_.empty(); }
    int exitCode() const { return exitCode_; }
    // Shows the frame and closes the splash. The named event "StartedTessaryQWT__" is set here
    // only when no main view library started: the library sets it itself in InitSubApp.
    void showFrame();
    // CloseCustomDBConn, FreeDLLProc, then the factory's libraries and the service library.
    void shutdown();

    MainFrame& frame() { return *frame_; }
    const std::string& programFolder() const { return folder_; }

private:
    void* openLibrary(const std::string& relPath);
    // The view libraries of Common/Host.ini not loaded yet, loaded and registered with the frame.
    void loadViewLibraries();
    // The platform manager's hooks into the host: network settings, login status, online login.
    void installPlatformHooks(hostsvc::TPlatformManager* platform);
    void releasePreloaded();
    // The main view library's exports by name.
    std::function<void*(const char*)> mainViewExports() const;

    std::string folder_;
    std::unique_ptr<MainFrame> frame_;
    std::unique_ptr<QSplashScreen> splash_;
    void* serviceLib_ = nullptr;  // Common/tollhouse.so, kept loaded for the process
    void* mainViewLib_ = nullptr;
    std::vector<void*> viewLibs_;  // view libraries, kept loaded while the frame lives
    std::vector<std::pair<std::string, std::string>> pendingViewLibs_;  // prefix, library
    ComPtr<TUIService> ui_;
    ComPtr<TShareData> share_;
    bool servicesUp_ = false;
    std::string mainViewPath_;
    bool mainViewEnabled_ = true;
    bool mainViewStarted_ = false;  // InitSubApp of the main view library ran
    int exitCode_ = 0;
    LibraryPreloader* preloaded_ = nullptr;  // the program's, released here
};

}  // namespace qwt::host
