// The service library's entry points and the rendezvous hook through which every library finds
// the factory.
#include "platform/tollhouse/tollhouse.h"

#include <filesystem>
#include <mutex>
#include <string>

#include "kernel/intf/servicefactory.h"
#include "kernel/win/winshim.h"
#include "platform/tollhouse/factory.h"

#define TOLLHOUSE_EXPORT extern "C" __attribute__((visibility("default")))

namespace qwt::tollhouse {
namespace {

struct FactoryState {
    std::mutex mutex;  // guards factory
    ComPtr<TServiceFactory> factory;
};

// Deliberately never destroyed: at process exit libraries may still ask for the factory, and
// unloading them from a static destructor would run their code in an undefined order.
FactoryState& state() {
    static FactoryState* s = new FactoryState;
    return *s;
}

void getFactory(ComPtr<IServiceFactory>& out) {
    ComPtr<TServiceFactory> f;
    {
        FactoryState& st = state();
        std::lock_guard<std::mutex> stateGuard(st.mutex);
        f = st.factory;
    }
    out = std::move(f);
}

TTollhouseHook hook{&getFactory, nullptr};

// The folder above Common/, where this library lives.
std::string programFolder() {
    const std::string self = win::GetModuleFileName(reinterpret_cast<const void*>(&getFactory));
    return std::filesystem::path(self).parent_path().parent_path().string();
}

bool classIsOurs() {
    win::WndClassInfo info;
    return win::GetClassInfoA(TollhouseClassName, info) && info.wndProc == &hook;
}

}  // namespace
}  // namespace qwt::tollhouse

using namespace qwt;
using namespace qwt::tollhouse;

TOLLHOUSE_EXPORT bool InitServiceFactory(char* appCodeBuffer) {
    try {
        const std::string appCode = appCodeBuffer ? appCodeBuffer : "";
        FactoryState& st = state();
        std::lock_guard<std::mutex> stateGuard(st.mutex);
        if (st.factory) {
            st.factory->SetAppCode(appCode);
            return true;
        }
        auto factory = makeCom<TServiceFactory>(programFolder());
        factory->SetAppCode(appCode);
        // Someone else's class under our name would hand libraries a factory that is not ours.
        if (!win::RegisterWindowClass(TollhouseClassName, &hook) && !classIsOurs()) return false;
        st.factory = std::move(factory);
        return true;
    } catch (...) {
        return false;
    }
}

TOLLHOUSE_EXPORT bool RegisterHostServiceClass(const char* name, const ServiceClass* cls) {
    try {
        if (!name || !*name) return false;
        ComPtr<TServiceFactory> f;
        {
            FactoryState& st = state();
            std::lock_guard<std::mutex> stateGuard(st.mutex);
            f = st.factory;
        }
        if (!f) return false;
        f->AddHostClass(name, cls);
        return true;
    } catch (...) {
        return false;
    }
}

TOLLHOUSE_EXPORT void FinalizeServiceFactory() {
    try {
        FactoryState& st = state();
        ComPtr<TServiceFactory> factory;
        {
            std::lock_guard<std::mutex> stateGuard(st.mutex);
            factory = st.factory;
        }
        if (!factory) return;
        // The libraries still reach the factory while their final procedures run.
        factory->UnloadModules();
        {
            std::lock_guard<std::mutex> stateGuard(st.mutex);
            if (classIsOurs()) win::UnregisterWindowClass(TollhouseClassName);
            st.factory = nullptr;
        }
    } catch (...) {
    }
}
