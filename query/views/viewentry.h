#pragma once
// The export the host opens the query views through, for the function codes beginning "11-"
// (compared as whole texts): "11-01-00-00" the declaration query, "11-02-00-00" the per-person
// declaration query, "11-04-00-00" the payment record query, each answering its window handle
// (-1 when it cannot open); "11-03-00-00" tells the user the function moved and answers -1, as
// does any other code.
#include <cstdint>

#define QWT_QUERY_VIEWS_EXPORT extern "C" __attribute__((visibility("default")))

QWT_QUERY_VIEWS_EXPORT std::intptr_t InternalViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params);
