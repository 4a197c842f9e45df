/*
 * Keeps a process-wide table of window class names with their procedure pointers, and tells which
 * loaded module an address belongs to. Registering, removing and looking up a class each hold the
 * table's mutex throughout, so threads may mix these calls. The module queries keep no state: both
 * ask the dynamic linker through one helper, then take the file path or the load base from its
 * answer.
 */
#include "kernel/win/winshim.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>

namespace qwt::win {
namespace {

// ASCII-only case folding: window-class names are identifiers, and the platform folds only those.
struct NoCaseLess {
    static unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }
    // Orders by folded bytes, a prefix first: "Edit" and "EDIT" are the same key, and both come
    // before "EditBox". Bytes above 127 compare unchanged.
    bool operator()(const std::string& a, const std::string& b) const {
        const std::size_t n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char x = fold(static_cast<unsigned char>(a[i]));
            unsigned char y = fold(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

struct ClassRegistry {
    std::mutex mutex;
    std::map<std::string, void*, NoCaseLess> classes;  // name -> window-procedure field
};

// Never destroyed: libraries may unregister from their own destructors after ours would have run.
ClassRegistry& registry() {
    static ClassRegistry* r = new ClassRegistry;
    return *r;
}

bool moduleOf(const void* address, Dl_info& info, link_map*& map) {
    if (!address) return false;
    map = nullptr;
    void* extra = nullptr;
    if (dladdr1(address, &info, &extra, RTLD_DL_LINKMAP) == 0) return false;
    map = static_cast<link_map*>(extra);
    return true;
}

}  // namespace

bool RegisterWindowClass(const std::string& name, void* wndProc) {
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> registryGuard(r.mutex);
    // emplace leaves an existing entry alone, so the first registration wins and a repeat, even in
    // other case, answers false.
    return r.classes.emplace(name, wndProc).second;
}

bool UnregisterWindowClass(const std::string& name) {
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> registryGuard(r.mutex);
    return r.classes.erase(name) > 0;
}

bool GetClassInfoA(const std::string& name, WndClassInfo& out) {
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> registryGuard(r.mutex);
    auto it = r.classes.find(name);
    // out stays untouched for an unknown name.
    if (it == r.classes.end()) return false;
    out.wndProc = it->second;
    return true;
}

std::string GetModuleFileName(const void* addressInModule) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!moduleOf(addressInModule, info, map)) return {};
    // The main program's link map carries an empty name; dli_fname then holds argv[0] at best.
    std::string path = (map && map->l_name && map->l_name[0]) ? map->l_name : "";
    if (path.empty()) {
        char exe[PATH_MAX];
        // readlink writes no ending zero, so the path is built from the returned length.
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) path.assign(exe, static_cast<std::size_t>(n));
        else if (info.dli_fname) path = info.dli_fname;
    }
    if (path.empty()) return {};
    char full[PATH_MAX];
    // Resolves symbolic links; when that fails, as for a file since removed, the unresolved path
    // is the answer.
    if (::realpath(path.c_str(), full)) return full;
    return path;
}

std::uintptr_t GetModuleBase(const void* addressInModule) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!moduleOf(addressInModule, info, map)) return 0;
    return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

}  // namespace qwt::win
