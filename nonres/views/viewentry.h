#pragma once
// The entry the host opens every non-resident view through: a function code ("09-...", compared
// as whole, case-sensitive text) and the host's key-value parameter text. The answer is the new
// view's window handle, or -1 for a code this library does not serve and for a view that could not
// be made (viewfw/viewentry.h opens them).
#include <cstdint>

#include "viewfw/viewentry.h"

namespace qwt::nonres::views {

using viewfw::CallerHandleOf;

std::intptr_t ViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params);

}  // namespace qwt::nonres::views
