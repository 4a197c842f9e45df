// A test plug-in written against the protocol alone: the five exports, a few classes, and the
// rendezvous through the window class. Built once per name (alpha, beta, broken).
#include <cstdint>
#include <string>

#include "kernel/intf/servicefactory.h"
#include "kernel/win/winshim.h"
#include "platform/tollhouse/tests/fixture_plugin.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace qwt;

namespace {

ComPtr<IServiceFactory> factory() {
    win::WndClassInfo info;
    ComPtr<IServiceFactory> f;
    if (win::GetClassInfoA(TollhouseClassName, info) && info.wndProc)
        static_cast<TTollhouseHook*>(info.wndProc)->Getter(f);
    return f;
}

void appendValue(const std::string& name, const std::string& item) {
    ComPtr<IServiceFactory> f = factory();
    if (!f) return;
    ComPtr<INamedStringList> values;
    f->GetGlobalValues(values);
    std::string text;
    values->GetValueByName(name, 0, text);
    text += item + ";";
    values->Add(name, &text, 1);
}

// The module variable of a singleton getter: uncounted, set to none by the factory.
IInterface* heldService = nullptr;

class TTestService final : public ComObject<fixture::ITestService> {
public:
    ~TTestService() override {
        // Records whether the module variable was already cleared when the factory let go.
        appendValue(fixture::ReleaseLog, std::string(FIXTURE_NAME) + ":" + (heldService ? "held" : "none"));
    }
    void GetOwner(std::string& out) override { out = FIXTURE_NAME; }
};

ComPtr<IInterface> makeTestService() {
    auto obj = makeCom<TTestService>();
    ComPtr<IInterface> out;
    obj->QueryInterface(IInterface::IID, out.putVoid());
    return out;
}
#if defined(FIXTURE_ALPHA)
ComPtr<IInterface> makeNothing() { return nullptr; }

const ServiceClass classes[] = {{fixture::AlphaOnly, &makeTestService},
                                {fixture::Shared, &makeTestService},
                                {fixture::NullMaker, &makeNothing}};
#else
const ServiceClass classes[] = {{fixture::BetaOnly, &makeTestService}, {fixture::Shared, &makeTestService}};
#endif

}  // namespace

FIXTURE_EXPORT const ServiceClass* GetServiceClass_50F165E61988(const char* name, std::string* errorText) {
    if (errorText) errorText->clear();
    for (const ServiceClass& c : classes)
        if (std::string(c.className) == name) return &c;
    if (errorText) *errorText = std::string(name) + "服务不存在或尚未注册！";
    return nullptr;
}

FIXTURE_EXPORT void ServicesInit_50F165E61988(const char* params) {
    appendValue(fixture::InitOrder, FIXTURE_NAME);
    appendValue(std::string("fixture.params.") + FIXTURE_NAME, params ? params : "");
}

#if !defined(FIXTURE_BROKEN)
FIXTURE_EXPORT void ServicesFinal_50F165E61988() { appendValue(fixture::FinalOrder, FIXTURE_NAME); }
#endif

FIXTURE_EXPORT void SetAppHandle_50F165E61988(std::intptr_t handle) {
    appendValue(std::string("fixture.apphandle.") + FIXTURE_NAME, std::to_string(handle));
}

FIXTURE_EXPORT void SetServiceFactory_50F165E61988(void*) {}

// The singleton-getter pattern: find or create the service, keep it in an uncounted module
// variable and let the factory know the variable's address once. Returns the variable's address.
FIXTURE_EXPORT IInterface** fixture_hold_service() {
    ComPtr<IServiceFactory> f = factory();
    if (!f) return nullptr;
    ComPtr<IInterface> s;
    f->GetService(fixture::ITestService::IID, s);
    if (!s) {
        if (!f->CreateService(FIXTURE_NAME == std::string("alpha") ? fixture::AlphaOnly : fixture::BetaOnly,
                              fixture::ITestService::IID, s))
            return nullptr;
        f->RegisterService(fixture::ITestService::IID, s.get());
    }
    heldService = s.get();
    if (!f->HasInterfaceRef(&heldService)) f->AddInterfaceRef(&heldService);
    return &heldService;
}

#if defined(FIXTURE_BETA)
FIXTURE_EXPORT const char* fixture_beta_only() { return "beta"; }
#endif
