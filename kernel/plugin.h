#pragma once
// The library-side half of the plug-in protocol: the class registry keyed by GUID text, the
// init and final procedure lists, and the parameters the host passes.
#include <string>
#include <string_view>

#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

using UnitProc = void (*)();

// One service unit of a library: its registration and unregistration procedures.
struct ServiceUnit {
    UnitProc init;
    UnitProc final;
};

// Every plug-in defines this: its service units in the order they register. The kernel adds
// them to the init and final lists when the library loads.
void PluginServiceUnits(void (*add)(const ServiceUnit& unit));

void RegisterServiceClassByName(const std::string& name, const ServiceClass* cls);
void UnregisterServiceClassByName(const std::string& name);
template <ComInterface I>
void RegisterServiceClass(const ServiceClass* cls) {
    RegisterServiceClassByName(serviceIidOf<I>().toString(), cls);
}
template <ComInterface I>
void UnregisterServiceClass() {
    UnregisterServiceClassByName(serviceIidOf<I>().toString());
}

void RegisterInitProc(UnitProc proc);
void RegisterFinalProc(UnitProc proc);

// The registry; none while the factory cannot be reached.
ComPtr<INamedClassList> GetServiceClassList();

// Value of Key in "K=V;K=V;" text: case-sensitive, not anchored to a pair, nothing unescaped.
std::string GetParamValue(std::string_view params, std::string_view key);

const std::string& ServiceLibraryPath();
const std::string& ServiceLibraryFolder();

// A ServiceClass for T that hands out new instances.
template <class T>
ComPtr<IInterface> createInstanceOf() {
    auto obj = makeCom<T>();
    ComPtr<IInterface> out;
    obj->QueryInterface(IInterface::IID, out.putVoid());
    return out;
}

}  // namespace qwt

// The five exports every plug-in carries.
extern "C" {
__attribute__((visibility("default"))) const qwt::ServiceClass* GetServiceClass_50F165E61988(const char* name,
                                                                                            std::string* errorText);
__attribute__((visibility("default"))) void ServicesInit_50F165E61988(const char* params);
__attribute__((visibility("default"))) void ServicesFinal_50F165E61988();
__attribute__((visibility("default"))) void SetAppHandle_50F165E61988(std::intptr_t handle);
__attribute__((visibility("default"))) void SetServiceFactory_50F165E61988(void* factory);
}
