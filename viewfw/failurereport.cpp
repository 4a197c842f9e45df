#include "viewfw/failurereport.h"

#include <algorithm>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/shellparams.h"

namespace qwt::viewfw {

namespace {
bool HasNonAscii(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
}  // namespace

std::string ActionFailureText(const std::string& action, const std::string& reason) {
    const std::string failed = action + "失败";
    if (!HasNonAscii(reason)) return failed + "：程序内部错误，详情请查看日志。";
    if (reason.rfind(failed, 0) == 0) return reason;
    return failed + "：" + reason;
}

std::string CellRefusalText(const std::string& reason, const std::string& caption) {
    static const std::string kWrapped = "]属性赋值异常，";
    const std::size_t at = reason.find(kWrapped);
    std::string name = caption;
    name.erase(0, name.find_first_not_of('*'));  // a required column's mark is no part of its name
    if (reason.rfind("给[", 0) != 0 || at == std::string::npos || name.empty()) return reason;
    return "【" + name + "】：" + reason.substr(at + kWrapped.size());
}

void ReportActionFailure(const std::string& action, const std::string& where, const std::string& reason,
                         IUIService* ui) {
    try {
        // Callers pass their log tag with or without its brackets.
        const bool bracketed = !where.empty() && where.front() == '[';
        LogError((bracketed ? where : "[" + where + "]") + reason);
        if (ui) ui->ShowError(ActionFailureText(action, reason));
        else if (auto host = GetUIService()) host->ShowError(ActionFailureText(action, reason));
    } catch (...) {
        // Called from catch blocks: a failing message box must not raise out of one.
    }
}

void ReportActionFailure(const std::string& action, const std::string& where, const std::exception& e,
                         IUIService* ui) {
    ReportActionFailure(action, where, std::string(e.what()), ui);
}

void ReportActionFailure(const std::string& action, const std::string& where) {
    std::string reason;
    try {
        if (auto current = std::current_exception()) std::rethrow_exception(current);
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        // Not a std::exception: nothing to read, the generic text stands.
    }
    ReportActionFailure(action, where, reason);
}

void ReportRefusedOpen(const std::string& params, const std::string& where) {
    std::string reason;
    try {
        reason = shell::GetParamValue(params, "ExecuteMsg");
    } catch (...) {
        // An unreadable parameter text leaves the plain reason.
    }
    ReportActionFailure(kOpenAction, where, reason.empty() ? std::string("该功能暂时无法打开。") : reason);
}

}  // namespace qwt::viewfw
