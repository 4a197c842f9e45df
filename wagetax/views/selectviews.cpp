// The income-item and attached-schedule choice views (a stub until they are built).
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views {

win::WinHandle ShowSelectSDXMView(std::int32_t, QWidget*) { return -1; }
win::WinHandle ShowSelectFuBView(std::int32_t, QWidget*, const std::string&) { return -1; }
viewfw::Tfrm_ViewBase* LivingSelectSDXMView() { return nullptr; }
viewfw::Tfrm_ViewBase* LivingSelectFuBView() { return nullptr; }

}  // namespace qwt::wagetax::views
