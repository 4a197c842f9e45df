#pragma once
// The export the host opens the staff collection screen through: its function code
// "02-01-00-00" (the home page's tile and the menu ask for "300-02-01-00-00"), compared as a
// whole text. Answers the view's window handle or -1.
#include <cstdint>

#define QWT_PAYEE_VIEWS_EXPORT extern "C" __attribute__((visibility("default")))

QWT_PAYEE_VIEWS_EXPORT std::intptr_t InternalViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params);
