// The item lists' makers until the lists are part of the library: no view yet (the entry answers
// -1). Each maker moves to its list's file with the list.
#include "classinc/views/viewentry.h"

namespace qwt::classinc::views {

QWidget* CreateLGHList(std::intptr_t) { return nullptr; }
QWidget* CreateCCZLList(std::intptr_t) { return nullptr; }
QWidget* CreateCCZRSDList(std::intptr_t) { return nullptr; }
QWidget* CreateORSDList(std::intptr_t) { return nullptr; }

}  // namespace qwt::classinc::views
