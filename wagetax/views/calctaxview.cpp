// The tax calculation view (a stub until it is built).
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views {

win::WinHandle ShowCalcTaxInfo(std::int32_t, QWidget*, const std::string&) { return -1; }
viewfw::Tfrm_ViewBase* LivingCalcTaxView() { return nullptr; }

}  // namespace qwt::wagetax::views
