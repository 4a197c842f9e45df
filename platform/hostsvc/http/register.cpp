/*
 * Puts the HTTP client within reach of the rest of the program in two ways: one shared instance
 * under the name "Default", and classes that make a new instance per creation. The classes are
 * offered to the service library already loaded in the process, which is found by its path and
 * asked for its registration function by name. The program folder is shared state behind a mutex:
 * it is set before the classes are offered, and read again at each creation.
 */
#include "platform/hostsvc/http/register.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <mutex>

#include "kernel/log.h"
#include "platform/hostsvc/http/httpclient.h"
#include "platform/hostsvc/http/transfer.h"
#include "platform/tollhouse/tollhouse.h"

namespace qwt {

namespace {

std::mutex& folderMutex() {
    static std::mutex m;
    return m;
}

std::string& classFolder() {
    static std::string folder;
    return folder;
}

// The path of the loaded service library, found among the process's objects: the host loads it
// with local binding, so its exports are not in the global scope.
std::string loadedServiceLibrary() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The suffix starts with a slash, so only a file of exactly that name matches:
            // "/opt/a/tollhouse.so" does, "/opt/a/mytollhouse.so" does not. Shorter names fail the
            // length test before the pointer arithmetic.
            const char* name = info->dlpi_name;
            if (!name) return 0;
            const std::size_t n = std::strlen(name);
            static constexpr char suffix[] = "/tollhouse.so";
            const std::size_t k = sizeof suffix - 1;
            if (n >= k && std::strcmp(name + n - k, suffix) == 0) {
                *static_cast<std::string*>(data) = name;
                // A value other than zero ends the walk, so the first match is kept.
                return 1;
            }
            return 0;
        },
        &found);
    return found;
}

bool offerClass(const std::string& name, const ServiceClass* cls) {
    const std::string path = loadedServiceLibrary();
    if (path.empty()) return false;
    // RTLD_NOLOAD gives a handle only to a library that is already loaded, so this cannot bring in
    // a second copy with a registry of its own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
    if (!handle) return false;
    auto offer = reinterpret_cast<RegisterHostServiceClassProc>(dlsym(handle, tollhouse::RegisterHostServiceClassName));
    bool ok = offer && offer(name.c_str(), cls);
    dlclose(handle);  // only drops the reference the look-up took
    return ok;
}

}  // namespace

ComPtr<IHttpClient> NewHttpClient(const std::string& programFolder) { return http::NewHttpClient(programFolder); }

const ServiceClass* HttpClientClass() {
    static const ServiceClass cls{"{B090CDDC-4970-4487-9A80-11BCEC534A97}", [] {
                                      std::string folder;
                                      {
                                          // The folder is copied in a block of its own, so the
                                          // lock is gone before the client is built.
                                          std::lock_guard<std::mutex> folderGuard(folderMutex());
                                          folder = classFolder();
                                      }
                                      ComPtr<IInterface> out;
                                      http::NewHttpClient(folder)->QueryInterface(IInterface::IID, out.putVoid());
                                      return out;
                                  }};
    return &cls;
}

void SetHttpClientFolder(const std::string& programFolder) {
    std::lock_guard<std::mutex> folderGuard(folderMutex());
    classFolder() = programFolder;
}

void RegisterHttpClient(IServiceFactory* factory, const std::string& programFolder) {
    if (!factory) return;
    SetHttpClientFolder(programFolder);
    ComPtr<IHttpClient> client = http::NewHttpClient(programFolder);
    factory->RegisterNamedService(IHttpClient::IID, "Default", client.get());
    // The second class is offered only when the first was taken. A failure here is logged and no
    // more: the shared client registered above stays usable.
    if (!offerClass(IHttpClient::IID.toString(), HttpClientClass()) ||
        !offerClass(IHttpTransfer::IID.toString(), http::HttpTransferClass()))
        LogError("[RegisterHttpClient] 未能登记网络通信组件类");
}

}  // namespace qwt
