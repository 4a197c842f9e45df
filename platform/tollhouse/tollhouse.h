#pragma once
// The entry points of the service library Common/tollhouse.so, resolved by name by the host.
#include "kernel/intf/servicefactory.h"

extern "C" {
// Starts the process's single service factory with the application code (NUL-terminated) and
// registers the rendezvous window class; a second call only changes the application code.
using InitServiceFactoryProc = bool (*)(char* appCodeBuffer);
// Releases the services, unloads the plug-ins, drops the factory and removes the window class.
using FinalizeServiceFactoryProc = void (*)();
// Offers a class of the host program itself under a name (a GUID text), so that CreateService
// finds it like a plug-in's class; none withdraws the name. The descriptor must outlive the factory.
using RegisterHostServiceClassProc = bool (*)(const char* name, const qwt::ServiceClass* cls);
}

namespace qwt::tollhouse {
inline constexpr const char* LibraryPath = "Common/tollhouse.so";  // relative to the program folder
inline constexpr const char* InitServiceFactoryName = "InitServiceFactory";
inline constexpr const char* FinalizeServiceFactoryName = "FinalizeServiceFactory";
inline constexpr const char* RegisterHostServiceClassName = "RegisterHostServiceClass";
}  // namespace qwt::tollhouse
