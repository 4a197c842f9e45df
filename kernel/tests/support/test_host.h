#pragma once
// A small host for tests: loads the service library from the program folder, starts its
// factory (which registers the rendezvous window class) and loads plug-ins by path.
#include <string>

#include "kernel/intf/servicefactory.h"

namespace qwt::test {

std::string appDir();  // the program folder of the build

class TestHost {
public:
    // Loads Common/tollhouse.so and starts the factory with the application code "RAZERO".
    static TestHost& start();
    // Loads a plug-in of the program folder (e.g. "globalsvc.so") into the factory.
    bool loadModule(const std::string& fileName);
    ComPtr<IServiceFactory> factory() const;
    // Releases services, unloads the plug-ins and removes the rendezvous class.
    static void stop();
    static bool running();

private:
    TestHost() = default;
    void* library_ = nullptr;  // the service library; kept loaded for the process
};

}  // namespace qwt::test
