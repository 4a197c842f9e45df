#pragma once
// The identifiers (WYID) of the wage rows: made anew at every insert and verified by the
// pre-declaration checks, both through the host's base functions with the one check text here.
#include <string>

namespace qwt::wagetax {

// The check text of the wage rows' identifiers; changing it invalidates every stored row.
inline constexpr const char kWageWYIDCheckText[] = "QWTGZXJWYID";
static_assert(sizeof(kWageWYIDCheckText) - 1 == 11, "the check text has 11 characters");

// A new identifier for the row of a record key; raises ServiceError when the base functions
// cannot be reached and std::runtime_error when they make none.
std::string NewWageWYID(const std::string& key);
// Whether the identifier was made by NewWageWYID.
bool IsWageWYID(const std::string& wyid);

}  // namespace qwt::wagetax
