// The schedule views' makers until the schedules are part of the library: no view yet (the entry
// answers -1). Each maker moves to its schedule's file with the schedule.
#include "classinc/views/viewentry.h"

namespace qwt::classinc::views {

QWidget* CreateJMSXMgr(std::intptr_t) { return nullptr; }
QWidget* CreateGQZRFBMain(std::intptr_t) { return nullptr; }
QWidget* CreateJZQKList(std::intptr_t) { return nullptr; }
std::intptr_t ShowGQZRFBEditor(const std::string&) { return -1; }

}  // namespace qwt::classinc::views
