// The lifecycle exports the host calls in this order: InitSubApp once after loading the library,
// ExtraInit to log in, ShowFrmView to embed the home page, then CloseCustomDBConn and FreeDLLProc
// when the user leaves. None lets an exception out.
#include "shell/exports.h"

#include <filesystem>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "shell/base/hostroutines.h"
#include "shell/base/shellstate.h"
#include "shell/download/webruntime.h"
#include "shell/home/homeopeners.h"
#include "shell/home/securitytips.h"
#include "shell/lifecycle.h"
#include "shell/login/loginparts.h"
#include "platform/win/runstat.h"
#include "viewfw/failurereport.h"

using namespace qwt;
using namespace qwt::shell;

namespace {

std::string hostProgramFile() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string hostProgramFolder() {
    std::string folder;
    win::GetExePath(folder);
    return folder;
}

}  // namespace

QWT_SHELL_EXPORT bool InitSubApp(std::intptr_t, std::intptr_t) {
    TraceEnter("InitSubApp");
    bool result = false;
    try {
        State().companionLogName = "MainExe";
        // The data tool's files are put in their own folder once per start, before anything uses them.
        login::MoveDataTool(FolderOf(ModulePath()));
        // The login window shows the security notice and starts the web runtime check; both live in
        // folders the login windows do not link.
        State().showSecurityTips = &home::ShowSecurityTips;
        State().startWebRuntimeDownload = &download::StartWebRuntimeDownload;
        RecordHostStart(hostProgramFolder(), hostProgramFile());
        result = StartSubApp(FolderOf(ModulePath()), &RunStartupRepairs);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("系统初始化", "InitSubApp", e);
    }
    TraceExit("InitSubApp");
    home::SetCurrentState(0);
    return result;
}

QWT_SHELL_EXPORT void ExtraInit(std::intptr_t, std::intptr_t, std::string* params) {
    TraceEnter("ExtraInit");
    try {
        std::string text = params ? *params : std::string();
        RunExtraInit(text);
        // The host hands a string of its own, so the grown text never overruns a buffer.
        if (params) *params = text;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("登录", "ExtraInit", e);
    }
    TraceExit("ExtraInit");
}

QWT_SHELL_EXPORT bool ShowFrmView(std::intptr_t, std::intptr_t hostValue, std::string* params) {
    TraceEnter("ShowFrmView");
    bool result = false;
    try {
        auto& st = State();
        if (!st.homePage) st.homePage = home::NewHomePage(nullptr);
        const std::string text = params ? *params : std::string();
        ModuleFormShowProc(hostValue, st.homePage.data(), text.c_str(), 0, 0, 0, 1);
        result = true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowFrmView", e);
    }
    TraceExit("ShowFrmView");
    return result;
}

QWT_SHELL_EXPORT bool CloseCustomDBConn(std::intptr_t, std::intptr_t) {
    TraceEnter("CloseCustomDBConn");
    try {
        CloseCustomDBConnection();
    } catch (...) {
        // Closing must not fail the exit; the host goes on with FreeDLLProc.
    }
    TraceExit("CloseCustomDBConn");
    return true;
}

QWT_SHELL_EXPORT bool FreeDLLProc(std::intptr_t, std::intptr_t) {
    home::SetCurrentState(3);
    TraceEnter("FreeDLLProc");
    FinishHostStartRecord();
    bool result = false;
    try {
        result = LeaveSubApp(hostProgramFolder());
    } catch (const std::exception& e) {
        // Unloading at the exit: nobody is left to tell.
        LogError(std::string("[FreeDLLProc]") + e.what());
    }
    LogInfo("退出系统!");
    if (auto& event = State().startEvent) {
        event->reset();
        event.reset();
    }
    TraceExit("FreeDLLProc");
    return result;
}

QWT_SHELL_EXPORT void AirInit(std::intptr_t, std::intptr_t, std::intptr_t) {}
