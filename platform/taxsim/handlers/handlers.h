#pragma once
// The business answers of the stand-in, one registration function per family of service codes.
#include <string>

#include "platform/taxsim/registry.h"

namespace qwt::taxsim {

// Identity: login, captcha, QR code, authorisation, sign-out and SMS.
void RegisterLoginHandlers(HandlerRegistry& registry);
// Companies: registration, the companies a person may act for, the declaration-password check.
void RegisterCompanyHandlers(HandlerRegistry& registry);
// Comprehensive income: the earlier months' accumulated amounts of an agent's payees (ND001).
void RegisterPreviousPeriodHandlers(HandlerRegistry& registry);
// Comprehensive income: the yearly basic-deduction list, its query (ND006) and confirmation (ND007).
void RegisterBasicDeductionHandlers(HandlerRegistry& registry);

// A password as the stand-in keeps it: {"salt", "digest"} text, digest = SHA-256 of the salt
// followed by the password; never the password itself.
std::string PasswordRecord(const std::string& password);
// Compares in the same time for every wrong password; false for anything not a record.
bool PasswordMatches(const std::string& record, const std::string& password);

// Every family above, in one call.
void RegisterBusinessHandlers(HandlerRegistry& registry);

}  // namespace qwt::taxsim
