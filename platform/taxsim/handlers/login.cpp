#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

void RegisterLoginHandlers(HandlerRegistry&) {}

}  // namespace qwt::taxsim
