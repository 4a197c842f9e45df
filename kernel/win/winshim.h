#pragma once
// Stand-ins for the process-wide facilities of the platform that the kernel needs: the window-class
// registry through which a library finds the service factory, and the module of an address.
// Declared here, implemented by platform/win: one shared library holds the state, so the host and
// every plug-in see the same registry, and the kernel needs nothing above itself.
#include <cstdint>
#include <string>

#define QWT_WIN_API __attribute__((visibility("default")))

namespace qwt::win {

struct WndClassInfo {
    void* wndProc = nullptr;
};

// Class names compare without regard to ASCII case, as the platform's do.
QWT_WIN_API bool RegisterWindowClass(const std::string& name, void* wndProc);  // false when the name exists
QWT_WIN_API bool UnregisterWindowClass(const std::string& name);               // false when absent
QWT_WIN_API bool GetClassInfoA(const std::string& name, WndClassInfo& out);    // false when absent

// Full path of the loaded library or program that holds the address; "" on failure.
QWT_WIN_API std::string GetModuleFileName(const void* addressInModule);
// Load address of that library or program; 0 on failure.
QWT_WIN_API std::uintptr_t GetModuleBase(const void* addressInModule);

}  // namespace qwt::win
