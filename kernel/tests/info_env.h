#pragma once
// What the information tests need around them: the test host with a file cipher of their own
// (the base functions under "Default") and a global-variables service that hands out its key.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/hostsvc.h"
#include "kernel/tests/support/tempfolder.h"

namespace qwt::test {

class InfoEnv {
public:
    // Starts the host and registers the test services once per process.
    static InfoEnv& get();
    // Loads globalsvc once; its classes then come from the factory.
    bool loadGlobalSvc();

    // The key the test global variables hand out as the file key.
    static const std::string& fileKey();
    // Enciphers Bytes into Path as the test base functions expect (with their key).
    static void writeEnciphered(const std::string& path, const std::string& bytes);
    static void writePlain(const std::string& path, const std::string& bytes);
    // The folder the test base functions make their temporary names in.
    static std::string tempFolder();

private:
    InfoEnv();
    ComPtr<IBaseFuncs> funcs_;
    ComPtr<IInterface> globalVars_;
    bool globalSvcLoaded_ = false;
};

}  // namespace qwt::test
