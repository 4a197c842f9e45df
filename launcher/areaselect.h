#pragma once
// The region dialog of the launcher (with the hall-name dialog behind its enter button).
#include <string>

namespace qwt::launcher {

// Shows the region dialog modally for the program folder; true on OK with the chosen area and
// edition (the values given stay where they were already decided).
bool AskRegionAndEdition(const std::string& programFolder, std::string& areaCode, std::string& editionCode);

}  // namespace qwt::launcher
