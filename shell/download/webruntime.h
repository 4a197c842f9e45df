#pragma once
// Makes sure the embedded web runtime the payment views show their page in is present: when it
// is missing, its package is fetched with the download manager and unpacked into the platform's
// shared folder. Runs once per login on a background thread nobody waits for.
#include <string>

#include "shell/download/downloadmgr.h"

namespace qwt::shell::download {

// The package set of "DownloadApps.cfg" and the identifier of its package.
inline constexpr const char* kWebRuntimePackage = "WebRuntime";
// Relative to the platform root.
inline constexpr const char* kWebRuntimeFolder = "CommonFiles/WebRuntime/";
// What a complete runtime holds.
inline constexpr const char* kWebRuntimeLocales = "locales";
inline constexpr const char* kWebRuntimePlugins = "plugins";
inline constexpr const char* kWebRuntimeLibrary = "libwebruntime.so";
inline constexpr const char* kDownloadListFile = "DownloadApps.cfg";
// The list is ours, but a damaged or replaced file must not take the memory.
inline constexpr std::size_t kMaxDownloadListBytes = 1024 * 1024;

// The folders and files of one run.
struct WebRuntimePlaces {
    std::string runtimeFolder;   // where the runtime lives, with a trailing "/"
    std::string listFile;        // the download list
    std::string downloadFolder;  // receives the package, with a trailing "/"
};

// From the platform manager and the sub-application's folders; empty texts when they cannot be
// had.
WebRuntimePlaces DefaultWebRuntimePlaces();

// The digest of a file as lower-case hexadecimal, computed by the host's transfer; type "md5"
// (also when empty), "sha1" or "sha256" in any case. Empty when the file cannot be read, the
// type is unknown or the host offers no transfer.
std::string FileDigestHex(const std::string& file, const std::string& type);

class TDownloadWebRuntime {
public:
    TDownloadWebRuntime(WebRuntimePlaces places, TDownLoadAppMgr& manager)
        : places_(std::move(places)), manager_(manager) {}

    bool CheckWebRuntimeExist();
    bool DownLoadWebRuntime();
    // Unpacks the archive into the folder (made when missing).
    bool UnpackRuntimeArchive(const std::string& archive, const std::string& destination);

    DownloadHandler OnProgress;  // handed to the manager; unassigned here

private:
    WebRuntimePlaces places_;
    TDownLoadAppMgr& manager_;
};

// The thread procedure: checks, and downloads when the runtime is missing. Answers 0.
int DownloadWebRuntimeThread();
// Starts DownloadWebRuntimeThread on a background thread and returns at once.
void StartWebRuntimeDownload();

}  // namespace qwt::shell::download
