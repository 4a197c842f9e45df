#include "nonres/views/viewentry.h"

#include <array>
#include <exception>
#include <string_view>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "nonres/views/fjmlists.h"
#include "nonres/views/mainview.h"
#include "nonres/views/schedviews.h"
#include "platform/win/winmsg.h"
#include "viewfw/failurereport.h"

namespace qwt::nonres::views {

namespace entry_detail {  // named: the library's files compile in batches

// What an opener hands to its view.
enum class HandOver {
    Nothing,       // the view is made with caller handle 0
    CallerHandle,  // the "Handle" of the parameter text
    Params,        // the opener reads the parameter text itself (ParamsOpener)
};

struct ViewRow {
    std::string_view code;
    const char* enterTrace;
    const char* leaveTrace;
    const char* errorPrefix;
    HandOver handOver;
    ViewMaker make;        // nullptr while the view is not part of this library
    ParamsOpener open;     // for HandOver::Params
};

// The function codes in the order they are compared. 09-02-11-00 and 09-02-12-00 are not served.
const std::array<ViewRow, 17> kViewTable{{
    {"09-01-00-00", "ShowFJMMgr", "ShowFJMMgr", "[ShowFJMMgr]:", HandOver::Nothing, CreateFJMMgr, nullptr},
    {"09-02-01-00", "ShowWJRZCGZXJList", "ShowWJRZCGZXJList", "[ShowWJRZCGZXJList]:", HandOver::CallerHandle,
     &CreateFJMListWJRZCGZXJ, nullptr},
    {"09-02-02-00", "ShowWJRYSYJJList", "ShowWJRYSYJJList", "[ShowWJRYSYJJList]:", HandOver::CallerHandle,
     &CreateFJMListWJRYSYJJ, nullptr},
    {"09-02-03-00", "ShowJCLDHTYCXBCList", "ShowJCLDHTYCXBCList", "[ShowJCLDHTYCXBCList]:",
     HandOver::CallerHandle, &CreateFJMListJCLDHTYCXBC, nullptr},
    {"09-02-04-00", "ShowGPQQXQSRList", "ShowGPQQXQSRList", "[ShowGPQQXQSRList]:", HandOver::CallerHandle,
     &CreateFJMListGPQQXQSR, nullptr},
    {"09-02-05-00", "ShowLWBCList", "ShowLWBCList", "[ShowLWBCList]:", HandOver::CallerHandle, &CreateFJMListLWBC, nullptr},
    {"09-02-06-00", "ShowGCSDList", "ShowGCSDList", "[ShowGCSDList]:", HandOver::CallerHandle, &CreateFJMListGCSD, nullptr},
    {"09-02-07-00", "ShowTXQSYFSDList", "ShowTXQSYFSDList", "[ShowTXQSYFSDList]:", HandOver::CallerHandle,
     &CreateFJMListTXQSYFSD, nullptr},
    {"09-02-08-00", "ShowLGHList", "ShowLGHList", "[ShowLGHList]:", HandOver::CallerHandle, &CreateFJMListLGH, nullptr},
    {"09-02-09-00", "ShowQTCCZLList", "ShowQTCCZLList", "[ShowQTCCZLList]:", HandOver::CallerHandle, &CreateFJMListQTCCZL,
     nullptr},
    {"09-02-10-00", "ShowCCZRSDList", "ShowCCZRSDList", "[ShowCCZRSDList]:", HandOver::CallerHandle, &CreateFJMListCCZRSD,
     nullptr},
    {"09-02-13-00", "ShowORSDList", "ShowORSDList", "[ShowORSDList]:", HandOver::CallerHandle, &CreateFJMListORSD, nullptr},
    {"09-02-14-00", "ShowJMXXList", "ShowFJMJMXXList", "[ShowFJMJMXXList]:", HandOver::CallerHandle,
     CreateFJMJMSXMgr, nullptr},
    {"09-02-15-00", "ShowGQZRFB", "ShowGQZRFB", "[ShowGQZRFB]", HandOver::Nothing, CreateGQZRFBMain, nullptr},
    {"09-02-16-00", "ShowGQZRFBEditor", "ShowGQZRFBEditor", "[ShowGQZRFBEditor]:", HandOver::Params, nullptr,
     ShowGQZRFBEditor},
    {"09-02-17-00", "ShowQNJList", "ShowQNJList", "[ShowQNJList]:", HandOver::CallerHandle, CreateFJMListQNJ,
     nullptr},
    {"09-02-18-00", "ShowSSDYXSYYLJList", "ShowSSDYXSYYLJList", "[ShowSSDYXSYYLJList]:", HandOver::CallerHandle,
     CreateFJMListSSDYXSYYLJ, nullptr},
}};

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
        viewfw::ReportActionFailure(viewfw::kOpenAction, row.errorPrefix, e);
        result = -1;
    }
    if (IsLogEnabled()) TraceExit(row.leaveTrace);
    return result;
}

}  // namespace entry_detail

std::intptr_t CallerHandleOf(const std::string& params) {
    auto funcs = GetBaseFuncs();
    if (!funcs) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "InternalViewCenter", "获取基础函数服务失败，无法读取调用窗口");
        return 0;
    }
    std::string value;
    funcs->GetParamByKey(params, "Handle", value);
    long long handle = 0;
    if (!tryParseInt(value, handle)) return 0;
    return static_cast<std::intptr_t>(handle);
}

std::intptr_t ViewCenter(std::intptr_t, const char* funcCode, const char* params) {
    if (!funcCode) return -1;
    const std::string_view code(funcCode);
    for (const auto& row : entry_detail::kViewTable) {
        if (row.code == code) return entry_detail::Open(row, params ? params : "");
    }
    return -1;
}

}  // namespace qwt::nonres::views
