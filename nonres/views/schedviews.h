#pragma once
// The non-resident views of the schedules and of the two income types with views of their own that
// the entry opens by function code: the relief and treaty schedule, the equity-transfer list and its
// editor, the one-off bonus and pension lists. A creator answers the new view and raises when it cannot
// be made (the entry logs it and answers -1).
#include <QWidget>
#include <cstdint>
#include <string>

namespace qwt::nonres::views {

QWidget* CreateFJMJMSXMgr(std::intptr_t callerHandle);  // the relief and treaty schedule
QWidget* CreateGQZRFBMain(std::intptr_t callerHandle);  // the equity-transfer list
QWidget* CreateFJMListQNJ(std::intptr_t callerHandle);  // the annual one-off bonus
QWidget* CreateFJMListSSDYXSYYLJ(std::intptr_t callerHandle);  // the tax-deferred commercial pension
// The equity-transfer editor for the parameter text "PreHandle=…;GQZRWYID=…": its window handle,
// or -1 (logged) when the handle is 0, the id empty or no row of the month has it.
std::intptr_t ShowGQZRFBEditor(const std::string& params);

}  // namespace qwt::nonres::views
