/*
 * Declares the entry points through which the settings pages are opened from outside the library.
 * The page exports share one signature of nine pointer-sized integers, of which the first two
 * carry names, while the update notes take three unnamed ones. ShowHomePageHint stands apart as an
 * ordinary C++ function inside the namespace.
 */
#pragma once
// The settings exports of the main view library: the pages the host's system-settings function
// embeds into a control of its own (the application's owner window, the parent control as a
// QWidget pointer, seven values it ignores), the update notes, and the home page's check for
// newer special-deduction data.
#include <cstdint>

// C linkage keeps each symbol equal to the plain function name, so it can be looked up by that
// name and cannot be overloaded. Default visibility keeps it exported even when the library is
// built with hidden symbols. The name carries no parameter types, so a caller with a different
// parameter list still links and fails only at run time.
#define QWT_SETTINGS_EXPORT extern "C" __attribute__((visibility("default")))

// The parent arrives as an integer, which the compiler cannot check. A caller must convert its
// pointer to QWidget* before making it an integer, because a class with several bases may hold its
// QWidget part at another address.
QWT_SETTINGS_EXPORT void ShowTaxInfoMgr(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t,
                                        std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);
QWT_SETTINGS_EXPORT void ShowTaxorInfo(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t,
                                       std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);
QWT_SETTINGS_EXPORT void ShowCompanyInfo(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t,
                                         std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);
QWT_SETTINGS_EXPORT void ShowLogPwdMgr(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t,
                                       std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);
QWT_SETTINGS_EXPORT void ShowDeclareSecuritySet(std::intptr_t owner, std::intptr_t parent, std::intptr_t,
                                                std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                                                std::intptr_t, std::intptr_t);
QWT_SETTINGS_EXPORT void ShowDeclareModeSet(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t,
                                            std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                                            std::intptr_t);
QWT_SETTINGS_EXPORT void ShowPayTaxModeSet(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t,
                                           std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);
QWT_SETTINGS_EXPORT void ShowTaxBaseSetting(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t,
                                            std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                                            std::intptr_t);
QWT_SETTINGS_EXPORT void ShowDownLoadZXFJKC(std::intptr_t owner, std::intptr_t parent, std::intptr_t, std::intptr_t,
                                            std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                                            std::intptr_t);
QWT_SETTINGS_EXPORT void ShowAmendBackupSetting(std::intptr_t owner, std::intptr_t parent, std::intptr_t,
                                                std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                                                std::intptr_t, std::intptr_t);
// Takes three values instead of nine, so a function pointer type made for the page exports does
// not fit here.
QWT_SETTINGS_EXPORT void ShowUpdateInfo(std::intptr_t, std::intptr_t, std::intptr_t);

namespace qwt::shell::settings {

// Lacks the export macro, so its symbol is mangled and its visibility follows the build's default.
void ShowHomePageHint();

}  // namespace qwt::shell::settings
