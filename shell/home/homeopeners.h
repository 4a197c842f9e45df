#pragma once
// What the lifecycle exports need of the home page: the page itself and the run state it
// publishes to the portal.
#include <cstdint>

class QWidget;

namespace qwt::shell::home {

// Makes the single home page (Tfrm_QWTHomePage) with the given owner; the caller hands it to the
// host and keeps it in the module state.
QWidget* NewHomePage(QWidget* owner);

// Publishes the run state through the host's shared data: 0 after start, 1 once the home page is
// shown, 3 while the library ends (the record turns inactive then). Does nothing while the host
// switched tracking off; never raises.
void SetCurrentState(std::int32_t state);

}  // namespace qwt::shell::home
