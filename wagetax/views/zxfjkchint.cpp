// The prompts of the special additional deductions (a stub until they are built).
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views {

std::int32_t ShowYkyjZxfjkcTS() { return 1; }
void ShowZxfjkcHintInZCGZXJ() {}

}  // namespace qwt::wagetax::views
