#pragma once
// Whether the host can show windows at all, decided before Qt starts: without a usable platform
// Qt ends the process with an English message of its own, which tells the user nothing.
#include <string>

namespace qwt::host {

// Empty when a display platform is usable, else the Chinese text saying that a display is needed.
// The arguments are the environment's QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (null when
// unset). A platform named in QT_QPA_PLATFORM (a list with ";" is tried in order) counts as
// usable unless it is "xcb" without DISPLAY or "wayland…" without WAYLAND_DISPLAY; without it,
// DISPLAY or WAYLAND_DISPLAY must be set.
std::string MissingDisplayText(const char* qpaPlatform, const char* display, const char* waylandDisplay);
// The same for this process's environment; when no display is usable the text goes to the error
// output and the answer is true (the program then ends).
bool ReportMissingDisplay();

}  // namespace qwt::host
