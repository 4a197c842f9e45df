#pragma once
// The entry of a host-service module: a library beside the host program that the host opens on
// the first use of one of its services, so that the libraries behind them (the network and TLS
// stack, the zip and spreadsheet readers, Qt's print module) are not loaded for a start that
// never needs them.
#include "kernel/intf/servicefactory.h"

extern "C" {
// The module's class of a service name (the GUID text of its interface), or none; programFolder
// ends with '/' and holds the settings the services read.
using HostServiceClassProc = const qwt::ServiceClass* (*)(const char* name, const char* programFolder);
}

namespace qwt::hostsvc {
inline constexpr const char* HostServiceClassName = "QwtHostServiceClass";
}  // namespace qwt::hostsvc

// Defines the module's entry; the body answers `name` (const char*) with `folder` (const char*) at hand.
#define QWT_HOST_SERVICE_MODULE(name, folder)                                                           \
    extern "C" __attribute__((visibility("default"))) const qwt::ServiceClass* QwtHostServiceClass( \
        const char* name, const char* folder)
