// Placeholder until the start sequence lands.
#include "launcher/core/launchenv.h"

namespace qwt::launcher {
LaunchEnv LaunchEnv::Platform(std::string programFolder) {
    LaunchEnv env;
    env.programFolder = std::move(programFolder);
    return env;
}
}  // namespace qwt::launcher
