#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

void RegisterCompanyHandlers(HandlerRegistry&) {}

}  // namespace qwt::taxsim
