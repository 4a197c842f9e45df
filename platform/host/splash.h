#pragma once
// What the host program does with Qt alone before its module is loaded (the folder, the CJK
// font, the main view library to preload), and the splash the module shows with the start's
// first status, in that font.
#include <memory>
#include <string>

class QSplashScreen;

namespace qwt::host {

class LibraryPreloader;

// The program folder of the running executable, ending with "/".
std::string ProgramFolder();
// Sets a CJK font for the application: "WenQuanYi Micro Hei", else any font with Chinese.
void ApplyChineseFont();
// The start splash, shown and painted.
std::unique_ptr<QSplashScreen> ShowStartSplash();
// The main view library "Common/Host.ini" names for its current sub-application ([Portal]
// CurrentSubApp, that sub-application's Module) as written there; empty when none.
std::string ConfiguredMainViewLibrary(const std::string& programFolder);

// The host module (hostmain.so, beside the program) and its entry: it takes over the splash given
// (none: it makes one with the first status) and runs the host to its end; the answer is the process's exit code. preloaded: the libraries the
// program began loading beside Qt's start (the module, the service library and the main view
// library); the module releases them once it has opened the main view library.
inline constexpr const char* kHostModule = "hostmain.so";
// The service library (the factory), relative to the program folder.
inline constexpr const char* kServiceLibrary = "Common/tollhouse.so";
inline constexpr const char* kHostModuleEntry = "QwtHostRun";
using HostRunProc = int (*)(int argc, char** argv, QSplashScreen* splash, LibraryPreloader* preloaded);

}  // namespace qwt::host
