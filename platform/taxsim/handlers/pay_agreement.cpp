// The stand-in's answers for payment by agreement (filled in by the payment work).
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

void RegisterPayAgreementHandlers(HandlerRegistry&) {}

}  // namespace qwt::taxsim
