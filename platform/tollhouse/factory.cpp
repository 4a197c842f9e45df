/*
 * Keeps the registered services, creates new ones from class descriptors and manages the plug-in
 * libraries those come from. LoadServiceConfig reads a list of libraries and passes each to
 * LoadModule, which opens it, looks up its entry points, lists it and runs its init. CreateService
 * then asks the listed libraries in order, and after them the host's own classes. One mutex guards
 * the shared lists; work that may call back into the factory is done on copies or swapped-out
 * lists after unlocking. UnloadModules reverses it all: services go first, then the final
 * procedures run, and the libraries are closed last.
 */
#include "platform/tollhouse/factory.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <utility>

#include <pugixml.hpp>

#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/tollhouse/debugger.h"
#include "platform/tollhouse/lists.h"

namespace qwt::tollhouse {
namespace fs = std::filesystem;

namespace {

constexpr int kGlobalValuesHashSize = 389;
// A service released during the release may register another; give up after a few rounds
// rather than loop for ever on a service that keeps re-registering itself.
constexpr int kReleaseRounds = 8;

std::string moduleError(const std::string& path, const std::string& reason) {
    return Format("加载服务模块[%s]失败：%s", path, reason);
}

}  // namespace

// Members are initialised in the order of their declaration, so programFolder_ is already filled
// when the logger's paths are built from it. The parameter has been moved from by then and must
// not be used.
TServiceFactory::TServiceFactory(std::string programFolder)
    : programFolder_(std::move(programFolder)),
      globalValues_(makeCom<TNamedStringList>(kGlobalValuesHashSize)),
      listFactory_(makeCom<TListFactory>()),
      debugger_(makeCom<TDebugger>((fs::path(programFolder_) / "Logs").string(),
                                   initialLogEnabled((fs::path(programFolder_) / "Common" / "Debugger.ini").string()))) {}

// Final procedures and dlclose run in UnloadModules, not here.
TServiceFactory::~TServiceFactory() = default;

// Absolute paths ignore baseFolder. Normalising works on the text alone and follows no links:
// "../lib/a.so" against "/opt/app" gives "/opt/lib/a.so". This lets LoadModule compare different
// spellings of a path as plain strings.
std::string TServiceFactory::resolve(const std::string& path, const std::string& baseFolder) const {
    fs::path p(path);
    if (p.is_relative()) p = fs::path(baseFolder) / p;
    return p.lexically_normal().string();
}

// A later success does not clear the text, so it tells something only right after a call that
// returned false. Must not be called with mutex_ held, as the mutex is not recursive.
void TServiceFactory::setLastError(std::string text) {
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    lastError_ = std::move(text);
}

void TServiceFactory::GetLastError(std::string& out) {
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    out = lastError_;
}

// These three pointers are set in the constructor and not changed afterwards, so handing them out
// needs no lock.
void TServiceFactory::GetGlobalValues(ComPtr<INamedStringList>& out) { out = globalValues_; }
void TServiceFactory::GetListFactory(ComPtr<IListFactory>& out) { out = listFactory_; }
void TServiceFactory::GetDebugger(ComPtr<IDebugger>& out) { out = debugger_; }

void TServiceFactory::GetAppCode(std::string& out) {
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    out = appCode_;
}

void TServiceFactory::SetAppCode(const std::string& appCode) {
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    appCode_ = appCode;
}

// ---- kept services ---------------------------------------------------------------------------

void TServiceFactory::findEntry(const Guid& iid, bool named, const std::string& name, ComPtr<IInterface>& out) {
    // Named and unnamed entries for the same interface are separate: an unnamed lookup does not
    // find a named service. Without a match, out becomes null.
    ComPtr<IInterface> found;
    {
        std::lock_guard<std::mutex> factoryGuard(mutex_);
        for (const Service& s : services_)
            if (s.iid == iid && s.named == named && (!named || s.name == name)) {
                // The copy takes its own reference under the lock, so another thread withdrawing
                // the service cannot destroy it before the caller has it.
                found = s.instance;
                break;
            }
    }
    out = std::move(found);  // whatever out held is released outside the lock
}

void TServiceFactory::registerEntry(const Guid& iid, bool named, const std::string& name, IInterface* instance) {
    ComPtr<IInterface> incoming(instance);
    ComPtr<IInterface> replaced;  // released after the lock is gone: its destructor may call us
    {
        std::lock_guard<std::mutex> factoryGuard(mutex_);
        auto it = services_.begin();
        for (; it != services_.end(); ++it)
            if (it->iid == iid && it->named == named && (!named || it->name == name)) break;
        // A replacement keeps the old entry's place, and with it the place in the order of
        // release. Registering null for an unknown service does nothing.
        if (it != services_.end()) {
            replaced = std::move(it->instance);
            // A getter's module variable never outlives the service it caches.
            for (IInterface** variable : interfaceRefs_)
                if (*variable == replaced.get()) *variable = nullptr;
            if (incoming)
                it->instance = std::move(incoming);
            else
                services_.erase(it);  // registering none withdraws the service
        } else if (incoming) {
            services_.push_back(Service{iid, named, named ? name : std::string(), std::move(incoming)});
        }
    }
}

void TServiceFactory::GetService(const Guid& iid, ComPtr<IInterface>& out) { findEntry(iid, false, {}, out); }

void TServiceFactory::GetNamedService(const Guid& iid, const std::string& name, ComPtr<IInterface>& out) {
    findEntry(iid, true, name, out);
}

void TServiceFactory::RegisterService(const Guid& iid, IInterface* instance) {
    registerEntry(iid, false, {}, instance);
}

void TServiceFactory::RegisterNamedService(const Guid& iid, const std::string& name, IInterface* instance) {
    registerEntry(iid, true, name, instance);
}

// The address is written through later, so it must stay valid until it is removed or the services
// are cleared. Adding it twice has no further effect, since a set holds it.
void TServiceFactory::AddInterfaceRef(IInterface** variable) {
    if (!variable) return;
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    interfaceRefs_.insert(variable);
}

bool TServiceFactory::HasInterfaceRef(IInterface** variable) {
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    return interfaceRefs_.count(variable) > 0;
}

void TServiceFactory::RemoveInterfaceRef(IInterface** variable) {
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    interfaceRefs_.erase(variable);
}

// ---- creation --------------------------------------------------------------------------------

std::vector<TServiceFactory::Module> TServiceFactory::modulesSnapshot() {
    // Callers go through the copy without the lock, because library code may call the factory
    // again and would otherwise deadlock. The copied handles are not counted, so they are good
    // only until UnloadModules closes them.
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    return modules_;
}

// The first library in loading order that returns a descriptor decides the outcome; if creation
// then fails, neither later libraries nor host classes are tried. out is emptied first, so it
// stays null on failure.
bool TServiceFactory::create(const std::string& className, const Guid& iid, ComPtr<IInterface>& out) {
    out = nullptr;
    std::string reason;
    for (const Module& m : modulesSnapshot()) {
        std::string err;
        const ServiceClass* cls = nullptr;
        try {
            cls = m.getServiceClass(className.c_str(), &err);
        } catch (const std::exception& e) {  // the protocol forbids it; a faulty library must not take us down
            err = e.what();
        } catch (...) {
            err.clear();
        }
        if (!cls) {
            // An empty text means the library merely does not know the class. Of several real
            // reasons the last one is kept.
            if (!err.empty()) reason = err;
            continue;
        }
        return instantiate(className, cls, iid, out);
    }
    if (const ServiceClass* cls = hostClass(className)) return instantiate(className, cls, iid, out);
    setLastError(reason.empty() ? Format("%s服务不存在或尚未注册！", className) : reason);
    return false;
}

bool TServiceFactory::instantiate(const std::string& className, const ServiceClass* cls, const Guid& iid,
                                  ComPtr<IInterface>& out) {
    ComPtr<IInterface> obj;
    try {
        // A descriptor without a create function leaves obj empty, which is reported below as a
        // failed creation.
        if (cls->create) obj = cls->create();
    } catch (const std::exception& e) {
        setLastError(Format("创建服务[%s]失败：%s", className, e.what()));
        return false;
    } catch (...) {
        setLastError(Format("创建服务[%s]失败！", className));
        return false;
    }
    if (!obj) {
        setLastError(Format("创建服务[%s]失败！", className));
        return false;
    }
    void* asked = nullptr;
    // Only the success and the added reference matter here. On return obj gives up the creation
    // reference, which leaves exactly the one held by out.
    if (obj->QueryInterface(iid, &asked) != S_OK || !asked) {
        setLastError(Format("服务[%s]不支持接口%s！", className, iid.toString()));
        return false;
    }
    // QueryInterface added one reference to the object; hold it through the object's IInterface.
    out = ComPtr<IInterface>(adoptRef, obj.get());
    return true;
}

// A name given again replaces its descriptor, and null withdraws the class.
void TServiceFactory::AddHostClass(const std::string& name, const ServiceClass* cls) {
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    if (cls)
        hostClasses_[name] = cls;
    else
        hostClasses_.erase(name);
}

const ServiceClass* TServiceFactory::hostClass(const std::string& name) {
    std::lock_guard<std::mutex> factoryGuard(mutex_);
    auto it = hostClasses_.find(name);
    return it == hostClasses_.end() ? nullptr : it->second;
}

bool TServiceFactory::CreateService(const std::string& className, const Guid& iid, ComPtr<IInterface>& out) {
    return create(className, iid, out);
}

// The caller registers the instance under its name, as the getters do.
bool TServiceFactory::CreateNamedService(const std::string& className, const Guid& iid, const std::string& /*name*/,
                                         ComPtr<IInterface>& out) {
    return create(className, iid, out);
}

// The first match in loading order wins. dlsym also searches the libraries a module depends on, so
// the address may come from one of those.
void* TServiceFactory::GetExportedProc(const std::string& exportName) {
    for (const Module& m : modulesSnapshot())
        if (void* p = ::dlsym(m.handle, exportName.c_str())) return p;
    return nullptr;
}

// ---- libraries -------------------------------------------------------------------------------

bool TServiceFactory::LoadModule(const std::string& path) {
    const std::string full = resolve(path, programFolder_);
    {
        std::lock_guard<std::mutex> factoryGuard(mutex_);
        // Loading twice counts as success and does not run the init again.
        for (const Module& m : modules_)
            if (m.path == full) return true;
    }
    ::dlerror();
    // RTLD_NOW makes unresolved functions fail here rather than at their first call. RTLD_LOCAL
    // keeps the libraries' symbols apart, which matters because they all export the same entry
    // names.
    void* handle = ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = ::dlerror();
        setLastError(moduleError(full, why ? why : "dlopen"));
        return false;
    }
    {
        // The same library under another name (a link): it is loaded already.
        std::lock_guard<std::mutex> factoryGuard(mutex_);
        // dlopen returns the same handle for a library already open and counts the opening;
        // dlclose gives that extra count back.
        for (const Module& m : modules_)
            if (m.handle == handle) {
                ::dlclose(handle);
                return true;
            }
    }

    Module m;
    m.path = full;
    m.handle = handle;
    struct Export {
        const char* name;
        void** slot;
    };
    // Each slot points into the local m, so m must be filled completely before it is copied into
    // modules_.
    const Export exports[] = {
        {"GetServiceClass_50F165E61988", reinterpret_cast<void**>(&m.getServiceClass)},
        {"ServicesInit_50F165E61988", reinterpret_cast<void**>(&m.servicesInit)},
        {"ServicesFinal_50F165E61988", reinterpret_cast<void**>(&m.servicesFinal)},
        {"SetAppHandle_50F165E61988", reinterpret_cast<void**>(&m.setAppHandle)},
        {"SetServiceFactory_50F165E61988", reinterpret_cast<void**>(&m.setServiceFactory)},
    };
    for (const Export& e : exports) {
        *e.slot = ::dlsym(handle, e.name);
        // All five exports are required. The library is closed before it was listed or
        // initialised, so nothing else needs undoing.
        if (!*e.slot) {
            ::dlclose(handle);
            setLastError(moduleError(full, Format("缺少导出函数%s", e.name)));
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> factoryGuard(mutex_);
        modules_.push_back(m);  // listed before its init runs, so its units can create its services
    }
    // The init receives its own location, for instance "SERVICEDLL=/opt/app/a.so;".
    const std::string params = "SERVICEDLL=" + full + ";";
    try {
        m.setAppHandle(0);
        m.servicesInit(params.c_str());
    } catch (...) {  // the protocol forbids exceptions here; the library stays loaded as the host found it
    }
    return true;
}

void TServiceFactory::clearVariablesAndReleaseServices() {
    // If releasing service A registers B, the first round releases A, the second releases B and
    // the third finds both lists empty and returns.
    for (int round = 0; round < kReleaseRounds; ++round) {
        std::set<IInterface**> refs;
        std::vector<Service> services;
        {
            std::lock_guard<std::mutex> factoryGuard(mutex_);
            // Swapping empties the shared lists under the lock, so the releases below run unlocked
            // and new registrations collect for the next round.
            refs.swap(interfaceRefs_);
            services.swap(services_);
        }
        if (refs.empty() && services.empty()) return;
        // Module variables first, so no library reaches a service while it is being released.
        for (IInterface** variable : refs) *variable = nullptr;
        while (!services.empty()) services.pop_back();  // reverse order of registration
    }
}

// Services must go while their libraries are still open, because their destructors are code in
// those libraries. The modules also stay listed while the final procedures run, so these can still
// create services.
void TServiceFactory::UnloadModules() {
    clearVariablesAndReleaseServices();
    const std::vector<Module> modules = modulesSnapshot();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        try {
            it->servicesFinal();
        } catch (...) {  // one faulty library must not keep the others loaded
        }
    }
    clearVariablesAndReleaseServices();  // what the final procedures may have registered
    {
        std::lock_guard<std::mutex> factoryGuard(mutex_);
        // The list is emptied before the handles are closed, so later lookups cannot pick up a
        // closed library.
        modules_.clear();
    }
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) ::dlclose(it->handle);
}

// Our own format: <ServiceConfig> holds <Module Path="..."/> elements, loaded in order. With a
// section, only the modules inside <Section Name="section"> (name compared ignoring case) are
// loaded; without one, only the modules directly under <ServiceConfig>.
bool TServiceFactory::LoadServiceConfig(const std::string& fileName, const std::string& section) {
    // Two base folders apply: the configuration file is looked up from the program folder, its
    // modules from the file's own folder. With "/opt/app" and "Common/a.xml", a module
    // "../lib/b.so" becomes "/opt/app/lib/b.so".
    const std::string path = resolve(fileName, programFolder_);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        setLastError(Format("服务配置文件[%s]不存在！", path));
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    pugi::xml_node root = doc.child("ServiceConfig");
    if (!parsed || !root) {
        setLastError(Format("服务配置文件[%s]格式错误：%s", path, parsed ? "缺少ServiceConfig节点" : parsed.description()));
        return false;
    }
    pugi::xml_node holder = root;
    if (!section.empty()) {
        // Starting from an empty node makes an unknown section detectable; if several sections
        // match, the first is used.
        holder = pugi::xml_node();
        for (pugi::xml_node s : root.children("Section"))
            if (sameText(s.attribute("Name").as_string(), section)) {
                holder = s;
                break;
            }
        if (!holder) {
            setLastError(Format("服务配置文件[%s]中没有节[%s]！", path, section));
            return false;
        }
    }
    const std::string folder = fs::path(path).parent_path().string();
    for (pugi::xml_node m : holder.children("Module")) {
        const std::string modulePath = m.attribute("Path").as_string();
        if (modulePath.empty()) {
            setLastError(Format("服务配置文件[%s]格式错误：%s", path, "Module缺少Path属性"));
            return false;
        }
        // The first failure ends the loading, but modules loaded before it stay loaded. A list
        // without modules counts as success.
        if (!LoadModule(resolve(modulePath, folder))) return false;  // LoadModule left the reason
    }
    return true;
}

}  // namespace qwt::tollhouse
