/*
 * Ties the service classes offered to the factory to the modules that implement them, loading a
 * module only when one of its classes is first created. OfferModuleServices stores the folder and
 * registers one creator for each row of kOffered. A creator later finds its ServiceModule through
 * HostServiceModule, asks classOf for the real class and calls that class's create. The folder,
 * the module map and each module have separate mutexes.
 */
#include "platform/host/svcmodules.h"

#include <dlfcn.h>

#include <cstddef>
#include <map>
#include <memory>
#include <utility>

#include "kernel/intf/excel.h"
#include "kernel/intf/httpclient.h"
#include "kernel/intf/httptransfer.h"
#include "kernel/intf/reportprinter.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"

namespace qwt::host {

const ServiceClass* ServiceModule::classOf(const std::string& name, const std::string& programFolder) {
    std::lock_guard<std::mutex> moduleGuard(mutex_);
    if (!tried_) {
        tried_ = true;
        ::dlerror();
        // RTLD_NOW makes unresolved functions fail here, with a reason to log, instead of at a
        // later call; RTLD_LOCAL keeps the module's symbols out of lookups by libraries loaded
        // afterwards.
        if (void* handle = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            entry_ = reinterpret_cast<HostServiceClassProc>(::dlsym(handle, hostsvc::HostServiceClassName));
            if (!entry_) error_ = Format("加载服务模块[%s]失败：缺少导出函数%s", path_, hostsvc::HostServiceClassName);
        } else {
            const char* why = ::dlerror();
            error_ = Format("加载服务模块[%s]失败：%s", path_, why ? why : "dlopen");
        }
        if (!error_.empty()) LogError("[ServiceModule]" + error_);
    }
    if (!entry_) return nullptr;
    const ServiceClass* cls = entry_(name.c_str(), programFolder.c_str());
    if (!cls) {
        error_ = Format("服务模块[%s]中没有服务%s", path_, name);
        LogError("[ServiceModule]" + error_);
    }
    return cls;
}

bool ServiceModule::loaded() const {
    std::lock_guard<std::mutex> moduleGuard(mutex_);
    return entry_ != nullptr;
}

std::string ServiceModule::error() const {
    std::lock_guard<std::mutex> moduleGuard(mutex_);
    return error_;
}

namespace {

struct Offered {
    const char* module;
    Guid iid;
};

constexpr Offered kOffered[] = {
    {"hostnet.so", IHttpClient::IID},
    {"hostnet.so", IHttpTransfer::IID},
    {"hostexcel.so", IExcelService::IID},
    {"hostprint.so", IReportPrinter::IID},
};

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

std::string& offeredFolder() {
    static std::string folder;
    return folder;
}

std::string programFolder() {
    std::lock_guard<std::mutex> folderGuard(folderMutex());
    return offeredFolder();
}

// create takes no argument, so the row index is compiled in and each row gets its own function:
// createOffered<2> opens hostexcel.so.
template <std::size_t I>
ComPtr<IInterface> createOffered() {
    const Offered& o = kOffered[I];
    const std::string folder = programFolder();
    const ServiceClass* cls = HostServiceModule(folder + o.module).classOf(o.iid.toString(), folder);
    return cls && cls->create ? cls->create() : ComPtr<IInterface>();
}

template <std::size_t... I>
const ServiceClass* offeredClasses(std::index_sequence<I...>) {
    // Static because the factory is given pointers into this array, which must outlive the
    // offering call.
    static const ServiceClass classes[] = {ServiceClass{kOffered[I].module, &createOffered<I>}...};
    return classes;
}

}  // namespace

ServiceModule& HostServiceModule(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<ServiceModule>> modules;
    std::lock_guard<std::mutex> modulesGuard(mutex);
    // The map keeps each module behind a pointer, so returned references hold as others are added.
    // The lock ends with this function, before any dlopen in classOf.
    auto& m = modules[path];
    if (!m) m = std::make_unique<ServiceModule>(path);
    return *m;
}

bool OfferModuleServices(const std::string& folder, RegisterHostServiceClassProc offer) {
    {
        std::lock_guard<std::mutex> folderGuard(folderMutex());
        offeredFolder() = folder;
    }
    if (!offer) return false;
    constexpr std::size_t count = std::size(kOffered);
    const ServiceClass* classes = offeredClasses(std::make_index_sequence<count>{});
    bool all = true;
    // offer stands left of && so that a refusal does not skip the remaining classes.
    for (std::size_t i = 0; i < count; ++i) all = offer(kOffered[i].iid.toString().c_str(), &classes[i]) && all;
    return all;
}

}  // namespace qwt::host
