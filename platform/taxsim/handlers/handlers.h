#pragma once
// The business answers of the stand-in, one registration function per family of service codes.
#include "platform/taxsim/registry.h"

namespace qwt::taxsim {

// Identity: login, captcha, QR code, authorisation, sign-out and SMS.
void RegisterLoginHandlers(HandlerRegistry& registry);
// Companies: registration, the companies a person may act for, the declaration-password check.
void RegisterCompanyHandlers(HandlerRegistry& registry);

// Every family above, in one call.
void RegisterBusinessHandlers(HandlerRegistry& registry);

}  // namespace qwt::taxsim
