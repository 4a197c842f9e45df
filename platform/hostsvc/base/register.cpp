/*
 * Builds the platform manager and the base functions, passes the manager's settings to the
 * functions and registers both with the factory. The functions are fully configured before they
 * are registered, so a caller that fetches them never meets the default key or cap by accident of
 * timing.
 */
#include "platform/hostsvc/base/register.h"

#include "kernel/rtl/text.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/tplatformmanager.h"
#include "platform/win/ini.h"

namespace qwt {

hostsvc::TPlatformManager* RegisterBaseServices(IServiceFactory* factory, const std::string& programFolder,
                                                FunctionOpener openFunction) {
    if (!factory) return nullptr;
    auto manager = makeCom<hostsvc::TPlatformManager>(programFolder);
    if (openFunction) manager->SetFunctionHandler(std::move(openFunction));
    auto funcs = makeCom<hostsvc::TBaseFuncs>(manager->ProgramFolder());
    funcs->SetSecretKey(manager->SecretKeyText());
    funcs->SetInstallationKeys(ComPtr<IInstallationKeys>(static_cast<IInstallationKeys*>(manager.get())));
    std::string limit = win::ReadIniString(hostsvc::TPlatformManager::ConfigFileName(manager->ProgramFolder()),
                                           "Limits", "UnzipMaxBytes", "");
    long long bytes = 0;
    // A missing, unreadable, zero or negative setting leaves the built-in cap in force; "1048576"
    // sets it to 1048576, "0" changes nothing.
    if (tryParseInt(limit, bytes) && bytes > 0) funcs->SetUnzipLimit(static_cast<std::uint64_t>(bytes));
    factory->RegisterNamedService(IBaseFuncs::IID, "Default", static_cast<IBaseFuncs*>(funcs.get()));
    factory->RegisterNamedService(IPlatformManager::IID, "Default", static_cast<IPlatformManager*>(manager.get()));
    return manager.get();
}

}  // namespace qwt
