/*
 * Ties each function code to the function that makes its view and sends every request through one
 * shared lookup. The table is constant data and the entry point keeps no state of its own, so
 * serving another view means adding a row, not a branch. A row also says what is handed over to
 * the view: nothing, the caller's handle or the parameter text. Each row fills just one of its
 * last two fields and leaves the other null.
 */
#include "nonres/views/viewentry.h"

#include <array>

#include "nonres/views/fjmlists.h"
#include "nonres/views/mainview.h"
#include "nonres/views/schedviews.h"

namespace qwt::nonres::views {

namespace entry_detail {  // named: the library's files compile in batches

using viewfw::HandOver;
using viewfw::ViewRow;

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

}  // namespace entry_detail

// The first argument, the host application value, is unnamed because nothing here reads it; it
// stays in the signature to match the declaration that callers use.
std::intptr_t ViewCenter(std::intptr_t, const char* funcCode, const char* params) {
    // For example, "09-02-05-00" matches the row holding CreateFJMListLWBC with
    // HandOver::CallerHandle, while "09-02-16-00" matches the one row with HandOver::Params, whose
    // function, ShowGQZRFBEditor, sits in the last field. The array size is written out as 17, so
    // a new row needs that number raised too, or the table does not compile.
    return viewfw::OpenViewByCode(entry_detail::kViewTable, funcCode, params);
}

}  // namespace qwt::nonres::views
