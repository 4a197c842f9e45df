#include "viewfw/familyroutines.h"

#include <stdexcept>

#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"

namespace qwt::viewfw::family {

void CallFunc(const char* where, const std::string& funcCode, const std::string& params, std::intptr_t handle) {
    TraceScope trace(where);
    try {
        auto menus = GetMenuManager();
        // The throws in this block end in the handler below, so a caller sees neither an exception
        // nor a result.
        if (!menus) throw std::runtime_error(svctext::MenuManager.failure);
        auto funcs = GetBaseFuncs();
        auto platform = GetPlatformManager();
        if (!funcs || !platform) throw std::runtime_error("获取平台服务失败，无法打开功能。");
        std::string fullCode;
        menus->GetFullFuncCode(funcCode, fullCode);
        // The caller's params stay untouched; this one string carries the handle in and is read
        // again for ExecuteMsg after a refusal, so both steps must use the same variable.
        std::string copy = params;
        funcs->SetParamByKey(copy, "Handle", std::to_string(handle));
        if (!platform->OpenFunction(0, fullCode, copy)) {
            std::string reason;
            funcs->GetParamByKey(copy, "ExecuteMsg", reason);
            if (auto ui = GetUIService()) ui->ShowInfo(reason, 0);
        }
    } catch (const std::exception& e) {
        // The user asked for the function: a missing service is told, not only logged.
        ReportActionFailure(kOpenAction, std::string("[") + where + "]", e);
    }
}

// These families' own texts: the withholding family's helper names 0, 3 and 4 otherwise.
std::string GetFillStateText(int state) {
    // NothingToFill and None leave the switch and give an empty text.
    switch (FillMarkOf(state)) {
        case FillMark::Unfilled: return "未填写";
        case FillMark::Filled: return "已填写";
        case FillMark::Partly: return "填写不完整";
        case FillMark::NothingToFill:
        case FillMark::None: break;
    }
    return {};
}

// Searching backwards from position 0 can match only at the start, so text after the prefix is
// accepted and text before it is not.
bool IsDeclareSuccessText(const std::string& text) { return text.rfind("申报成功", 0) == 0; }

QColor GetDeclareKindColor(const std::string& text) { return DeclareKindColor(text); }
QColor GetDeclareStateColor(const std::string& text) { return DeclareStateColor(text); }
QColor GetDefaultTextColor(const std::string&) { return QColor(51, 51, 51); }

// 1234.5 becomes "1,234.50" and zero "0.00".
std::string FormatMoney(Currency value) { return FormatCurrency("#,##0.00", value); }

bool ShowsPlainAmountColumn(IColumnInfos* columns, const std::string& prop) {
    if (!columns || prop.empty()) return false;
    const int at = columns->IndexOfPropName(prop);
    if (at < 0) return false;
    ComPtr<IColumnInfo> column;
    columns->GetColumn(at, column);
    if (!column) return false;
    const std::int32_t type = column->GetColumnType();
    if (type != 2 && type != 3) return false;
    // The names whose texts the managers make their own way (codes by name, months, rates with
    // "%", yes and no): never a plain amount, whatever their column's type.
    static const char* const kOwnText[] = {"ZZHM", "ZZLX", "SDYF", "KJYF", "SDXM", "CGYFS", "GDYFS",
                                           "SL",   "XDSL", "JJBL", "GJ",   "SYGS", "JZLX",  "SFTGCCYZPZ",
                                           "SFYCXLQ", "LQFS", "LQYY", "SFHJ", "GXBZ", "KJYWRID"};
    const std::string name = upperCase(prop);
    for (const char* own : kOwnText)
        if (name == own) return false;
    return true;
}

void ShowErrorInfo(IErrorInfo* info) { ShowResultMessage("提示信息", info, "关闭"); }

void Info(const std::string& message) {
    if (auto ui = GetUIService()) ui->ShowInfo(message, 0);
}

bool Ask(const std::string& question) {
    auto ui = GetUIService();
    // Only the answer 1 is consent.
    return ui && ui->AskYesNo(question) == 1;
}

// The result can be null, so test it before use.
ComPtr<IProgressView> Progress() {
    ComPtr<IProgressView> progress;
    if (auto ui = GetUIService()) ui->GetProgressView(progress);
    return progress;
}

ComPtr<IProgressView> BackgroundProgress() {
    // Work the clerk did not start shows no modal box that could take his clicks.
    ComPtr<IProgressView> progress;
    if (auto ui = GetUIService()) ui->GetBackgroundProgressView(progress);
    return progress;
}

// An empty result does not prove success: a null info gives the same.
std::string MessageOf(IErrorInfo* info) {
    std::string msg;
    if (info) info->GetErrorMsg(msg);
    return msg;
}

// The getter is a member pointer, so one null check serves whichever text field the caller picks;
// a null record reads as empty.
std::string RecordText(IQWT_DeclareInfo* record, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string out;
    if (record) (record->*getter)(out);
    return out;
}

void TellMissingService(const std::string& action, const GuardedServiceText& text) {
    ReportActionFailure(action, text.tag, text.failure);
}

}  // namespace qwt::viewfw::family
