#pragma once
// The exports of the main view library, in the shapes of platform/host/anchorage.h.
#include <cstdint>
#include <string>

#define QWT_SHELL_EXPORT extern "C" __attribute__((visibility("default")))

// Lifecycle.
QWT_SHELL_EXPORT bool InitSubApp(std::intptr_t, std::intptr_t);
QWT_SHELL_EXPORT void ExtraInit(std::intptr_t, std::intptr_t, std::string* params);
QWT_SHELL_EXPORT bool ShowFrmView(std::intptr_t, std::intptr_t hostValue, std::string* params);
QWT_SHELL_EXPORT bool CloseCustomDBConn(std::intptr_t, std::intptr_t);
QWT_SHELL_EXPORT bool FreeDLLProc(std::intptr_t, std::intptr_t);
QWT_SHELL_EXPORT void AirInit(std::intptr_t, std::intptr_t, std::intptr_t);
