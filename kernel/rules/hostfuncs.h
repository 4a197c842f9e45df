#pragma once
// The host's base functions as the income-item records call them: rounding of amounts, the text of
// a Boolean, key-value texts and the staff-number comparison. All go through the global
// variables' base functions and raise ServiceError when those cannot be reached.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// The global base functions; ServiceError when they cannot be reached.
ComPtr<IBaseFuncs> RequireBaseFuncs();

// The amount rounded to `digits` decimals (0..4; more count as 4, the places an amount has) half
// up, as the host's rounding operation rounds the value in currency units (which it is asked for
// only past 15 digits, where the double no longer holds the amount's decimals); the result is
// exact to the cent.
Currency RoundMoney(Currency value, int digits = 2);
// The same for a derived value in currency units (an exact product such as 20 % of an amount).
// A value already within the places comes back as the host would give it, without asking it.
Currency RoundAmount(double units, int digits = 2);

// The host's text of a Boolean ("1" / "0").
std::string BoolText(bool value);

// Key-value texts "KEY=value;KEY=value;" (keys compare without case).
std::string ParamOf(const std::string& params, const std::string& key);
void SetParam(std::string& params, const std::string& key, const std::string& value);
bool HasParam(const std::string& params, const std::string& key);
// Removes every pair of the key; the rest of the text stays as written.
void DeleteParam(std::string& params, const std::string& key);

// Staff numbers in the host's order: below, at or above 0.
int CompareStaffNumbers(const std::string& a, const std::string& b);

}  // namespace qwt
