/*
 * Loads the service library once per process and turns its factory on and off through two
 * functions looked up by name. Handle and running flag are process-wide, so a start after a stop
 * only runs the initialiser again.
 */
#include "kernel/tests/support/test_host.h"

#include <dlfcn.h>

#include <stdexcept>

#include "kernel/rendezvous.h"

namespace qwt::test {

namespace {
TestHost* g_host = nullptr;  // owned; lives until the process ends
bool g_running = false;

using InitProc = bool (*)(char*);
using FinalProc = void (*)();
}  // namespace

std::string appDir() { return QWT_APP_DIR; }

TestHost& TestHost::start() {
    if (!g_host) {
        g_host = new TestHost();
        std::string path = appDir() + "/Common/tollhouse.so";
        // Kept loaded for the whole process: libraries cache the hook that points into it.
        g_host->library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!g_host->library_) throw std::runtime_error(std::string("cannot load the service library: ") + dlerror());
    }
    if (!g_running) {
        auto init = reinterpret_cast<InitProc>(dlsym(g_host->library_, "InitServiceFactory"));
        if (!init) throw std::runtime_error("the service library has no InitServiceFactory");
        // InitProc takes a non-const char*, so the code goes in a writable array, zero-filled
        // after its text.
        char buffer[4096] = "RAZERO";
        if (!init(buffer)) throw std::runtime_error("InitServiceFactory failed");
        // Set only once init has succeeded, so after a refusal the next start() tries again.
        g_running = true;
    }
    return *g_host;
}

bool TestHost::loadModule(const std::string& fileName) {
    auto f = factory();
    // False without a factory.
    return f && f->LoadModule(appDir() + "/" + fileName);
}

ComPtr<IServiceFactory> TestHost::factory() const { return GetServiceFactory(); }

void TestHost::stop() {
    // A second stop, or one before any start, does nothing.
    if (!g_host || !g_running) return;
    auto fin = reinterpret_cast<FinalProc>(dlsym(g_host->library_, "FinalizeServiceFactory"));
    if (fin) fin();
    g_running = false;
}

bool TestHost::running() { return g_running; }

}  // namespace qwt::test
