#pragma once
// The newcomer run's UI probe lives in a module of its own, "hostprobe.so" beside the program (it
// needs Qt's network module): the host and the start program open it only when the run asks for
// it (QWT_UI_PROBE), so that an ordinary start maps neither it nor the network libraries.
#include <string>

namespace qwt::host {

inline constexpr const char* kUiProbeModule = "hostprobe.so";

// Call once, after the QApplication is made. True when the run did not ask for the probe or the
// probe is installed; false when it asked and the module or its entry is missing (why: the path
// and the loader's reason, for the caller's log).
bool InstallUiProbeWhenAsked(const std::string& programFolder, std::string& why);

}  // namespace qwt::host
