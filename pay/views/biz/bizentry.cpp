/*
 * Opens a payment view for the host: the function code is looked up in a fixed table, the matching
 * view is made, and its window handle is returned. Unknown codes and failed constructions both end
 * as -1, but only the failure is reported to the user.
 */
#include "pay/views/biz/bizentry.h"

#include <exception>
#include <string>
#include <string_view>

#include "kernel/log.h"
#include "pay/views/biz/paylistviews.h"
#include "pay/views/biz/recordsview.h"
#include "platform/win/winmsg.h"
#include "viewfw/failurereport.h"

namespace qwt::pay::biz {

namespace entry_impl {

using Maker = QWidget* (*)();

struct Row {
    std::string_view code;
    const char* name;
    Maker make;
};

// The casts give each lambda the exact return type of Maker; without them the lambdas would not
// convert to that function pointer.
const Row kRows[] = {
    {"15-01-00-00", "ShowSKJN", [] { return static_cast<QWidget*>(new TfrmSFXYJSView()); }},
    {"15-02-00-00", "ShowYHDJK", [] { return static_cast<QWidget*>(new TfrmYHDCXJSView()); }},
    {"15-03-00-00", "ShowLSCX", [] { return static_cast<QWidget*>(new TfrmJKJLCXView()); }},
    {"15-04-00-00", "ShowYLJK", [] { return static_cast<QWidget*>(new TfrmYLJSView()); }},
    {"15-05-00-00", "ShowSMJK", [] { return static_cast<QWidget*>(new TfrmSMJSView()); }},
};

}  // namespace entry_impl

}  // namespace qwt::pay::biz

std::intptr_t ShowScjyPayTaxReceiptsView(std::intptr_t, const char* funcCode, const char*) {
    namespace biz = qwt::pay::biz;
    // Tested before the comparison below, because a string_view must not be built from a null
    // pointer.
    if (!funcCode) return -1;
    for (const auto& row : biz::entry_impl::kRows) {
        if (row.code != std::string_view(funcCode)) continue;
        qwt::TraceScope trace(row.name);
        try {
            return qwt::win::HandleOf(row.make());
        } catch (const std::exception& e) {
            // A view's constructor throws when its payment service is absent. The exception is
            // reported and becomes -1 here, so that it does not cross the C export into the host.
            qwt::viewfw::ReportActionFailure(qwt::viewfw::kOpenAction, row.name, e);
            return -1;
        }
    }
    return -1;
}
