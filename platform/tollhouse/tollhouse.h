#pragma once
// The entry points of the service library Common/tollhouse.so, resolved by name by the host.
extern "C" {
// Starts the process's single service factory with the application code (NUL-terminated) and
// registers the rendezvous window class; a second call only changes the application code.
using InitServiceFactoryProc = bool (*)(char* appCodeBuffer);
// Releases the services, unloads the plug-ins, drops the factory and removes the window class.
using FinalizeServiceFactoryProc = void (*)();
}

namespace qwt::tollhouse {
inline constexpr const char* LibraryPath = "Common/tollhouse.so";  // relative to the program folder
inline constexpr const char* InitServiceFactoryName = "InitServiceFactory";
inline constexpr const char* FinalizeServiceFactoryName = "FinalizeServiceFactory";
}  // namespace qwt::tollhouse
