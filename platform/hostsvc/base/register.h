#pragma once
// Registers the host's base functions and platform manager with a service factory as the named
// services "Default" under their interface ids. The settings they share (key of the stored secret
// texts, unzip cap) come from the program folder's "Common/Platform.ini".
#include <string>

#include <functional>

#include "kernel/intf/servicefactory.h"

namespace qwt {

namespace hostsvc {
class TPlatformManager;
}

// The host's opener of functions by code, for the platform manager's OpenFunction; it may write
// its reason for a refusal into params ("ExecuteMsg").
using FunctionOpener = std::function<bool(int kind, const std::string& functionCode, std::string& params)>;

// Answers the registered platform manager (held by the factory) for the host's own hooks, or
// nullptr without a factory.
hostsvc::TPlatformManager* RegisterBaseServices(qwt::IServiceFactory* factory, const std::string& programFolder,
                                                FunctionOpener openFunction = {});

}  // namespace qwt
