/*
 * Keeps one static table of creator functions under a mutex; registering overwrites it, and each
 * New function selects its slot by member pointer and calls the function found there.
 */
#include "kernel/globalvars/netmanagers.h"

#include <mutex>
#include <stdexcept>

namespace qwt {

namespace netmanagers_detail {

// Built on first call, so registering works even during another unit's static initialisation.
std::mutex& factoriesMutex() {
    static std::mutex m;
    return m;
}

NetManagerFactories& registered() {
    static NetManagerFactories factories;
    return factories;
}

ComPtr<INetManager> make(NetManagerFactory NetManagerFactories::*which) {
    NetManagerFactory factory = nullptr;
    {
        // Only the pointer copy is locked; the factory runs after release, so it may call back in
        // here without deadlocking.
        std::lock_guard<std::mutex> factoriesGuard(factoriesMutex());
        factory = registered().*which;
    }
    if (!factory) throw std::runtime_error("网络通信模块未加载，无法创建网络管理器");
    return factory();
}

}  // namespace netmanagers_detail

void RegisterNetManagerFactories(const NetManagerFactories& factories) {
    std::lock_guard<std::mutex> factoriesGuard(netmanagers_detail::factoriesMutex());
    // Replaces all four slots, so one left null clears its predecessor.
    netmanagers_detail::registered() = factories;
}

void UnregisterNetManagerFactories() { RegisterNetManagerFactories({}); }

ComPtr<INetManager> NewXmlNetManager() { return netmanagers_detail::make(&NetManagerFactories::xml); }
ComPtr<INetManager> NewSxfwNetManager() { return netmanagers_detail::make(&NetManagerFactories::sxfw); }
ComPtr<INetManager> NewJsonNetManager() { return netmanagers_detail::make(&NetManagerFactories::json); }
ComPtr<INetManager> NewCloudNetManager() { return netmanagers_detail::make(&NetManagerFactories::cloud); }

}  // namespace qwt
