// Placeholder until the region files land.
#include "launcher/core/regionfiles.h"

namespace qwt::launcher {
void ReadRegionAndEdition(const LaunchEnv&, std::string&, std::string&) {}
}  // namespace qwt::launcher
