#pragma once
// The companion download manager: fetches the packages of one set of the download list into one
// folder and records each package present afterwards. Callers take an entry's local file by its
// identifier and process it themselves. One manager per library (GetDownLoadAppMgr).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/intf/installkeys.h"
#include "shell/download/httpclient.h"
#include "shell/download/jsonbind.h"
#include "shell/download/synctask.h"

namespace qwt::shell::download {

// A package present after a run.
struct TDownloadApp {
    std::string FileName;  // full path of the local package file
    std::string Desc;
    std::string Id;
    std::string SetupPath;
    std::string BeloneGroup;
    ComPtr<IJsonUserDataTypeList> UserData;
    std::string InstallExe;
    std::string WaitForSingle;
    std::string XsbDestPath;
    std::string DigestType;
    std::string XsbSetupFile;
    std::string Ver;
    std::int32_t Index = 0;  // position in the set's "appUrls", from 0
    std::string BlankNsrFile;
    std::string Md5;  // the package's digest, checked by whoever unpacks or runs it
};

class TDownloadApps {
public:
    TDownloadApp& Add() { return items_.emplace_back(); }
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    const TDownloadApp& Item(std::int32_t index) const { return items_.at(static_cast<std::size_t>(index)); }
    void Clear() { items_.clear(); }
    // Ascending Index: for each place the smallest remaining Index is exchanged into it.
    void SortByIndex();

private:
    std::vector<TDownloadApp> items_;
};

// What the download query event is asked about.
struct TAppInfo {
    std::string Id;
    std::string BeloneGroup;
    std::string PreFilename;
    std::string Forced;
    std::string Desc;
    ComPtr<IJsonUserDataTypeList> UserData;
    bool Found = false;  // a handler sets it (and PreFilename) to declare the package present
    std::string Reserved;
    std::string BlankNsrFile;
};

using DownloadQueryHandler = std::function<void(TAppInfo& info, bool& needDownload)>;

// The portal's proxy file of the download framework, section "PortalNetWork": "Common/proxy.ini"
// of the program folder unless the manager is given another. Its "ProxyPassword" is kept as a
// secret text (kernel/rtl/cipher.h) under this installation's proxy-password key. One stored as
// the portal framework wrote it before (hexadecimal of AES-128-ECB with PKCS #7 pad bytes under
// the security settings' proxy file key) is read once and stored again under the installation's
// key; a text that is neither (another installation's) gives no password.
inline constexpr const char* kDefaultProxyFile = "Common/proxy.ini";
inline constexpr const char* kProxySection = "PortalNetWork";

// Whether the address can be reached: a loopback host always, others when a network interface
// other than loopback is up.
bool InternetConnected(const std::string& url);

class TDownLoadAppMgr {
public:
    TDownLoadAppMgr();
    TDownLoadAppMgr(const TDownLoadAppMgr&) = delete;
    TDownLoadAppMgr& operator=(const TDownLoadAppMgr&) = delete;

    // Takes the package set; a nil node changes nothing.
    void SetDownLoadAppUrls(const JsonNode& set);
    void SetDownloadPath(const std::string& folder);
    void SetOnDownloadNotify(DownloadHandler handler);
    void SetOnDownloadQuery(DownloadQueryHandler handler);
    // The caller's message processing while a download runs; may be empty.
    void SetMessagePump(MessagePump pump);
    void SetProxyFile(const std::string& file);
    // The keys the proxy password is kept under; by default the platform manager's.
    void SetInstallationKeys(ComPtr<IInstallationKeys> keys);

    std::int32_t GetRealNeedDownloadCount();
    // 0 when every needed package was downloaded, -1 otherwise.
    std::int32_t DownLoadFiles();
    bool DownloadFileTimed(const std::string& id, const std::string& url, std::int32_t timeOutMs,
                           const std::string& desc);
    bool DownloadFile(const std::string& url);
    void DoNotifyDownload(const THttpDownloadInfo& info, bool& cancel);

    // The proxy parameter text ("ProxyEnable", "ProxyServer", "ProxyPort", "ProxyUser",
    // "ProxyPassword", "ProxyMode"). It holds the password: never log it.
    std::string BuildProxyParams();
    ComPtr<IHttpClient> CreateDownloadClient();

    const TDownloadApps& Apps() const { return apps_; }
    std::string LastError() const { return lastError_; }
    std::string CurrentFile() const;

private:
    void fillEntry(TDownloadApp& app, IJsonAppUrlsType* pkg, std::int32_t index, const std::string& file);
    bool doDownloadQuery(TAppInfo& info);
    std::string FindPreDownloadFile(const std::string& preFilename);
    std::string proxyPassword(const std::string& proxyFile, const std::string& stored, const std::string& programFolder);

    ComPtr<IJsonPredownloadUrlsType> FDownloadTask;
    std::vector<std::string> needed_;
    mutable std::mutex currentLock_;  // the current fields are shared with the download's task thread
    std::string currentUrl_;
    std::string currentFile_;
    std::string currentId_;
    std::string currentDesc_;
    std::string downloadFolder_;
    bool counted_ = false;
    std::int32_t neededCount_ = 0;
    DownloadHandler OnDownloadNotify;
    DownloadQueryHandler OnDownloadQuery;
    TDownloadApps apps_;
    std::string lastError_;
    MessagePump pump_;
    std::string proxyFile_;  // empty: kDefaultProxyFile of the program folder
    ComPtr<IInstallationKeys> installationKeys_;
};

// The library's manager, made on first use.
TDownLoadAppMgr& GetDownLoadAppMgr();

}  // namespace qwt::shell::download
