// The declaration view (a stub until it is built).
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views {

win::WinHandle ShowReportDeclare(std::int32_t, QWidget*) { return -1; }
viewfw::Tfrm_ViewBase* LivingReportDeclareView() { return nullptr; }

}  // namespace qwt::wagetax::views
