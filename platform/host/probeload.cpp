/*
 * Opens the probe module and runs its install entry when QWT_UI_PROBE is set and not empty.
 */
#include "platform/host/probeload.h"

#include <dlfcn.h>

#include <cstdlib>

namespace qwt::host {

bool InstallUiProbeWhenAsked(const std::string& programFolder, std::string& why) {
    const char* asked = std::getenv("QWT_UI_PROBE");
    if (!asked || !*asked) return true;
    // Joined without a separator, so programFolder has to end with a slash.
    const std::string path = programFolder + kUiProbeModule;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto install = module ? reinterpret_cast<void (*)()>(::dlsym(module, "QwtInstallUiProbe")) : nullptr;
    if (!install) {
        const char* reason = ::dlerror();
        why = path + (reason ? std::string(": ") + reason : std::string());
        return false;
    }
    // The handle is never closed, so the installed code stays mapped.
    install();
    return true;
}

}  // namespace qwt::host
