// Placeholder until the region dialog lands.
#include "launcher/areaselect.h"

namespace qwt::launcher {
bool AskRegionAndEdition(const std::string&, std::string&, std::string&) { return false; }
}  // namespace qwt::launcher
