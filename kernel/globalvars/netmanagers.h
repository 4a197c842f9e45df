#pragma once
// Factories of the four network managers, for the global-variables service, which creates each
// one on first request and keeps it. None of them calls Init: the caller decides. They are
// defined by the network library (net/), which globalsvc links beside this service.
#include "kernel/com/com.h"
#include "kernel/intf/net.h"

namespace qwt {

ComPtr<INetManager> NewXmlNetManager();    // TNetManager
ComPtr<INetManager> NewSxfwNetManager();   // TNetManagerSxfw
ComPtr<INetManager> NewJsonNetManager();   // TNetManagerJson
ComPtr<INetManager> NewCloudNetManager();  // TNetManagerCloud

}  // namespace qwt
