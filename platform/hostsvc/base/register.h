#pragma once
// Registers the host's base functions and platform manager with a service factory as the named
// services "Default" under their interface ids. The settings they share (key of the stored secret
// texts, unzip cap) come from the program folder's "Common/Platform.ini".
#include <string>

#include "kernel/intf/servicefactory.h"

namespace qwt {

void RegisterBaseServices(qwt::IServiceFactory* factory, const std::string& programFolder);

}  // namespace qwt
