#include "wagetax/views/viewentry.h"

#include <cstring>

#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views {

win::WinHandle ExecuteYKYJFunction(std::int32_t, QWidget*, std::string&) { return -1; }

}  // namespace qwt::wagetax::views

namespace views = qwt::wagetax::views;

std::intptr_t InternalViewCenter(std::intptr_t hostApp, const char* funcCode, const char*) {
    if (funcCode && std::strcmp(funcCode, "06-01-00-00") == 0)
        return views::ShowFillYKYJReport(static_cast<std::int32_t>(hostApp));
    return -1;
}

std::intptr_t ExecuteYKYJFunction(std::int32_t hostArgument, QWidget* container, std::string& params) {
    return views::ExecuteYKYJFunction(hostArgument, container, params);
}

std::intptr_t ShowJMFuBInfoExt(std::intptr_t, const char*) { return -1; }
std::intptr_t ShowSYJKBXFuBInfoExt(std::intptr_t, const char*) { return -1; }
std::intptr_t ShowSYYLBXFuBInfoExt(std::intptr_t, const char*) { return -1; }
