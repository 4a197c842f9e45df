#pragma once
// The export the host opens the notice centre through, for the function codes beginning "12-"
// (compared as whole texts): "12-01-02-00" answers the list page's window handle, which the host
// embeds; "12-01-01-00" (new notices arrived: the home page lists them itself) and "12-01-04-00"
// (one notice, shown in a dialog over the main window) are handled without a page and answer 0;
// an unknown code or a page that cannot open answers -1.
#include <cstdint>

#define QWT_NOTICE_VIEWS_EXPORT extern "C" __attribute__((visibility("default")))

QWT_NOTICE_VIEWS_EXPORT std::intptr_t InternalViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params);
