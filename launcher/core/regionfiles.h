#pragma once
// The region and edition of the installation: "AppComs/Main/TQStatic.cfg" and the edition marker
// files in "AppModules/RAZERO/Data".
#include <string>

#include "launcher/core/launchenv.h"

namespace qwt::launcher {

// The area code and edition code ("0" undecided, "1" withholding unit, "2" tax hall), asking
// through env.askRegion when one is missing. The caller presets "" and "0".
void ReadRegionAndEdition(const LaunchEnv& env, std::string& areaCode, std::string& editionCode);

}  // namespace qwt::launcher
