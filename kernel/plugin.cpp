#include "kernel/plugin.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/win/winshim.h"

namespace qwt {

namespace {

// Module state: one set per library, released when the library unloads.
struct ModuleState {
    ComPtr<INamedClassList> registry;  // made lazily once the factory can be reached
    std::vector<UnitProc> initProcs;
    std::vector<UnitProc> finalProcs;
    std::string libraryPath;
    std::string libraryFolder;
    std::intptr_t appHandle = 0;          // the library's application object's owner window
    std::intptr_t previousAppHandle = 0;  // what it had before the host's SetAppHandle

    ~ModuleState() {
        registry = nullptr;
        if (previousAppHandle != 0) appHandle = previousAppHandle;
    }
};

ModuleState& module() {
    static ModuleState state;
    return state;
}

void addUnit(const ServiceUnit& unit) {
    RegisterInitProc(unit.init);
    RegisterFinalProc(unit.final);
}

void addProc(std::vector<UnitProc>& list, UnitProc proc) {
    if (!proc) return;
    if (std::find(list.begin(), list.end(), proc) != list.end()) return;
    list.push_back(proc);
}

// Runs when the library is loaded: the units fill the lists, then the load is logged.
struct LibraryLoad {
    LibraryLoad() {
        try {
            PluginServiceUnits(&addUnit);
            static const char marker = 0;
            std::uintptr_t base = win::GetModuleBase(&marker);
            LogInfoFmt("加载模块：%s 基址：%.2x", win::GetModuleFileName(&marker), static_cast<long long>(base));
        } catch (...) {
            // Nothing may escape a library's load.
        }
    }
} libraryLoad;

}  // namespace

// A library without service units (a test program, a tool) registers nothing.
__attribute__((weak)) void PluginServiceUnits(void (*)(const ServiceUnit&)) {}

ComPtr<INamedClassList> GetServiceClassList() {
    ModuleState& m = module();
    if (!m.registry) {
        auto f = GetServiceFactory();
        if (f) {
            ComPtr<IListFactory> lf;
            f->GetListFactory(lf);
            if (lf) lf->NewNamedClassList(389, m.registry);
        }
    }
    return m.registry;
}

void RegisterServiceClassByName(const std::string& name, const ServiceClass* cls) {
    if (name.empty()) return;
    auto list = GetServiceClassList();
    if (!list) return;
    int i = list->IndexOf(name);
    if (i >= 0)
        list->SetClass(i, cls);
    else
        list->Add(name, cls);
}

void UnregisterServiceClassByName(const std::string& name) {
    try {
        auto list = GetServiceClassList();
        if (!list) return;
        int i = list->IndexOf(name);
        if (i >= 0) list->Delete(i);
    } catch (...) {
        // Unregistration swallows every error.
    }
}

void RegisterInitProc(UnitProc proc) { addProc(module().initProcs, proc); }
void RegisterFinalProc(UnitProc proc) { addProc(module().finalProcs, proc); }

std::string GetParamValue(std::string_view params, std::string_view key) {
    if (key.empty()) return {};
    std::string needle = std::string(key) + "=";
    std::size_t at = params.find(needle);
    if (at == std::string_view::npos) return {};
    std::size_t start = at + needle.size();
    std::size_t end = params.find(';', start);
    return std::string(params.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

const std::string& ServiceLibraryPath() { return module().libraryPath; }
const std::string& ServiceLibraryFolder() { return module().libraryFolder; }

}  // namespace qwt

using namespace qwt;

extern "C" {

const ServiceClass* GetServiceClass_50F165E61988(const char* name, std::string* errorText) {
    try {
        if (errorText) errorText->clear();
        std::string key = name ? name : "";
        auto list = GetServiceClassList();
        int i = list ? list->IndexOf(key) : -1;
        if (i < 0) {
            if (errorText) *errorText = Format("%s服务不存在或尚未注册！", key);
            return nullptr;
        }
        return list->GetClass(i);
    } catch (const std::exception& e) {
        if (errorText) *errorText = e.what();
    } catch (...) {
        if (errorText) *errorText = "未知错误";
    }
    return nullptr;
}

void ServicesInit_50F165E61988(const char* params) {
    ModuleState& m = module();
    try {
        std::string text = params ? params : "";
        m.libraryPath = GetParamValue(text, "SERVICEDLL");
        // The folder keeps its trailing separator; either separator counts.
        std::size_t cut = m.libraryPath.find_last_of("/\\");
        m.libraryFolder = cut == std::string::npos ? std::string() : m.libraryPath.substr(0, cut + 1);
    } catch (...) {
    }
    // A procedure may register more procedures; the count is taken once, as the host expects.
    const std::size_t count = m.initProcs.size();
    for (std::size_t i = 0; i < count && i < m.initProcs.size(); ++i) {
        if (UnitProc p = m.initProcs[i]) {
            try {
                p();
            } catch (...) {
                // One failing unit does not stop the others.
            }
        }
    }
}

void ServicesFinal_50F165E61988() {
    ModuleState& m = module();
    for (std::size_t i = m.finalProcs.size(); i-- > 0;) {
        if (UnitProc p = m.finalProcs[i]) {
            try {
                p();
            } catch (...) {
            }
        }
    }
}

void SetAppHandle_50F165E61988(std::intptr_t handle) {
    ModuleState& m = module();
    m.previousAppHandle = m.appHandle;
    m.appHandle = handle;
}

void SetServiceFactory_50F165E61988(void*) {
    // The library finds the factory itself.
}

}  // extern "C"
