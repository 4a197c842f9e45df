/*
 * Works out which packages of a download list are missing here, fetches those in turn and records
 * the local file of each package it has. DownLoadFiles first has the packages counted, which asks
 * the query handler about them, then passes the needed ones to DownloadFileTimed; that runs
 * DownloadFile as a helper's task while the caller's pump is served. Progress returns through
 * DoNotifyDownload. The current address, description and file are shared with the task under
 * currentLock_. Set, folder and handlers belong before the run, and a finished count is kept until
 * another set arrives.
 */
#include "shell/download/downloadmgr.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/securitysettings.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/text.h"
#include "platform/win/ini.h"
#include "shell/download/proxylookup.h"

namespace qwt::shell::download {

namespace downloadmgr_detail {

// The address whose proxy the system is asked for when none is configured.
constexpr const char* kProxyProbeUrl = "https://update.quorvex.com/";
// The count reported when no package set was given. It is negative, so a caller can tell it from
// 0, which means that a set exists and nothing in it is missing.
constexpr std::int32_t kNoTaskCount = -999;
// 2^31 - 1 milliseconds, about 24.8 days: the largest wait an int32 holds, so a slow package is in
// practice not cut off by time.
constexpr std::int32_t kLongestWait = 2147483647;

// A password as the portal framework stored it: hexadecimal of AES-128-ECB under the key text's
// first 16 bytes (zero-filled), the plain text padded in the PKCS #7 manner. False for any text
// not of that form, including one whose padding does not come out (another key's).
bool FormerProxyPassword(const std::string& stored, const std::string& keyText, std::string& plain) {
    // AES-128 takes a key of exactly 16 bytes: a key text of 10 bytes gets six zero bytes
    // appended, one of 20 loses its last four.
    std::string bytes, key = keyText.substr(0, 16);
    key.resize(16, '\0');
    plain.clear();
    // The tests stop at the first failure, and their order matters: ECB works on whole 16-byte
    // blocks, so 32 hexadecimal digits (one block) go on to decryption while 30 digits (15 bytes)
    // are refused before it. After false, plain may hold leftover bytes and must not be used.
    return HexDecode(stored, bytes) && !bytes.empty() && bytes.size() % 16 == 0 && AesEcb(bytes, key, false, plain) &&
           Pkcs7Unpad(plain);
}

// Gives back a new text and leaves params alone, so the result has to be assigned. The value is
// encoded before it is put in, which lets a user name or password with special characters stay one
// value.
std::string ParamsWith(const std::string& params, const char* key, const std::string& value) {
    return WithKeyValue(params, key, EncodeParamValue(value));
}

// Expects the host in lower case, as InternetConnected passes it. The IPv6 address is accepted
// with and without the brackets it has inside a URL.
bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || startsText(host, "127.") || host == "[::1]" || host == "::1";
}

}  // namespace downloadmgr_detail

using namespace downloadmgr_detail;

// Needed because the count adds the packages already present before the fetched ones follow: with
// 0 and 2 present and 1 fetched, the entries stand as 0, 2, 1 and leave here as 0, 1, 2.
void TDownloadApps::SortByIndex() {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::size_t smallest = i;
        for (std::size_t j = i + 1; j < items_.size(); ++j)
            if (items_[j].Index < items_[smallest].Index) smallest = j;
        if (smallest != i) std::swap(items_[i], items_[smallest]);
    }
}

// Looks at this machine's interfaces and sends nothing, so true does not promise that the server
// answers. An address that cannot be taken apart is still judged by the interfaces.
bool InternetConnected(const std::string& url) {
    TURLParts parts;
    // Loopback is settled first, so a server on this machine can be used while no network is
    // connected.
    if (NewHttpClient()->CrackUrl(url, parts) && IsLoopbackHost(lowerCase(parts.host))) return true;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    // Ends at the first interface that is up, running and not loopback. The list belongs to this
    // function, so no return may come between here and freeifaddrs.
    for (struct ifaddrs* i = list; i && !up; i = i->ifa_next)
        up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return up;
}

TDownLoadAppMgr::TDownLoadAppMgr() {
    LogInfo("begin TDownLoadFileMgr.create ");
    LogInfo("end TDownLoadFileMgr.create");
}

void TDownLoadAppMgr::SetDownLoadAppUrls(const JsonNode& set) {
    TraceEnter("begin TDownLoadFileMgr.SetDownLoadAppUrls ");
    try {
        if (!set.IsNil()) {
            // The set is replaced before the count is reset: if the binding throws, the former set
            // and its count stay together. Clearing counted_ makes the next count ask the query
            // handler afresh; needed_ and apps_ keep their content until then.
            FDownloadTask = GetJsonPredownloadUrls(set);
            neededCount_ = 0;
            counted_ = false;
        }
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("TDownLoadFileMgr.SetDownLoadAppUrls err :") + e.what());
    }
    TraceExit("end TDownLoadFileMgr.SetDownLoadAppUrls");
}

void TDownLoadAppMgr::SetDownloadPath(const std::string& folder) { downloadFolder_ = folder; }
void TDownLoadAppMgr::SetOnDownloadNotify(DownloadHandler handler) { OnDownloadNotify = std::move(handler); }
void TDownLoadAppMgr::SetOnDownloadQuery(DownloadQueryHandler handler) { OnDownloadQuery = std::move(handler); }
void TDownLoadAppMgr::SetMessagePump(MessagePump pump) { pump_ = std::move(pump); }
void TDownLoadAppMgr::SetProxyFile(const std::string& file) { proxyFile_ = file; }
void TDownLoadAppMgr::SetInstallationKeys(ComPtr<IInstallationKeys> keys) { installationKeys_ = std::move(keys); }

// Returns a copy taken under the lock, as the download task may be storing another name meanwhile.
std::string TDownLoadAppMgr::CurrentFile() const {
    std::lock_guard<std::mutex> guard(currentLock_);
    return currentFile_;
}

// Takes the proxy file's values first and puts the system's proxy in their place when there is no
// file or the file says "0". The six keys are present in the result whatever happens, possibly
// with empty values. Reading the password can rewrite the proxy file, see proxyPassword.
std::string TDownLoadAppMgr::BuildProxyParams() {
    std::string enable, server, port, user, mode, password;
    std::string programFolder;
    try {
        if (auto platform = GetPlatformManager()) platform->GetPortalPath(programFolder);
    } catch (const std::exception&) {
        programFolder.clear();  // no portal: no proxy file
    }
    if (!programFolder.empty() && programFolder.back() != '/') programFolder += '/';
    std::string proxyFile = proxyFile_;
    // A file set by SetProxyFile goes first. With neither that nor a program folder the name stays
    // empty and haveFile false.
    if (proxyFile.empty() && !programFolder.empty()) proxyFile = programFolder + kDefaultProxyFile;
    std::error_code ec;
    // The overload with an error code reports an unreadable path as false where the other would
    // throw.
    const bool haveFile = !proxyFile.empty() && std::filesystem::is_regular_file(proxyFile, ec);
    if (haveFile) {
        enable = win::ReadIniString(proxyFile, kProxySection, "ProxyEnable", "0");
        server = win::ReadIniString(proxyFile, kProxySection, "ProxyServer", "");
        port = win::ReadIniString(proxyFile, kProxySection, "ProxyPort", "0");
        user = win::ReadIniString(proxyFile, kProxySection, "ProxyUser", "");
        mode = win::ReadIniString(proxyFile, kProxySection, "ProxyMode", "0");
        // Trimmed here because proxyPassword later compares this text with the trimmed text in the
        // file before replacing it.
        const std::string stored = trim(win::ReadIniString(proxyFile, kProxySection, "ProxyPassword", ""));
        if (!stored.empty()) password = proxyPassword(proxyFile, stored, programFolder);
    }
    // Just the text "0" hands over to the system's proxy; a file with "1" keeps its own server.
    if (!haveFile || enable == "0") {
        std::string detectedServer, detectedPort, bypass;
        bool automatic = false;
        if (DetectProxy(kProxyProbeUrl, detectedServer, detectedPort, automatic, bypass) == 0 &&
            !detectedServer.empty()) {
            server = detectedServer;
            port = detectedPort;
            enable = "1";
            // The file's user and password belong to the file's server and are not passed on to
            // the detected one. Mode "0" leads to the "HTTP=" form in CreateDownloadClient.
            user.clear();
            password.clear();
            mode = "0";
        }
    }
    std::string params;
    params = ParamsWith(params, "ProxyEnable", enable);
    params = ParamsWith(params, "ProxyServer", server);
    params = ParamsWith(params, "ProxyPort", port);
    params = ParamsWith(params, "ProxyUser", user);
    params = ParamsWith(params, "ProxyPassword", password);
    params = ParamsWith(params, "ProxyMode", mode);
    return params;
}

// Tries the installation's key first, then the former form. If storing the password anew fails,
// that is logged and the password is still returned, so the former form is read again next time.
// An empty result means neither form could be opened.
std::string TDownLoadAppMgr::proxyPassword(const std::string& proxyFile, const std::string& stored,
                                           const std::string& programFolder) {
    std::string own, plain;
    try {
        ComPtr<IInstallationKeys> keys = installationKeys_;
        // Keys given by SetInstallationKeys go before the platform manager's. Without a key, own
        // ends up empty, which skips the present form and later the rewriting.
        if (!keys) keys = queryAs<IInstallationKeys>(GetPlatformManager().get());
        if (!keys || !keys->GetInstallationKey(keypurpose::kProxyPassword, 32, own)) own.clear();
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("[TDownLoadFileMgr.BuildProxyParams]") + e.what());
        own.clear();
    }
    if (!own.empty() && DecodeSecret(stored, own, plain)) return plain;
    // The form before: read once, and stored again under this installation's key.
    const SecuritySettings shipped =
        programFolder.empty() ? DefaultSecuritySettings() : LoadSecuritySettings(programFolder);
    if (!FormerProxyPassword(stored, shipped.proxyFileKey, plain)) {
        LogError("[TDownLoadFileMgr.BuildProxyParams]代理服务器口令无法解开：" + proxyFile);
        return {};
    }
    // The steps run in order and the first failure ends them: seal the password, load the file
    // again, compare, write, save. Saving is last, so the file on disk is unchanged when an
    // earlier step fails.
    std::string sealed;
    win::IniFile ini;
    // Only the text read is replaced: a password stored meanwhile stays.
    if (own.empty() || !EncodeSecret(plain, own, sealed) || !ini.load(proxyFile) ||
        trim(ini.readString(kProxySection, "ProxyPassword", "")) != stored ||
        !ini.write(kProxySection, "ProxyPassword", sealed) || !ini.save(proxyFile))
        LogError("[TDownLoadFileMgr.BuildProxyParams]代理服务器口令未能改用本机密钥保存：" + proxyFile);
    return plain;
}

// Works on a clone, so time-out, buffer and proxy set here do not reach the shared default client.
// The buffer of 0x20000 is 131072 bytes; with resuming on, that is also the distance between two
// entries in the state file and the amount fetched again on resuming.
ComPtr<IHttpClient> TDownLoadAppMgr::CreateDownloadClient() {
    std::string params = BuildProxyParams();
    ComPtr<IHttpClient> client = DefaultHttpClient()->Clone();
    client->SetResumeCheck(true);
    client->SetTimeOut(25000);
    client->SetBufferSize(0x20000);
    // Without "1" the client keeps the access type copied from the default client; by the client's
    // own defaults that means looking up the system's proxy for each address.
    if (GetParamValue(params, "ProxyEnable") != "1") return client;
    long long mode = 0, port = 0;
    // A port that is no number becomes 80. Mode starts at 0, so an empty mode selects HTTP.
    if (!tryParseInt(GetParamValue(params, "ProxyPort"), port)) port = 80;
    tryParseInt(GetParamValue(params, "ProxyMode"), mode);
    std::string server = GetParamValue(params, "ProxyServer");
    client->SetAccessType(kAccessProxy);
    // Mode 1 and 2 both mean SOCKS: server "proxy", port 8080 and mode 1 give "SOCKS=proxy:8080",
    // mode 0 gives "HTTP=proxy:8080".
    client->SetProxyServer(Format(mode == 1 || mode == 2 ? "SOCKS=%s:%d" : "HTTP=%s:%d", server, port));
    client->SetProxyUser(GetParamValue(params, "ProxyUser"));
    client->SetProxyPassword(GetParamValue(params, "ProxyPassword"));
    return client;
}

// Failures end in the log and in false, including those thrown as std::exception, so the task
// calling this gets a plain result. The call blocks until the transfer is over.
bool TDownLoadAppMgr::DownloadFile(const std::string& url) {
    LogError("begin TDownLoadFileMgr.DownloadFile ");
    bool ok = false;
    try {
        if (!InternetConnected(url)) {
            LogError("网络异常，请检查网络后重试！");
        } else {
            ComPtr<IHttpClient> client = CreateDownloadClient();
            TURLParts parts;
            // Encoded here just to find the name; Download below gets the address as it came and
            // encodes it itself.
            if (!client->CrackUrl(EncodeUrl(url), parts)) {
                LogError(Format("解析URL失败！url:[%s]", url));
            } else {
                std::string path = parts.path;
                // Both kinds of slash separate: "/apps/setup.zip" gives "setup.zip", a path
                // without a slash is the name as a whole, and one ending in a slash gives an empty
                // name, refused next.
                std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
                if (name.empty()) {
                    LogError(Format("不存在下载文件[%s]！", replaceAll(path, "/", "\\")));
                } else {
                    // The name comes from outside: it stays one plain name inside the folder.
                    std::string folder = downloadFolder_;
                    // An empty folder gets no slash, as "/" plus the name would point to the root
                    // folder.
                    if (!folder.empty() && folder.back() != '/') folder += '/';
                    std::string file = folder + SafePathComponent(name, 255);
                    {
                        // Stored before the transfer, so CurrentFile is right during and after it.
                        // The lock ends with this block: progress reports during Download take the
                        // same mutex, which is not recursive, and would block forever if it were
                        // still held.
                        std::lock_guard<std::mutex> guard(currentLock_);
                        currentFile_ = file;
                    }
                    std::int32_t rc = client->Download(
                        url, file, [this](const THttpDownloadInfo& info, bool& cancel) { DoNotifyDownload(info, cancel); },
                        0, nullptr);
                    if (rc == kDownloadOk) ok = true;
                    else if (rc == kDownloadFailed) LogError("DownloadFile Fail  Ret -1");
                    else if (rc == kDownloadCancelled) LogError("DownloadFile Fail User Cancel!");
                    if (!ok && !client->GetLastError().empty()) LogError(client->GetLastError());
                }
            }
        }
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("TDownLoadFileMgr.DownloadFile err :") + e.what());
        ok = false;
    }
    LogError("end TDownLoadFileMgr.DownloadFile");
    return ok;
}

// There is one set of current fields, so one download may run at a time. They are filled before
// the task starts because the task and the progress reports read them.
bool TDownLoadAppMgr::DownloadFileTimed(const std::string& id, const std::string& url, std::int32_t timeOutMs,
                                        const std::string& desc) {
    {
        std::lock_guard<std::mutex> guard(currentLock_);
        currentUrl_ = url;
        currentId_ = id;
        currentDesc_ = desc;
    }
    TSyncTaskHelper helper(1);
    // The task captures this and no reference to the caller's strings; it takes the address from
    // the current fields under the lock.
    helper.SetTaskProc([this](std::string&, std::int32_t) -> std::int32_t {
        std::string address;
        {
            std::lock_guard<std::mutex> guard(currentLock_);
            address = currentUrl_;
        }
        return DownloadFile(address) ? 0 : -1;
    });
    helper.SetTimeOut(timeOutMs);
    helper.SetMessagePump(pump_);
    helper.Execute();
    if (helper.ResultCode() != 0 && !helper.ErrorText().empty()) LogError(helper.ErrorText());
    return helper.ResultCode() == 0;
}

// The index is the package's place in the list, not in apps_, so that SortByIndex can restore the
// list's order.
void TDownLoadAppMgr::fillEntry(TDownloadApp& app, IJsonAppUrlsType* pkg, std::int32_t index, const std::string& file) {
    app.FileName = file;
    app.Desc = pkg->GetDesc();
    app.Id = pkg->GetId();
    app.SetupPath = pkg->GetSetupPath();
    app.BeloneGroup = pkg->GetBeloneGroup();
    app.UserData = pkg->GetUserData();
    app.InstallExe = pkg->GetInstallExe();
    app.WaitForSingle = pkg->GetWaitForSingle();
    app.XsbDestPath = pkg->GetXsbDestPath();
    app.DigestType = pkg->GetDigestType();
    app.XsbSetupFile = pkg->GetXsbSetupFile();
    app.Ver = pkg->GetVer();
    app.Index = index;
    app.BlankNsrFile = pkg->GetBlankNsrFile();
    app.Md5 = pkg->GetMd5();
}

// The answer is to download unless the handler says otherwise: a missing handler gives true, and
// so does one that throws, even if it had already set false. The handler may also change info,
// whose Found and PreFilename the caller reads afterwards.
bool TDownLoadAppMgr::doDownloadQuery(TAppInfo& info) {
    LogError("begin TDownLoadAppMgr.doDownloadQuery ");
    bool need = true;
    try {
        if (OnDownloadQuery) OnDownloadQuery(info, need);
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("TDownLoadAppMgr.doDownloadQuery err :") + e.what());
        need = true;
    }
    LogError("end TDownLoadAppMgr.doDownloadQuery");
    return need;
}

std::string TDownLoadAppMgr::FindPreDownloadFile(const std::string& /*preFilename*/) {
    // No pre-download location exists in this system.
    const std::string location;
    LogError(Format("未找到应用中心预下载[%s]文件,将尝试查找手工预下载文件!", location));
    // The empty name makes the count treat the package as missing, so one not declared found by
    // the query handler gets downloaded.
    return {};
}

// Sorts the packages into declined, present and needed. Of five packages with one declined and one
// found, three identifiers go to needed_, one entry to apps_, and 3 is returned. A second call
// returns 3 again without asking the handler.
std::int32_t TDownLoadAppMgr::GetRealNeedDownloadCount() {
    LogError("begin TDownLoadFileMgr.GetRealNeedDownloadCount ");
    if (counted_) {
        LogError("end TDownLoadFileMgr.GetRealNeedDownloadCount");
        return neededCount_;
    }
    std::int32_t count = 0;
    try {
        needed_.clear();
        apps_.Clear();
        if (!FDownloadTask) {
            LogError("FDownloadTask is nil can not DownLoadFiles!");
            neededCount_ = kNoTaskCount;
            counted_ = true;
            LogError("end TDownLoadFileMgr.GetRealNeedDownloadCount");
            return kNoTaskCount;
        }
        auto list = FDownloadTask->GetAppUrls();
        for (std::int32_t i = 0; i < list->Count(); ++i) {
            auto pkg = list->GetItem(i);
            TAppInfo info;
            info.Id = pkg->GetId();
            info.BeloneGroup = pkg->GetBeloneGroup();
            info.PreFilename = pkg->GetPreFilename();
            info.Forced = pkg->GetForced();
            info.Desc = pkg->GetDesc();
            info.UserData = pkg->GetUserData();
            info.BlankNsrFile = pkg->GetBlankNsrFile();
            // A declined package goes into neither list: it is not fetched and has no entry in
            // Apps.
            if (!doDownloadQuery(info)) continue;
            // Found counts just together with a file name; with PreFilename empty the package is
            // needed all the same.
            std::string file = info.Found ? info.PreFilename : FindPreDownloadFile(info.PreFilename);
            if (file.empty()) {
                ++count;
                needed_.push_back(info.Id);
                continue;
            }
            fillEntry(apps_.Add(), pkg.get(), i, file);
            LogError(Format("TaskId:%s Found download File:[%s]  no need download again.", info.Id, file));
        }
        // Marked as counted after the whole list went through, so a count broken off by an
        // exception is not kept and the next call starts over.
        neededCount_ = count;
        counted_ = true;
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("TDownLoadFileMgr.GetRealNeedDownloadCount err :") + e.what());
    }
    LogError("end TDownLoadFileMgr.GetRealNeedDownloadCount");
    return count;
}

// Fetches one package after another and stops at the first failure. Packages completed before it
// keep their entries, and lastError_ names the address that failed.
std::int32_t TDownLoadAppMgr::DownLoadFiles() {
    LogError("begin TDownLoadFileMgr.DownLoadFiles ");
    std::int32_t result = 0;
    try {
        if (!FDownloadTask) {
            LogError("FDownloadTask is nil can not DownLoadFiles!");
            LogError("end TDownLoadFileMgr.DownLoadFiles");
            return -1;
        }
        if (GetRealNeedDownloadCount() > 0) {
            auto list = FDownloadTask->GetAppUrls();
            // The list is walked again, rather than needed_, so that i is still the package's
            // place in the list when fillEntry records it.
            for (std::int32_t i = 0; i < list->Count(); ++i) {
                auto pkg = list->GetItem(i);
                std::string id = pkg->GetId();
                if (std::find(needed_.begin(), needed_.end(), id) == needed_.end()) continue;
                std::string url = pkg->GetUrl();
                LogError(Format("begin DownloadFile url:[%s],Task:%s", url, id));
                if (!DownloadFileTimed(id, url, kLongestWait, pkg->GetDesc())) {
                    lastError_ = Format("DownloadFile [%s] Fail!", url);
                    LogError(lastError_);
                    result = -1;
                    break;
                }
                LogError(Format("DownloadFile [%s] OK!", url));
                // Since downloads run one at a time, CurrentFile is here the path of the package
                // just completed.
                fillEntry(apps_.Add(), pkg.get(), i, CurrentFile());
                LogError(Format("end DownloadFile url:[%s],Task:%s", url, id));
            }
        }
        // Runs after a failed download too, so the entries present are in list order in either
        // case.
        apps_.SortByIndex();
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("TDownLoadFileMgr.DownLoadFiles err :") + e.what());
    }
    LogError("end TDownLoadFileMgr.DownLoadFiles");
    return result;
}

// Called by the client during the transfer. The handler gets a copy whose tagText carries address
// and description, which the client does not supply. An exception from the handler is logged and
// does not end the download; cancel keeps what the handler had set by then.
void TDownLoadAppMgr::DoNotifyDownload(const THttpDownloadInfo& info, bool& cancel) {
    LogError("begin TDownLoadFileMgr.DoNotifyDownload ");
    try {
        THttpDownloadInfo copy = info;
        std::string url, desc;
        {
            // The lock covers the copying and is released before the handler runs, so the handler
            // may call CurrentFile.
            std::lock_guard<std::mutex> guard(currentLock_);
            url = currentUrl_;
            desc = currentDesc_;
        }
        copy.tagText = SetParamValue(SetParamValue("", "Url", url), "Desc", desc);
        if (OnDownloadNotify) OnDownloadNotify(copy, cancel);
    } catch (const std::exception& e) {
        // A download at start, not an action of the user's: the log keeps why.
        LogError(std::string("TDownLoadFileMgr.DoNotifyDownload err :") + e.what());
    }
    LogError("end TDownLoadFileMgr.DoNotifyDownload");
}

TDownLoadAppMgr& GetDownLoadAppMgr() {
    // Initialisation of a local static is guarded by the language, so first calls from several
    // threads still make one manager.
    static TDownLoadAppMgr mgr;
    return mgr;
}

}  // namespace qwt::shell::download
