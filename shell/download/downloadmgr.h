#pragma once
// The companion download manager: fetches the packages of one set of the download list into one
// folder and records each package present afterwards. Callers take an entry's local file by its
// identifier and process it themselves. One manager per library (GetDownLoadAppMgr).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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
// of the program folder unless the manager is given another.
inline constexpr const char* kDefaultProxyFile = "Common/proxy.ini";
inline constexpr const char* kProxySection = "PortalNetWork";
// The key the proxy password is enciphered with is a setting: key "ProxyKey" of section
// "Security" in the program folder's "Common/Security.ini", with this default.
inline constexpr const char* kDefaultProxyKey = "Qz7#rLm2!vK9@pXe";
inline constexpr const char* kProxyKeyName = "ProxyKey";

// The stored form of a proxy password: upper-case hexadecimal of AES-128-ECB with PKCS #7 pad
// bytes, the key text's first 16 bytes (zero-filled) as the key.
std::string EncryptProxyPassword(const std::string& plain, const std::string& keyText);
// Pad bytes are removed when the last byte n (1 to 16) is repeated n times. Empty when the text
// is no hexadecimal of whole blocks.
std::string DecryptProxyPassword(const std::string& stored, const std::string& keyText);
// The key setting of the program folder (the default when there is no setting).
std::string ProxyKeyOf(const std::string& programFolder);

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
    void SetProxyKey(const std::string& keyText);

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
    std::string proxyKey_;
};

// The library's manager, made on first use.
TDownLoadAppMgr& GetDownLoadAppMgr();

}  // namespace qwt::shell::download
