/*
 * Opens the service library once per process, looks up its start and finish entry points, and
 * gives tests a fixture that starts a factory before the test body and finishes it afterwards.
 * Control runs from Library::get to init, and from there through the registered window class to
 * the factory pointer. The library stays open between tests, so their separation rests on the
 * finish in TearDown.
 */
#pragma once
// Loads the real service library and reaches its factory the way a plug-in does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/intf/servicefactory.h"
#include "kernel/tests/support/files.h"
#include "kernel/win/winshim.h"
#include "platform/tollhouse/tollhouse.h"

namespace tollhouse_test {

struct Library {
    void* handle = nullptr;  // kept loaded for the whole process
    InitServiceFactoryProc init = nullptr;
    FinalizeServiceFactoryProc finalize = nullptr;

    static Library& get() {
        // The static local runs the loading once, on first use. If dlopen fails, the pointers stay
        // null and the caller has to check them.
        static Library lib = [] {
            Library l;
            l.handle = ::dlopen(QWT_TOLLHOUSE_PATH, RTLD_NOW | RTLD_LOCAL);
            if (l.handle) {
                l.init = reinterpret_cast<InitServiceFactoryProc>(::dlsym(l.handle, "InitServiceFactory"));
                l.finalize = reinterpret_cast<FinalizeServiceFactoryProc>(::dlsym(l.handle, "FinalizeServiceFactory"));
            }
            return l;
        }();
        return lib;
    }
};

// The factory as a library finds it: through the window class and the hook in it.
inline qwt::ComPtr<qwt::IServiceFactory> findFactory() {
    // The wndProc field carries a pointer to the hook object here, not a window procedure. The
    // result is null while no class is registered.
    qwt::win::WndClassInfo info;
    qwt::ComPtr<qwt::IServiceFactory> f;
    if (qwt::win::GetClassInfoA(qwt::TollhouseClassName, info) && info.wndProc)
        static_cast<qwt::TTollhouseHook*>(info.wndProc)->Getter(f);
    return f;
}

inline std::string fixturePath(const std::string& name) {
    return std::string(QWT_TOLLHOUSE_FIXTURES) + "/fixture_" + name + ".so";
}

using qwt::test::readFile;
using qwt::test::writeFile;

// A started factory per test, finalised afterwards.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Library& lib = Library::get();
        ASSERT_NE(lib.init, nullptr) << ::dlerror();
        ASSERT_NE(lib.finalize, nullptr);
        char code[] = "RAZERO";
        ASSERT_TRUE(lib.init(code));
        factory = findFactory();
        ASSERT_TRUE(factory);
    }
    void TearDown() override {
        // The fixture's own reference goes first, so that it does not hold the factory through its
        // shutdown.
        factory = nullptr;
        Library::get().finalize();
    }

    // A name that was never added reads as an empty string, so an expected "" also covers a value
    // nobody wrote.
    std::string globalValue(const std::string& name, int valueIndex = 0) {
        qwt::ComPtr<qwt::INamedStringList> values;
        factory->GetGlobalValues(values);
        std::string out;
        values->GetValueByName(name, valueIndex, out);
        return out;
    }
    std::string lastError() {
        std::string out;
        factory->GetLastError(out);
        return out;
    }

    qwt::ComPtr<qwt::IServiceFactory> factory;
};

}  // namespace tollhouse_test
