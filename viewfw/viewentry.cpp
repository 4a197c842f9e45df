/*
 * Looks up the host's function code in a family's table and runs the row's maker or opener,
 * turning the outcome into a window handle or -1. Lookup is a plain walk through the table and
 * keeps no state between calls. Opening runs inside one try block, which also covers reading the
 * caller's handle, so a standard exception is reported under the row's own tag and does not reach
 * the host.
 */
#include "viewfw/viewentry.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/failurereport.h"

namespace qwt::viewfw {

namespace viewentry_detail {  // named: the library's files compile in batches

// The result starts at -1 and changes only when a maker or opener answers, so a row whose pointer
// is null also gives -1. The leave trace stands after the catch and is thus written for a reported
// failure too.
std::intptr_t Open(const ViewRow& row, const std::string& params) {
    if (IsLogEnabled()) TraceEnter(row.enterTrace);
    std::intptr_t result = -1;
    try {
        if (row.handOver == HandOver::Params) {
            if (row.open) result = row.open(params);
        } else if (row.make) {
            const std::intptr_t caller = row.handOver == HandOver::CallerHandle ? CallerHandleOf(params) : 0;
            // A view that could not be made (its creator logged why) is no window.
            if (QWidget* view = row.make(caller)) result = win::HandleOf(view);
        }
    } catch (const std::exception& e) {
        ReportActionFailure(kOpenAction, row.errorPrefix, e);
        result = -1;
    }
    if (IsLogEnabled()) TraceExit(row.leaveTrace);
    return result;
}

}  // namespace viewentry_detail

std::intptr_t CallerHandleOf(const std::string& params) {
    auto funcs = GetBaseFuncs();
    if (!funcs) {
        ReportActionFailure(kOpenAction, "InternalViewCenter", "获取基础函数服务失败，无法读取调用窗口");
        return 0;
    }
    std::string value;
    funcs->GetParamByKey(params, "Handle", value);
    long long handle = 0;
    if (!tryParseInt(value, handle)) return 0;
    return static_cast<std::intptr_t>(handle);
}

bool TableHasCode(std::span<const ViewRow> table, std::string_view code) {
    for (const auto& row : table)
        if (row.code == code) return true;
    return false;
}

std::intptr_t OpenViewByCode(std::span<const ViewRow> table, const char* funcCode, const char* params) {
    if (!funcCode) return -1;
    const std::string_view code(funcCode);
    for (const auto& row : table) {
        // Null parameters become an empty text, since a std::string must not be built from a null
        // pointer.
        if (row.code == code) return viewentry_detail::Open(row, params ? params : "");
    }
    return -1;
}

}  // namespace qwt::viewfw
