/*
 * Exported entry points through which the host asks the shell questions and passes on user
 * commands. Each runs its work inside hostCommand, which traces it and turns a standard exception
 * into a report or a log entry. Some entries answer by rewriting the params string they were
 * given; others act through the platform manager, the UI service or the main frame. The two that
 * may log a company in also change the shared token, and use SavedSbmmToken to undo that change
 * unless the login succeeds.
 */
#include "shell/hostcommands.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "shell/base/hostroutines.h"
#include "shell/base/shellstate.h"
#include "shell/lifecycle.h"
#include "viewfw/failurereport.h"

using namespace qwt;
using namespace qwt::shell;

namespace {

// Runs a command under its trace name; an exception ends it. A command the user gave (action
// names it) tells the user why; a question the host asks on its own (no action) is only logged,
// the host reading its answer from the parameters.
template <class F>
void hostCommand(const char* name, const char* action, F&& body) {
    // A return inside body leaves only the lambda, and a caught exception ends in the handler, so
    // the exit trace below is written in these cases too. Exceptions not derived from
    // std::exception pass through.
    TraceEnter(name);
    try {
        body();
    } catch (const std::exception& e) {
        if (action) viewfw::ReportActionFailure(action, name, e);
        else LogError(std::string("[") + name + "]" + e.what());
    }
    TraceExit(name);
}

void setChannelVisible(std::string* params, bool visible) {
    // Without a params string there is nowhere to put the answer, and the call does nothing.
    if (params) *params = SetParamValue(*params, "ChannelCanVisible", visible ? "1" : "0");
}

// Keeps the declaration-password token of before a company check, and puts it back unless the
// check passed (also when the check raised).
class SavedSbmmToken {
public:
    // The token is read here, so the object must be created before anything clears or replaces it.
    // Without a token manager, every member does nothing.
    SavedSbmmToken() : sbmm_(GetSBMMManager()) {
        if (sbmm_) sbmm_->GetSBMMToken(token_);
    }
    ~SavedSbmmToken() {
        // Runs on an early return and while an exception unwinds, so each way out that did not
        // reach keepNew() restores the old token.
        if (!kept_ && sbmm_) sbmm_->SetSBMMToken(token_);
    }
    // A copy would have its own kept_ flag and could put the old token back after the original had
    // kept the new one.
    SavedSbmmToken(const SavedSbmmToken&) = delete;
    SavedSbmmToken& operator=(const SavedSbmmToken&) = delete;
    // Empties only the manager's token; token_ still holds the old one for the destructor.
    void clear() {
        if (sbmm_) sbmm_->SetSBMMToken("");
    }
    void keepNew() { kept_ = true; }

private:
    ComPtr<ISBMMManager> sbmm_;
    std::string token_;
    bool kept_ = false;
};

}  // namespace

namespace qwt::shell {

std::string UserManualAddress(const std::string& serverHost, int port) {
    std::string address = "https://" + serverHost;
    // 443 is the default for https and is left out, as is a port of 0 or below; 8443 adds ":8443".
    if (port > 0 && port != 443) address += ":" + std::to_string(port);
    return address + "/bbxzdownload/kjkhd/青禾平台（扣缴端）用户操作手册.doc";
}

}  // namespace qwt::shell

QWT_SHELL_EXPORT void ShowSCJY_CL(std::intptr_t, std::intptr_t, std::string* params) {
    hostCommand("ShowSCYJ_CL", viewfw::kOpenAction, [&] {
        auto agent = GetGlobalKjywrInfo();
        // Without an agent the params stay as the host sent them: ChannelCanVisible is not
        // written, and the user is told nothing.
        if (!agent) {
            LogError("[ShowSCYJ_CL]没有当前扣缴义务人");
            return;
        }
        setChannelVisible(params, agent->IsSCJYCompany());
    });
}

QWT_SHELL_EXPORT void CanSwitchVersionVisible(std::intptr_t, std::intptr_t, std::string* params) {
    hostCommand("CanSwitchVersionVisible", nullptr, [&] {
        std::string portal;
        GetPlatformManager()->GetPortalPath(portal);
        std::error_code ec;
        // The error_code overload makes a failed lookup count as "not there" instead of throwing,
        // so the host still gets a "0". The folder name is appended directly, so the portal path
        // has to end with a separator.
        setChannelVisible(params, std::filesystem::is_directory(portal + "AppModules/DUVOD", ec));
    });
}

QWT_SHELL_EXPORT void IsShowMutiCompany(std::intptr_t, std::intptr_t, std::string* params) {
    hostCommand("IsShowMutiCompany", nullptr, [&] {
        std::string type;
        qxAppVerTypeCode(type);
        // Only the exact code "10" hides the channel; any other value, an empty one included,
        // shows it.
        setChannelVisible(params, type != "10");
    });
}

QWT_SHELL_EXPORT void CheckAuth(std::intptr_t, std::intptr_t, std::string* params) {
    hostCommand("CheckAuth", nullptr, [&] {
        // The answer is built in a copy and written back at the end, so if the check raises,
        // params keeps its old text without a new result.
        std::string text = params ? *params : std::string();
        const std::string code = GetParamValue(text, "KJYWRBM");
        ComPtr<IKjywrInfo> company;
        if (auto cm = GetDOZACompanyManager()) {
            ComPtr<IKjywrInfos> companies;
            cm->GetValidCompanies(companies);
            // Stops at the first company whose code matches. A missing manager, a null list and a
            // list without a match all leave company null.
            for (int i = 0; companies && i < companies->GetCount() && !company; ++i) {
                ComPtr<IKjywrInfo> c;
                companies->GetItem(i, c);
                std::string bm;
                if (c) c->GetKJYWRBM(bm);
                if (c && sameText(bm, code)) company = c;
            }
        }
        // Returns before the token is saved or cleared, so an unknown company code leaves it
        // untouched. The returncode is "0" here as for a failed check; only returnmsg tells them
        // apart.
        if (!company) {
            text = SetParamValue(text, "returncode", "0");
            text = SetParamValue(text, "returnmsg", "没有找到对应的企业。");
            if (params) *params = text;
            return;
        }
        SavedSbmmToken token;
        // Saved first, then emptied: the check starts without the previous token, which comes back
        // if the check fails.
        token.clear();
        std::string message;
        const auto& loginAuth = State().loginAuth;
        // With no login function set, the check counts as not passed.
        const bool passed = loginAuth && loginAuth(company.get(), message);
        if (passed) token.keepNew();
        text = SetParamValue(text, "returncode", passed ? "1" : "0");
        text = SetParamValue(text, "returnmsg", passed ? "校验通过。" : "校验不通过。");
        if (params) *params = text;
    });
}

QWT_SHELL_EXPORT void ShowMutilCompanyViewer(std::intptr_t, std::intptr_t, std::intptr_t) {
    hostCommand("ShowMutilCompanyViewer", viewfw::kOpenAction, [&] {
        // The main frame can refuse the query; the command then ends silently, before anything is
        // changed.
        if (AskMainFrame(win::msg::MultiCompanyQuery, 0, 0) == win::msg::MultiCompanyRefused) return;
        SendTextToMainFrame(win::msg::CopyBeforeSettings, "");
        auto cm = GetDOZACompanyManager();
        ComPtr<IDKDJMutilSelector> selector;
        if (cm) cm->GetMutilSelector(selector);
        auto ui = GetUIService();
        if (!cm || !selector) {
            ui->ShowInfo("系统异常，请联系主管税务机关。", 0);
            LogError("ShowMutilCompanyViewer DOZACompanyManager = nil) or (DOZACompanyManager.MutilSelector = nil，"
                     "提示：系统异常，请联系主管税务机关。");
            return;
        }
        // Old error text is dropped here and again before the login, because the message at the
        // end shows whatever the manager then holds, even when no company was chosen.
        ResetCompanyError(cm.get());
        const std::string selectorParams = SetParamValue("", "ShowDelete", "1");
        // Created before the selector opens, so the old token returns after a cancelled choice or
        // a failed login; only a successful Login keeps the new one.
        SavedSbmmToken token;
        TIdentifyMethod method = cm->GetIdentifyMethod();
        ComPtr<IKjywrInfo> chosen;
        selector->Select(method, nullptr, chosen, selectorParams);
        if (chosen) {
            ResetCompanyError(cm.get());
            ComPtr<IProgressView> progress;
            ui->GetProgressView(progress);
            if (cm->Login(chosen.get(), progress.get())) token.keepNew();
        }
        ui->ShowInfo(CompanyErrorText(cm.get()), 0);
    });
}

QWT_SHELL_EXPORT void SwitchVersion(std::intptr_t, std::intptr_t, std::intptr_t) {
    hostCommand("SwitchVersion", "切换版本", [&] {
        if (!GetUIService()->Confirm(
                "系统已不支持往年业务的在线办理，只能进行本地查看和操作，如有需要，请前往办税服务厅处理", 0))
            return;
        // Stays empty when there is no current agent, and the switch is still requested.
        std::string code;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRBM(code);
        GetPlatformManager()->SwitchVersion("93", code);
    });
}

QWT_SHELL_EXPORT void SwitchLoginMethod(std::intptr_t, std::intptr_t, std::intptr_t) {
    hostCommand("SwitchLoginMethod", "切换登录方式", [&] {
        auto cm = GetDOZACompanyManager();
        // Does nothing, and shows no message, unless the current login is offline.
        if (!cm || cm->GetIdentifyMethod() != TIdentifyMethod::imOffline) return;
        if (GetUIService()->Confirm("当前为离线登录状态，是否确定要退出并切换到在线登录方式？", 0))
            GetPlatformManager()->SwitchToOnlineLogin();
    });
}

QWT_SHELL_EXPORT void OperationClick(std::intptr_t, std::intptr_t, std::intptr_t) {
    hostCommand("OperationClick", "打开用户手册", [&] {
        std::string host, path;
        int port = 0, timeout = 0;
        // Either failure becomes an exception, so hostCommand tells the user under this command's
        // action name; path and timeout are filled by the call but not used.
        if (!GetPlatformManager()->GetServerInfo(host, path, port, timeout, CurrentSubAppCode()) || host.empty()) {
            throw std::runtime_error("没有配置下载服务器");
        }
        QDesktopServices::openUrl(QUrl(QString::fromStdString(UserManualAddress(host, port))));
    });
}

QWT_SHELL_EXPORT void ShowSystemSetting(std::intptr_t, std::intptr_t, std::intptr_t) {
    hostCommand("ShowSystemSetting", viewfw::kOpenAction, [&] {
        SendTextToMainFrame(win::msg::CopyBeforeSettings, "");
        auto platform = GetPlatformManager();
        std::string subApp;
        platform->GetCurSubApp(subApp);
        std::string params = "FunTitle=系统设置;";
        params = SetParamValue(params, "NoVisibleMenus", "|M9302-01-01-00-00|M9302-01-02-00-00");
        params = SetParamValue(params, "curSubApp", subApp);
        // A refusal is a false result, not an exception, so hostCommand would not notice it; it is
        // reported here from the same params.
        if (!platform->OpenFunction(0, "01010-01-09", params)) viewfw::ReportRefusedOpen(params, "ShowSystemSetting");
    });
}
