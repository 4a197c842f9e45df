/*
 * Maps a function code from the host to a payment view, creates that view and returns its window
 * handle. For three of the codes a notice about a recent payment-mode switch is checked first, so
 * the user reads it before the view is built. Failures are caught on the way, in the notice as
 * well as in creating the view, and end in a log entry or a return value.
 */
#include "pay/views/viewentry.h"

#include <exception>
#include <string>
#include <string_view>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "pay/views/k7view.h"
#include "pay/views/refundview.h"
#include "pay/views/thirdview.h"
#include "pay/views/unionview.h"
#include "pay/views/voucherview.h"
#include "pay/views/widgets/paytexts.h"
#include "platform/win/winmsg.h"
#include "viewfw/failurereport.h"

namespace qwt::pay::views {

namespace entry_impl {

using Maker = QWidget* (*)();

// Creates the view under the opener's log name; -1 (logged) when it cannot be made.
std::intptr_t open(const char* logName, Maker make) {
    TraceScope trace(logName);
    // View constructors may throw while they fetch services. Catching here turns that into -1 and
    // keeps the exception out of the extern "C" function that calls this.
    try {
        QWidget* view = make();
        return view ? win::HandleOf(view) : -1;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, logName, e);
        return -1;
    }
}

// The makers give the view no parent; the host gets nothing but its window handle.
QWidget* makeK7() { return new Tfrm_PayTaxK7SKJNMain(); }
QWidget* makeVoucher() { return new Tfrm_PayTaxYHDJKPZView(); }
QWidget* makeRefund() { return new TFrm_HdTfSxf(); }
QWidget* makeUnion() { return new TfrmYLJKView(); }
QWidget* makeThird() { return new TfrmPayTaxThirdMainView(); }

}  // namespace entry_impl

void WarnRecentPayModeChange() {
    try {
        std::string stamp;
        // Without a user configuration stamp stays empty and is judged like a missing entry.
        if (auto config = GetGlobalUserConfig()) config->ReadString("SysConfig", "payTaxModeChangeTime", "", stamp);
        if (widgets::IsRecentPayModeChange(stamp, now()))
            GetUIService()->ShowInfo("您刚才切换了缴税方式，如果您存在查询不到的申报欠税信息，建议您30分钟后重试。", 0);
    } catch (const std::exception& e) {
        // The notice is advice only: the view opens without it.
        LogError(std::string("[WarnRecentPayModeChange]") + e.what());
    }
}

}  // namespace qwt::pay::views

namespace views = qwt::pay::views;

std::intptr_t InternalViewCenter(std::intptr_t, const char* funcCode, const char* params) {
    (void)params;
    // A string_view must not be built from a null pointer, so this test has to come first.
    if (!funcCode) return 0;
    const std::string_view code(funcCode);
    if (code == "07-01-00-00") {
        views::WarnRecentPayModeChange();
        return views::entry_impl::open("PayTaxK7SKJN", views::entry_impl::makeK7);
    }
    if (code == "07-02-00-00") {
        qwt::GetUIService()->ShowInfo("该功能已迁移到【查询统计】-【缴税记录查询】。", 0);
        return 0;
    }
    if (code == "07-03-00-00") {
        views::WarnRecentPayModeChange();
        return views::entry_impl::open("PayTaxYHDJKPZ", views::entry_impl::makeVoucher);
    }
    if (code == "07-04-00-00") return views::entry_impl::open("ShowHdTfSxf", views::entry_impl::makeRefund);
    if (code == "07-05-00-00") {
        views::WarnRecentPayModeChange();
        return views::entry_impl::open("ShowYLJKView", views::entry_impl::makeUnion);
    }
    if (code == "20-00-00-00") return views::entry_impl::open("ShowPayTaxThirdView", views::entry_impl::makeThird);
    return 0;
}
