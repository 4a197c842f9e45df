// The stand-in's answers for the earlier months' accumulated amounts.
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

void RegisterPreviousPeriodHandlers(HandlerRegistry&) {}

}  // namespace qwt::taxsim
