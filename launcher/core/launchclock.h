#pragma once
// The launcher's clock and the check of the local date against it.
#include "launcher/core/launchenv.h"

namespace qwt::launcher {

// True when the launcher's clock and the local clock show the same day; otherwise the message
// has been shown (env.showMsg) and the launcher is to end.
bool CheckLocalDate(const LaunchEnv& env);

}  // namespace qwt::launcher
