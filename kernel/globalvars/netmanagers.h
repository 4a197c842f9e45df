#pragma once
// The four network managers, for the global-variables service, which creates each one on first
// request and keeps it. None of them calls Init: the caller decides. The network library (net/)
// hands its factories over when it loads (its service unit calls RegisterNetManagerFactories),
// so this service never links it; a library that carries both registers before it asks.
#include "kernel/com/com.h"
#include "kernel/intf/net.h"

namespace qwt {

using NetManagerFactory = ComPtr<INetManager> (*)();

struct NetManagerFactories {
    NetManagerFactory xml = nullptr;    // TNetManager
    NetManagerFactory sxfw = nullptr;   // TNetManagerSxfw
    NetManagerFactory json = nullptr;   // TNetManagerJson
    NetManagerFactory cloud = nullptr;  // TNetManagerCloud
};

// Replaces the factories (the network library's load); Unregister forgets them (its unload).
void RegisterNetManagerFactories(const NetManagerFactories& factories);
void UnregisterNetManagerFactories();

// A new manager from the registered factory; std::runtime_error when the network library has
// not registered one.
ComPtr<INetManager> NewXmlNetManager();
ComPtr<INetManager> NewSxfwNetManager();
ComPtr<INetManager> NewJsonNetManager();
ComPtr<INetManager> NewCloudNetManager();

}  // namespace qwt
