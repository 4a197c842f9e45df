/*
 * Finds the sub-application and the main frame this library works with, sends messages to the
 * frame, and closes the database connection. The folder, record and flag of the sub-application
 * all start from the code that CurrentSubAppCode answers, and the senders go through
 * MainFrameWindow, which looks the window up on each call. CloseCustomDBConnection builds on
 * CloseDatabaseConnection, which first settles a database open that may still be running.
 */
#include "shell/base/hostroutines.h"

#include <dlfcn.h>

#include "kernel/getters.h"
#include "kernel/intf/company.h"
#include "kernel/intf/db.h"
#include "kernel/intf/identity.h"
#include "kernel/log.h"
#include "shell/base/shellstate.h"
#include "platform/win/winmsg.h"

namespace qwt::shell {

std::string ModulePath() {
    Dl_info info{};
    // dladdr maps the address of this very function to the binary that holds it, so the answer is
    // this library's file and not the host program's; a result of 0 means no match.
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

std::string CurrentSubAppCode() {
    if (const auto* r = GetSubAppMoudleByPath(ModulePath().c_str())) return r->code;
    std::string code;
    GetCurSubAppCode(code);
    return code;
}

std::string SubAppFolder() {
    const std::string code = CurrentSubAppCode();
    std::string folder;
    if (!code.empty()) GetSubAppPath(code.c_str(), folder);
    return folder;
}

const host::SubAppRecord* CurrentSubAppRecord() {
    const std::string code = CurrentSubAppCode();
    return code.empty() ? nullptr : GetpSubAppInfo(code.c_str());
}

std::int32_t CurrentSubAppFlag() {
    const auto* r = CurrentSubAppRecord();
    return r ? r->value : 0;
}

std::intptr_t MainFrameWindow() {
    if (const std::intptr_t h = GetMainFrameHandle()) return h;
    return win::FindWindowByClass("Tfrm_MainFrame");
}

void NotifyMainFrame(unsigned message) {
    if (const auto h = MainFrameWindow()) win::SendWinMessage(h, message, 0, 0);
}

std::intptr_t AskMainFrame(unsigned message, std::intptr_t wp, std::intptr_t lp) {
    const auto h = MainFrameWindow();
    // A frame that itself answers -1 looks the same to the caller as no frame at all.
    return h ? win::SendWinMessage(h, message, wp, lp) : -1;
}

void SendTextToMainFrame(std::intptr_t number, const std::string& text) {
    if (const auto h = MainFrameWindow()) win::SendCopyData(h, GetAppHandle(), number, text);
}

std::intptr_t RunOnHostThread(host::HostThreadProc proc, std::intptr_t argument) {
    return AskMainFrame(win::msg::RunOnHostThread, reinterpret_cast<std::intptr_t>(proc), argument);
}

void CloseDatabaseConnection() {
    // An open still running would have the connection closed under it; a failure nobody asked
    // about is at least written down.
    auto& opening = State().databaseOpening;
    // takeFailure blocks until the open has ended, and it must come before join, which clears the
    // text.
    if (const std::string failure = opening.takeFailure(); !failure.empty())
        LogError("[CloseDatabaseConnection]数据库未能打开：" + failure);
    opening.join();
    if (auto db = GetGlobalDBMechanism()) {
        ComPtr<IDBConnection> connection;
        db->GetConnectionObject(connection);
        if (connection) connection->SetConnected(false);
    }
}

void CloseCustomDBConnection() {
    CloseDatabaseConnection();
    auto cm = GetDOZACompanyManager();
    // Without a company manager the login method is unknown, and no token is signed out.
    if (cm && cm->GetIdentifyMethod() != TIdentifyMethod::imOffline)
        if (auto identity = GetIdentityManager()) identity->SignOutToken();
}

}  // namespace qwt::shell
