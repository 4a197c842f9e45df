// The stand-in's answers for the yearly basic-deduction list.
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

void RegisterBasicDeductionHandlers(HandlerRegistry&) {}

}  // namespace qwt::taxsim
