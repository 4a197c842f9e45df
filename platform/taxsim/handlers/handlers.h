#pragma once
// The business answers of the stand-in, one registration function per family of service codes.
#include "platform/taxsim/registry.h"

namespace qwt::taxsim {

// Login, captcha, QR code, company download, authorisation, sign-out and SMS.
void RegisterLoginHandlers(HandlerRegistry& registry);

// Every family above, in one call.
void RegisterBusinessHandlers(HandlerRegistry& registry);

}  // namespace qwt::taxsim
