#pragma once
// The entry the host opens every classified-income view through: a function code ("05-...",
// compared as whole, case-sensitive text) and the host's key-value parameter text. The answer is
// the new view's window handle, or -1 for a code this library does not serve and for a view that
// could not be made (viewfw/viewentry.h opens them).
//
// The table in viewentry.cpp names one maker per code; each maker lives beside its view:
// the main view in mainview.cpp, the item lists in the lists' files, the schedules in theirs.
#include <QWidget>
#include <cstdint>
#include <string>

#include "viewfw/viewentry.h"

namespace qwt::classinc::views {

using viewfw::CallerHandleOf;

std::intptr_t ViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params);
// Whether a function code ("05-...") names a view of this library.
bool ServesCode(const std::string& funcCode);

// The makers of the table: a view owned by nobody and not shown, told of its caller's window where
// the table hands one over; none when it could not be made (logged by the maker).
QWidget* CreateFLSDMgr(std::intptr_t callerHandle);   // 05-01-00-00, the main view
QWidget* CreateLGHList(std::intptr_t notifyHandle);   // 05-02-01-00, interest, dividends, bonuses
QWidget* CreateCCZLList(std::intptr_t notifyHandle);  // 05-02-02-00, property lease
QWidget* CreateCCZRSDList(std::intptr_t notifyHandle);  // 05-02-03-00, property transfer
QWidget* CreateORSDList(std::intptr_t notifyHandle);
QWidget* CreateXSGList(std::intptr_t notifyHandle);  // 05-02-04-00, restricted-share transfers (sharexfer)
  // 05-02-06-00, incidental income
QWidget* CreateJMSXMgr(std::intptr_t notifyHandle);   // 05-03-01-00, the relief schedule
QWidget* CreateGQZRFBMain(std::intptr_t callerHandle);  // 05-03-02-00, the equity-transfer schedule
QWidget* CreateJZQKList(std::intptr_t callerHandle);  // 05-03-03-00, the donation schedule, list tab active
// 05-03-04-00, the equity-transfer editor: reads "PreHandle" and "GQZRWYID" itself; -1 without
// either or for an entry that is not there.
std::intptr_t ShowGQZRFBEditor(const std::string& params);

}  // namespace qwt::classinc::views
