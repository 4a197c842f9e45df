#pragma once
// The view library's exports: the host opens every view of comprehensive income by its function
// code (InternalViewCenter); the views run one another's functions through ExecuteYKYJFunction;
// the attached-schedule views have openers of their own. Each answers a window handle or -1.
#include <QWidget>
#include <cstdint>
#include <string>

#define QWT_VIEWS_EXPORT extern "C" __attribute__((visibility("default")))

QWT_VIEWS_EXPORT std::intptr_t InternalViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params);
QWT_VIEWS_EXPORT std::intptr_t ExecuteYKYJFunction(std::int32_t hostArgument, QWidget* container, std::string& params);
QWT_VIEWS_EXPORT std::intptr_t ShowJMFuBInfoExt(std::intptr_t hostApp, const char* params);
QWT_VIEWS_EXPORT std::intptr_t ShowSYJKBXFuBInfoExt(std::intptr_t hostApp, const char* params);
QWT_VIEWS_EXPORT std::intptr_t ShowSYYLBXFuBInfoExt(std::intptr_t hostApp, const char* params);

namespace qwt::wagetax::views {

// Asks the host to open the function "300-" + code (completed by the menu service) with a copy
// of the parameter text; when the host refuses, its "ExecuteMsg" is shown. Never raises.
void CallFunc(const std::string& code, const std::string& params);

}  // namespace qwt::wagetax::views
