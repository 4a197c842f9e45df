#pragma once
// The host's menu and tool-bar commands of the main view library and its channel queries. Each
// takes three values; the channel queries and CheckAuth read the host's parameter text (the third)
// and write their result keys back into it, the others take the owner window as the first.
#include <cstdint>
#include <string>

#include "shell/exports.h"

QWT_SHELL_EXPORT void ShowSCJY_CL(std::intptr_t, std::intptr_t, std::string* params);
QWT_SHELL_EXPORT void CanSwitchVersionVisible(std::intptr_t, std::intptr_t, std::string* params);
QWT_SHELL_EXPORT void IsShowMutiCompany(std::intptr_t, std::intptr_t, std::string* params);
QWT_SHELL_EXPORT void CheckAuth(std::intptr_t, std::intptr_t, std::string* params);
QWT_SHELL_EXPORT void ShowMutilCompanyViewer(std::intptr_t owner, std::intptr_t, std::intptr_t);
QWT_SHELL_EXPORT void SwitchVersion(std::intptr_t, std::intptr_t, std::intptr_t);
QWT_SHELL_EXPORT void SwitchLoginMethod(std::intptr_t, std::intptr_t, std::intptr_t);
QWT_SHELL_EXPORT void OperationClick(std::intptr_t owner, std::intptr_t, std::intptr_t);
QWT_SHELL_EXPORT void ShowSystemSetting(std::intptr_t owner, std::intptr_t, std::intptr_t);

namespace qwt::shell {
// The address of the online user manual on the tax authority's download server.
std::string UserManualAddress(const std::string& serverHost, int port);
}  // namespace qwt::shell
