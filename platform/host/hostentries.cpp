/*
 * Ties the frame's tool bar and the settings window to procedures the main view library exports,
 * each found by name and cast to one of three call shapes. Installing the entries captures those
 * procedures in click handlers, so the library has to stay loaded as long as the frame can be
 * clicked. It ends with a refresh that asks the library which of three entries may show, and a
 * return from the company manager runs that refresh again. Both steps meet through the actions'
 * object names, which must stay the same in each.
 */
#include "platform/host/hostentries.h"

#include <QAction>
#include <QPointer>
#include <memory>

#include "kernel/log.h"
#include "kernel/rtl/shellparams.h"
#include "platform/host/mainframe.h"
#include "platform/host/qtext.h"
#include "platform/win/winmsg.h"

namespace qwt::host {

namespace {

using CommandFn = void (*)(std::intptr_t, std::intptr_t, std::intptr_t);
using ParamsFn = void (*)(std::intptr_t, std::intptr_t, std::string*);
using PageFn = void (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                        std::intptr_t, std::intptr_t, std::intptr_t);

// exportName is cast to PageFn without a check, so a row may only name an export that takes those
// nine arguments.
struct PageExport {
    const char* menuCode;
    const char* group;
    const char* title;
    const char* exportName;
};

// The menu of the settings window. The network settings are the host's own (the main view
// library hides them: the login window has them).
constexpr PageExport kPages[] = {
    {"M9302-02-01-00-00", "基础信息", "单位信息", "ShowCompanyInfo"},
    {"M9302-02-02-00-00", "基础信息", "税务信息", "ShowTaxInfoMgr"},
    {"M9302-02-03-00-00", "基础信息", "办税人员", "ShowTaxorInfo"},
    {"M9302-03-01-00-00", "申报管理", "申报方式", "ShowDeclareModeSet"},
    {"M9302-03-02-00-00", "申报管理", "缴税方式", "ShowPayTaxModeSet"},
    {"M9302-03-03-00-00", "申报管理", "申报安全", "ShowDeclareSecuritySet"},
    {"M9302-03-04-00-00", "申报管理", "算税方式", "ShowTaxBaseSetting"},
    {"M9302-04-01-00-00", "系统管理", "登录密码设置", "ShowLogPwdMgr"},
    {"M9302-04-02-00-00", "系统管理", "专项附加扣除下载", "ShowDownLoadZXFJKC"},
    {"M9302-04-03-00-00", "系统管理", "更正备份", "ShowAmendBackupSetting"},
};

// The export writes its answer into params. A missing export, or an answer other than exactly "1",
// hides the entry.
bool channelVisible(const ExportLookup& lookup, const char* name) {
    auto query = reinterpret_cast<ParamsFn>(lookup(name));
    if (!query) return false;
    std::string params;
    query(0, 0, &params);
    return shell::GetParamValue(params, "ChannelCanVisible") == "1";
}

}  // namespace

std::vector<SettingsEntry> MainViewSettingsEntries(const ExportLookup& lookup, std::intptr_t ownerWindow,
                                                   std::function<void()> netConfig) {
    std::vector<SettingsEntry> out;
    for (const auto& page : kPages) {
        auto show = reinterpret_cast<PageFn>(lookup(page.exportName));
        if (!show) {
            LogErrorFmt("[系统设置]主界面库没有%s", page.exportName);
            continue;
        }
        // The page gets the owner window first and the address of the widget to fill second; the
        // other seven arguments are zero.
        out.push_back({page.menuCode, q(page.group), q(page.title), [show, ownerWindow](QWidget* host) {
                           show(ownerWindow, reinterpret_cast<std::intptr_t>(host), 0, 0, 0, 0, 0, 0, 0);
                       }});
    }
    if (auto notes = reinterpret_cast<CommandFn>(lookup("ShowUpdateInfo")))
        out.push_back({"M9302-04-04-00-00", QStringLiteral("系统管理"), QStringLiteral("更新信息"),
                       [notes](QWidget*) { notes(0, 0, 0); }, true});
    // An empty netConfig leaves the entry out, since calling an empty std::function would throw at
    // the click.
    if (netConfig)
        out.push_back({"M9302-01-01-00-00", QStringLiteral("系统管理"), QStringLiteral("网络设置"),
                       [netConfig](QWidget*) { netConfig(); }, true});
    return out;
}

// Handlers that outlive this call copy the lookup; command borrows it by reference and must not be
// captured by them.
void InstallHostEntries(MainFrame& frame, ExportLookup lookup, HostEntryServices services) {
    const std::intptr_t owner = win::HandleOf(&frame);
    auto command = [&lookup](const char* name) { return reinterpret_cast<CommandFn>(lookup(name)); };
    MainFrame* f = &frame;

    // The settings window: one at a time, a window of its own over the frame that blocks nothing
    // (no lasting work runs in it; a page's boxes open over it, their owner being the active dialog).
    auto window = std::make_shared<QPointer<SettingsWindow>>();
    frame.registerHostFunction("01010-01-09", [f, lookup, owner, window, net = services.netConfig](
                                                  const std::string&, const std::string& params) -> std::intptr_t {
        // WA_DeleteOnClose frees the window and the QPointer then turns null, so the next call
        // builds a new one. The shared_ptr lets copies of this handler see the same window. While
        // one is open, the params of a further call are dropped.
        if (*window) {
            (*window)->raise();
            (*window)->activateWindow();
            return 0;
        }
        auto* w = new SettingsWindow(MainViewSettingsEntries(lookup, owner, net), params, f);
        w->setAttribute(Qt::WA_DeleteOnClose);
        *window = w;
        w->show();
        return 0;  // a window of its own, no page in the frame
    });
    if (auto fn = command("ShowSystemSetting"))
        frame.addToolEntry(QStringLiteral("系统设置"), QStringLiteral("actSystemSetting"), [fn, owner] { fn(owner, 0, 0); });
    if (auto fn = command("ShowMutilCompanyViewer"))
        frame.addToolEntry(QStringLiteral("多企业管理"), QStringLiteral("actMultiCompany"), [fn, owner, f, lookup] {
            fn(owner, 0, 0);
            RefreshHostEntries(*f, lookup);  // another company may be current now
        });
    // Needs no export of its own: the frame looks for whoever serves the code, and on failure puts
    // the text for the user into params.
    frame.addToolEntry(QStringLiteral("生产经营所得缴款"), QStringLiteral("actBusinessIncome"), [f] {
        std::string params;
        if (!f->openForPlatform("15-01-00-00", params)) f->infoMsgBox(shell::GetParamValue(params, "ExecuteMsg"));
    });
    if (auto fn = command("SwitchVersion"))
        frame.addToolEntry(QStringLiteral("切换版本"), QStringLiteral("actSwitchVersion"), [fn] { fn(0, 0, 0); });
    if (auto check = reinterpret_cast<ParamsFn>(lookup("CheckAuth")))
        frame.addToolEntry(QStringLiteral("申报密码校验"), QStringLiteral("actCheckAuth"), [check, services] {
            // The company code is asked for at the click, so it follows a company switch. The same
            // string carries the question in and the answer out.
            std::string params = shell::SetParamValue("", "KJYWRBM", services.currentCompanyCode ? services.currentCompanyCode() : "");
            check(0, 0, &params);
            const std::string said = shell::GetParamValue(params, "returnmsg");
            if (services.showInfo) services.showInfo(said.empty() ? "校验不通过。" : said);
        });
    if (auto fn = command("OperationClick"))
        frame.addToolEntry(QStringLiteral("用户手册"), QStringLiteral("actUserManual"), [fn, owner] { fn(owner, 0, 0); });
    RefreshHostEntries(frame, lookup);
}

void RefreshHostEntries(MainFrame& frame, const ExportLookup& lookup) {
    auto show = [&frame](const char* name, bool visible) {
        // An entry whose export was missing at installation was never added, so there may be no
        // action to show or hide.
        if (QAction* a = frame.toolEntry(QString::fromLatin1(name))) a->setVisible(visible);
    };
    show("actMultiCompany", channelVisible(lookup, "IsShowMutiCompany"));
    show("actBusinessIncome", channelVisible(lookup, "ShowSCJY_CL"));
    show("actSwitchVersion", channelVisible(lookup, "CanSwitchVersionVisible"));
}

}  // namespace qwt::host
