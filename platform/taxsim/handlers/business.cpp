#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

void RegisterBusinessHandlers(HandlerRegistry& registry) {
    RegisterLoginHandlers(registry);
    RegisterCompanyHandlers(registry);
}

}  // namespace qwt::taxsim
