#pragma once
// The network library's four managers, and the service unit that hands their factories to the
// global-variables service when the library loads (the library carrying it lists the unit
// before the global-variables class), so that the kernel never links this library.
#include "kernel/com/com.h"
#include "kernel/intf/net.h"

namespace qwt {

ComPtr<INetManager> CreateXmlNetManager();    // TNetManager
ComPtr<INetManager> CreateSxfwNetManager();   // TNetManagerSxfw
ComPtr<INetManager> CreateJsonNetManager();   // TNetManagerJson
ComPtr<INetManager> CreateCloudNetManager();  // TNetManagerCloud

void RegisterNetManagers();
void UnregisterNetManagers();

}  // namespace qwt
