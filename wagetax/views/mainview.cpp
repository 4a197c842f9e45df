// The main view of comprehensive income (a stub until the main view is built).
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views {

win::WinHandle ShowFillYKYJReport(std::int32_t) { return -1; }

}  // namespace qwt::wagetax::views
