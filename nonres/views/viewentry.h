#pragma once
// The entry the host opens every non-resident view through: a function code ("09-...", compared
// as whole, case-sensitive text) and the host's key-value parameter text. The answer is the new
// view's window handle, or -1 for a code this library does not serve and for a view that could not
// be made. The views are made owned by nobody and not shown: the host shows and embeds them.
#include <QWidget>
#include <cstdint>
#include <string>

namespace qwt::nonres::views {

// Makes a view; callerHandle is the window the view tells of its changes (0: none).
using ViewMaker = QWidget* (*)(std::intptr_t callerHandle);
// An opener that reads the host's parameter text itself (and checks it before making its view).
using ParamsOpener = std::intptr_t (*)(const std::string& params);

std::intptr_t ViewCenter(std::intptr_t hostApp, const char* funcCode, const char* params);

// The caller's window handle the parameter text names by "Handle"; 0 when missing, not a number,
// or when the key-value service is missing (told).
std::intptr_t CallerHandleOf(const std::string& params);

}  // namespace qwt::nonres::views
