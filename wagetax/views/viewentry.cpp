/*
 * Routes function codes to views along two paths. InternalViewCenter finds the whole code in a
 * fixed table and opens the view itself. ExecuteYKYJFunction serves the main view: it either
 * places a view in the given container or hands the code to CallFunc, which asks the platform
 * manager to open it as a host function. The three schedule codes occur on both paths, and their
 * exported openers share OpenScheduleView. Parameters travel as one text, read and written by key.
 */
#include "wagetax/views/viewentry.h"

#include <array>
#include <exception>
#include <string_view>

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyj.h"
#include "kernel/log.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/sched_bxview.h"
#include "wagetax/views/sched_jmview.h"
#include "wagetax/views/fill_view.h"
#include "wagetax/views/viewopeners.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace entry_detail {  // named: the library's files compile in batches

// Gives an empty string when the lookup writes nothing, so callers treat empty and absent alike.
std::string ParamOf(const std::string& params, const char* key) {
    std::string value;
    GetBaseFuncs()->GetParamByKey(params, key, value);
    return value;
}

// Edits the text in place, so a caller passing a reference it was given changes its own caller's
// text too.
void SetParam(std::string& params, const char* key, const std::string& value) {
    GetBaseFuncs()->SetParamByKey(params, key, value);
}

// The view an attached-schedule opener makes, told the main view's window; -1 when none was made.
using ScheduleViewMaker = win::WinHandle (*)(win::WinHandle mainViewHandle);

// Common body of the three schedule exports. A null parameter text counts as empty, and a
// std::exception from the maker is reported and answered with -1, so it does not leave through the
// C interface.
win::WinHandle OpenScheduleView(const char* opener, ScheduleViewMaker make, const char* params) {
    TraceScope trace(opener);
    win::WinHandle result = -1;
    try {
        const std::string text = params ? params : "";
        // The main view's handle as decimal text; 0 when empty or not a number. The view tells
        // that window about its saved changes.
        std::int64_t mainView = 0;
        const std::string handle = ParamOf(text, "FYKYJMainForm");
        try {
            std::size_t used = 0;
            // The conversion stops at the first character that is no digit, so the consumed length
            // is compared with the whole: "65810" uses 5 of 5 and is kept, "123abc" uses 3 of 6
            // and becomes 0. Text without a leading number, or out of range, throws; the inner
            // catch turns that into 0 so the view still opens.
            mainView = handle.empty() ? 0 : std::stoll(handle, &used);
            if (used != handle.size()) mainView = 0;
        } catch (const std::exception&) {
            mainView = 0;
        }
        if (!make) {
            LogError(std::string("[") + opener + "]附表界面尚未提供");
            return -1;
        }
        result = make(static_cast<win::WinHandle>(mainView));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, opener, e);
        result = -1;
    }
    return result;
}

// The report fill view of an income item.
win::WinHandle ShowReportFillExt(std::int32_t, const char* params) {
    return ShowReportFillView(params ? params : "");
}

// Function codes the host opens through InternalViewCenter, compared as whole texts.
enum class ViewKind { Main, ReportFill, JMSE, SYJKBX, SYYLBX };
struct ViewRow {
    std::string_view code;
    ViewKind kind;
};
// The size must equal the number of rows, here 1 + 14 + 3 = 18. More rows do not compile; fewer
// leave rows with an empty code and the kind Main, which an empty function code would then match.
constexpr std::array<ViewRow, 18> kViewTable{{
    {"06-01-00-00", ViewKind::Main},
    {"06-02-01-00", ViewKind::ReportFill}, {"06-02-01-01", ViewKind::ReportFill},
    {"06-02-01-02", ViewKind::ReportFill}, {"06-02-01-03", ViewKind::ReportFill},
    {"06-02-01-04", ViewKind::ReportFill}, {"06-02-01-05", ViewKind::ReportFill},
    {"06-02-01-06", ViewKind::ReportFill}, {"06-02-01-07", ViewKind::ReportFill},
    {"06-02-01-08", ViewKind::ReportFill}, {"06-02-02-00", ViewKind::ReportFill},
    {"06-02-03-00", ViewKind::ReportFill}, {"06-02-04-00", ViewKind::ReportFill},
    {"06-02-05-00", ViewKind::ReportFill}, {"06-02-06-00", ViewKind::ReportFill},
    {"06-03-01-00", ViewKind::JMSE},
    {"06-03-02-00", ViewKind::SYJKBX},
    {"06-03-03-00", ViewKind::SYYLBX},
}};

}  // namespace entry_detail

void CallFunc(const std::string& code, const std::string& params) {
    TraceScope trace("ExecuteYKYJFunction.CallFunc");
    try {
        auto menus = viewfw::GetMenuManager();
        if (!menus) throw std::runtime_error(viewfw::svctext::MenuManager.failure);
        std::string fullCode;
        // For "06-03-01-00" the menu service is asked about "300-06-03-01-00", and the host is
        // given whatever full code it answers.
        menus->GetFullFuncCode("300-" + code, fullCode);
        // The host may write its reason for a refusal into its copy.
        std::string copy = params;
        if (!GetPlatformManager()->OpenFunction(0, fullCode, copy)) {
            // The reason is read from the copy, since the caller's text is const and stays as it
            // was. Without a reason the refusal goes to the general report.
            const std::string reason = entry_detail::ParamOf(copy, "ExecuteMsg");
            if (reason.empty()) viewfw::ReportRefusedOpen(copy, "ExecuteYKYJFunction.CallFunc");
            else GetUIService()->ShowInfo(reason, 0);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ExecuteYKYJFunction.CallFunc", e);
    }
}

// The answer -1 means that no view was placed in the container: it is returned for a missing
// container and an unknown code, but also after a function was handed to the host.
win::WinHandle ExecuteYKYJFunction(std::int32_t hostArgument, QWidget* container, std::string& params) {
    if (!container) {
        LogError("主界面不存在");
        return -1;
    }
    const std::string code = entry_detail::ParamOf(params, "Code");
    if (code == "06-02-00-00") return ShowSelectSDXMView(hostArgument, container);
    // This code stands for a group; the function to open is named by NbFuncCode. With 06-02-01-03
    // there, CallFunc asks for "300-06-02-01-03" and passes the whole parameter text along.
    if (code == "06-02-01-00") {
        CallFunc(entry_detail::ParamOf(params, "NbFuncCode"), params);
        return -1;
    }
    if (code == "06-03-00-00") return ShowSelectFuBView(hostArgument, container, params);
    if (code == "06-03-01-00" || code == "06-03-02-00" || code == "06-03-03-00") {
        CallFunc(code, params);
        return -1;
    }
    if (code == "19-01-00-00") {
        ComPtr<IYKYJDeclareManager> declare;
        if (auto category = GetYKYJCategoryManager()) category->GetDeclareManager(declare);
        if (!declare) throw std::runtime_error("创建申报管理接口失败！");
        std::string month;
        declare->GetSDYF(month);
        // The keys must be set before CallFunc, which copies the text for the host. The month
        // comes from the declare manager, and CanModify is "0" for a declared month and "1"
        // otherwise.
        entry_detail::SetParam(params, "SDYF", month);
        entry_detail::SetParam(params, "MKLX", "1");
        ComPtr<IQWT_DeclareInfo> info;
        declare->GetDeclareInfo(info);
        entry_detail::SetParam(params, "CanModify", IsDeclared(info) ? "0" : "1");
        CallFunc("19-01-00-00", params);
        return -1;
    }
    if (code == "06-04-00-00") return ShowCalcTaxInfo(hostArgument, container, params);
    if (code == "06-05-00-00") return ShowReportDeclare(hostArgument, container);
    return -1;
}

}  // namespace qwt::wagetax::views

namespace views = qwt::wagetax::views;

std::intptr_t InternalViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params) {
    // Must come before the string_view is built, because building one from a null pointer is
    // undefined.
    if (!funcCode) return -1;
    const std::string_view code(funcCode);
    for (const auto& row : views::entry_detail::kViewTable) {
        if (row.code != code) continue;
        // A new ViewKind needs a case here: without one a matching row opens nothing, the loop
        // runs on and the answer is -1.
        switch (row.kind) {
            case views::entry_detail::ViewKind::Main:
                return views::ShowFillYKYJReport(static_cast<std::int32_t>(hostApp));
            case views::entry_detail::ViewKind::ReportFill:
                return views::entry_detail::ShowReportFillExt(static_cast<std::int32_t>(hostApp), params);
            case views::entry_detail::ViewKind::JMSE:
                return ShowJMFuBInfoExt(hostApp, params);
            case views::entry_detail::ViewKind::SYJKBX:
                return ShowSYJKBXFuBInfoExt(hostApp, params);
            case views::entry_detail::ViewKind::SYYLBX:
                return ShowSYYLBXFuBInfoExt(hostApp, params);
        }
    }
    return -1;
}

std::intptr_t ExecuteYKYJFunction(std::int32_t hostArgument, QWidget* container, std::string& params) {
    // The qualifier is essential: an unqualified call would find this exported function again and
    // recurse without end.
    return views::ExecuteYKYJFunction(hostArgument, container, params);
}

// The host argument is dropped; the main view's window reaches the schedule through the parameter
// text instead. The quoted name labels the trace and the failure report, so keep it equal to the
// function's name.
std::intptr_t ShowJMFuBInfoExt(std::intptr_t, const char* params) {
    return views::entry_detail::OpenScheduleView("ShowJMFuBInfoExt", views::ShowJMSEScheduleView, params);
}
std::intptr_t ShowSYJKBXFuBInfoExt(std::intptr_t, const char* params) {
    return views::entry_detail::OpenScheduleView("ShowSYJKBXFuBInfoExt", views::ShowSYJKBXScheduleView, params);
}
std::intptr_t ShowSYYLBXFuBInfoExt(std::intptr_t, const char* params) {
    return views::entry_detail::OpenScheduleView("ShowSYYLBXFuBInfoExt", views::ShowSYYLBXScheduleView, params);
}
