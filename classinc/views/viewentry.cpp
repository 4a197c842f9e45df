#include "classinc/views/viewentry.h"

#include <array>

namespace qwt::classinc::views {

namespace entry_detail {  // named: the library's files compile in batches

using viewfw::HandOver;
using viewfw::ViewRow;

// The function codes in the order they are compared; any other code is no view of this library.
const std::array<ViewRow, 10> kViewTable{{
    {"05-01-00-00", "ShowFLSDMgr", "ShowFLSDMgr", "[ShowFLSDMgr]:", HandOver::Nothing, CreateFLSDMgr, nullptr},
    {"05-02-01-00", "ShowLGHList", "ShowLGHList", "[ShowLGHList]:", HandOver::CallerHandle, CreateLGHList, nullptr},
    {"05-02-02-00", "ShowCCZLList", "ShowCCZLList", "[ShowCCZLList]:", HandOver::CallerHandle, CreateCCZLList,
     nullptr},
    {"05-02-03-00", "ShowCCZRSDList", "ShowCCZRSDList", "[ShowCCZRSDList]:", HandOver::CallerHandle,
     CreateCCZRSDList, nullptr},
    {"05-02-04-00", "ShowXSGList", "ShowXSGList", "[ShowXSGList]:", HandOver::CallerHandle, CreateXSGList, nullptr},
    {"05-02-06-00", "ShowORSDList", "ShowORSDList", "[ShowORSDList]:", HandOver::CallerHandle, CreateORSDList,
     nullptr},
    {"05-03-01-00", "ShowJMXXList", "ShowJMXXList", "[ShowJMXXList]:", HandOver::CallerHandle, CreateJMSXMgr,
     nullptr},
    // The equity-transfer list logs its failure without the colon.
    {"05-03-02-00", "ShowGQZRFB", "ShowGQZRFB", "[ShowGQZRFB]", HandOver::Nothing, CreateGQZRFBMain, nullptr},
    {"05-03-03-00", "ShowJZQKList", "ShowJZQKList", "[ShowJZQKList]:", HandOver::Nothing, CreateJZQKList, nullptr},
    {"05-03-04-00", "ShowGQZRFBEditor", "ShowGQZRFBEditor", "[ShowGQZRFBEditor]:", HandOver::Params, nullptr,
     ShowGQZRFBEditor},
}};

}  // namespace entry_detail

bool ServesCode(const std::string& funcCode) { return viewfw::TableHasCode(entry_detail::kViewTable, funcCode); }

std::intptr_t ViewCenter(std::intptr_t, const char* funcCode, const char* params) {
    return viewfw::OpenViewByCode(entry_detail::kViewTable, funcCode, params);
}

}  // namespace qwt::classinc::views
