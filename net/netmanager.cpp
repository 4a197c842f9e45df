/*
 * Exchanges form-encoded requests and answers with the tax bureau's server. HttpPost checks the
 * login and the connection, and then postOnce runs one exchange: build the form from the record's
 * head and files, post it, unpack the answer into the same record, and read the result from the
 * answer's head document. Both forms, the list of files to remove and the error information are
 * members that these steps share, so exchanges on one manager must run one after another.
 * Asynchronous calls are refused. The remaining methods supply tokens, global values, folders and
 * settings to these steps.
 */
#include "net/netmanager.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <stdexcept>
#include <thread>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "net/netregister.h"
#include "net/netinfo.h"
#include "net/netsettings.h"
#include "net/sbhead.h"

namespace qwt {

namespace fs = std::filesystem;

namespace {

// A head document is a few hundred bytes; one past this is no head document of ours.
constexpr std::uintmax_t kMaxHeadFileBytes = 1u << 20;

// Gives false for a file that is missing, unreadable or larger than the limit; a file of exactly
// 1,048,576 bytes still passes. On false the content of bytes must not be used.
bool readHeadFile(const std::string& path, std::string& bytes) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // Checked before loading, so that an oversized file is never read into memory.
    if (ec || size > kMaxHeadFileBytes) return false;
    try {
        bytes = LoadFileToString(path);
    } catch (const std::exception&) {
        return false;
    }
    // Checked again, since the file may have grown between the size query and the load.
    return bytes.size() <= kMaxHeadFileBytes;
}

// Request types of one post.
enum RequestType { kPlain = 0, kFirstAsyn = 1, kFeedback = 2 };

// An empty folder stays empty instead of becoming "/", the file system's root; dataPath relies on
// this to recognise a missing temporary folder. "tmp" becomes "tmp/", and "tmp/" is unchanged.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Turns a missing service into an exception, so that callers may use the result unchecked. Their
// catch blocks turn it into a logged message and, in the exchange steps, into the result -1.
ComPtr<IBaseFuncs> baseFuncsOrThrow() {
    auto funcs = GetGlobalBaseFuncs();
    if (!funcs) throw std::runtime_error("创建公共函数集组件接口失败！");
    return funcs;
}

ComPtr<ISubAppInfo> subAppOrThrow() {
    ComPtr<ISubAppInfo> app = GetGlobalSubAppInfo();
    if (!app) throw std::runtime_error("初始化代扣代缴系统信息出错！");
    return app;
}

// True reads the month with GetKJYF, false with GetSDYF. Without the service the result is empty,
// which setNetworkLogPath turns into the folder name "_".
std::string businessMonth(bool withholdingMonth) {
    ComPtr<ISystemBusinessInfo> info = GetGlobalSystemBusinessInfo();
    std::string month;
    if (info) {
        if (withholdingMonth) info->GetKJYF(month);
        else info->GetSDYF(month);
    }
    return month;
}

std::string fileMd5Hex(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("无法读取文件：" + fs::path(file).filename().string());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read usually comes up short and sets the stream's fail state, yet gcount still
        // tells how much arrived. A file of 150000 bytes is digested as 65536, 65536 and 18928
        // bytes; testing the stream here instead would lose the last part.
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, buf, static_cast<std::size_t>(in.gcount()));
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    EVP_MD_CTX_free(ctx);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // High half first, so the byte 0x3a gives "3a"; the 16 bytes of an MD5 give 32 lower-case
        // characters.
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// Whether path lies inside folder once both are made absolute and normal.
bool insideFolder(const std::string& path, const std::string& folder) {
    // Resolves links and ".." in the part of the path that exists, so the comparison is made on
    // real locations and not on the spelling of the path.
    auto p = fs::weakly_canonical(fs::absolute(path)).lexically_normal().string();
    auto f = fs::weakly_canonical(fs::absolute(folder)).lexically_normal().string();
    // Without the closing slash, "/t/ab/x" would count as lying inside "/t/a".
    if (!f.empty() && f.back() != '/') f += '/';
    // The path must be longer than the prefix: the folder itself is not inside itself.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

// Removes a plain file or folder of an exchange with its record, unless network files are kept.
void removeWithRecord(INetInfo* info, const std::string& path) {
    if (TNetManager::KeepNetFiles()) return;
    // A record that does not offer INetTempFiles registers nothing, and the path is then left on
    // disk.
    if (auto temp = queryAs<INetTempFiles>(info)) temp->AddTempPath(path);
}

void removeNow(const std::string& path) {
    if (TNetManager::KeepNetFiles()) return;
    // The error_code form keeps fs::remove from throwing, which matters because ExchangeEnd's
    // destructor calls this. A file that was never created is no error.
    std::error_code ec;
    fs::remove(path, ec);
}


// Removes the listed files when an exchange ends, on every path out of it.
class ExchangeEnd {
public:
    // Holds a reference to the manager's list and empties it first, so that only names added
    // during this exchange are removed at its end.
    explicit ExchangeEnd(std::vector<std::string>& files) : files_(files) { files_.clear(); }
    ~ExchangeEnd() {
        for (const auto& f : files_) removeNow(f);
        files_.clear();
    }
    ExchangeEnd(const ExchangeEnd&) = delete;
    ExchangeEnd& operator=(const ExchangeEnd&) = delete;

private:
    std::vector<std::string>& files_;  // the manager's list, not owned
};

}  // namespace

// ---- construction ------------------------------------------------------------------------------

TNetManager::TNetManager() : errorInfo_(makeCom<TErrorInfo>()) {}

TNetManager::~TNetManager() = default;

ComPtr<IHttpClient> TNetManager::httpClient() { return GetHttpClient(); }

// Creates the two forms at first need and keeps them for later exchanges. Because they are reused,
// buildHttpRequest resets the request form and postOnce clears the response form before each use.
// If only one could be made, the next call tries again for the other.
void TNetManager::ensureForms() {
    if (requestForm_ && responseForm_) return;
    auto client = GetHttpClient();
    if (!client) throw std::runtime_error("创建网络通信接口失败！");
    if (!requestForm_) client->NewRequestForm(requestForm_);
    if (!responseForm_) client->NewResponse(responseForm_);
    if (!requestForm_ || !responseForm_) throw std::runtime_error("创建网络通信接口失败！");
}

// The path is looked up once and remembered, but the folder is requested on each call, so one
// deleted in the meantime is made again. An empty path is refused, as the request and answer files
// would otherwise land in the current directory.
std::string TNetManager::dataPath() {
    if (dataPath_.empty()) dataPath_ = withSlash(SubAppTempPath());
    if (dataPath_.empty()) throw std::runtime_error("代扣代缴系统临时目录不存在！");
    MakePrivateFolder(dataPath_);
    return dataPath_;
}

void TNetManager::setError(std::int32_t code, const std::string& msg) { errorInfo_->SetError(code, msg); }

// Writes the same text, "[tag]message", to the log and to the error information, with code -1. It
// is meant for catch blocks whose method then reports failure through its result.
void TNetManager::reportException(const std::string& tag, const std::string& message) {
    std::string text = "[" + tag + "]" + message;
    LogError(text);
    errorInfo_->SetError(-1, text);
}

// ---- shared helpers ----------------------------------------------------------------------------

bool TNetManager::IsOfflineLogin() {
    auto company = GetDOZACompanyManager();
    // Without the company manager nobody has logged in: refuse like an offline login.
    if (!company) return true;
    return company->GetIdentifyMethod() == TIdentifyMethod::imOffline;
}

// Chooses between two tokens. The login token is used for an account or QR-code login when the
// action concerns the login itself or when the current agent's DJXH is among the identity's
// authorised companies. Other cases, including a missing company manager, take the token of the
// SBMM manager.
std::string TNetManager::LoginToken(const std::string& actionCode) {
    auto company = GetDOZACompanyManager();
    auto method = company ? company->GetIdentifyMethod() : TIdentifyMethod::imOffline;
    std::string token;
    if (method == TIdentifyMethod::imAccount || method == TIdentifyMethod::imQRCode) {
        auto identity = GetIdentityManager();
        // Authorising a company (J177) and signing the login out (NL012) concern the login itself.
        bool useLogin = actionCode == "J177" || actionCode == "NL012";
        if (!useLogin && identity) {
            ComPtr<IStringList> companies;
            identity->GetAuthCompanies(companies);
            std::string djxh;
            if (auto agent = CurrentAgent()) agent->GetDJXH(djxh);
            useLogin = companies && companies->IndexOf(djxh) >= 0;
        }
        if (useLogin) {
            if (identity) identity->GetLoginToken(token);
            // Returned even when empty: once the login token applies, there is no fallback to the
            // SBMM token.
            return token;
        }
    }
    if (auto sbmm = GetSBMMManager()) sbmm->GetSBMMToken(token);
    return token;
}

// The text that buildHttpRequest puts into the TAG field as "reqsource". The tests run in order
// and the first match wins: edition "VOD2" with an empty mode, a region other than "A02" and no
// edition flag gives "RV4.DUVOD.KJXT", because the edition is compared with "VOD2" only after the
// mode and flag test has failed.
std::string TNetManager::ChannelId() {
    auto platform = GetPlatformManager();
    std::string edition, mode, region;
    platform->GetEditionCode(edition);
    platform->GetModeText(mode);
    platform->GetRegionCode(region);
    bool flag = platform->GetEditionFlag();
    if (edition == "13") return "RV4.DUVOD.KJXT.SJXT";
    if (mode.empty() && region == "A02") return "RV4.DUVOD.KJXT.YQHS11";
    if (mode != "yqhs20" && !flag) return "RV4.DUVOD.KJXT";
    if (sameText(edition, "VOD2")) return "RV4.DUVOD.KJXT.XINSB2";
    return "RV4.DUVOD.KJXT.YQHS20";
}

// Does nothing when the service factory or its list is missing, so a caller cannot tell from here
// whether the value was stored.
void TNetManager::SetGlobalValue(const std::string& name, const std::string& value) {
    auto factory = GetServiceFactory();
    if (!factory) return;
    ComPtr<INamedStringList> values;
    factory->GetGlobalValues(values);
    if (!values) return;
    // The old entry is deleted first, so the name keeps one entry with one value, the one
    // GetGlobalValue reads at index 0.
    if (values->IndexOf(name) >= 0) values->Delete(name);
    values->Add(name, &value, 1);
}

// A missing factory, list or name gives "", the same as a stored empty text.
std::string TNetManager::GetGlobalValue(const std::string& name) {
    std::string out;
    auto factory = GetServiceFactory();
    if (!factory) return out;
    ComPtr<INamedStringList> values;
    factory->GetGlobalValues(values);
    if (values && values->IndexOf(name) >= 0) values->GetValueByName(name, 0, out);
    return out;
}

// Files are kept only when the value is exactly "FALSE"; an unset value or another spelling means
// they are removed.
bool TNetManager::KeepNetFiles() { return GetGlobalValue(globalvalue::DeleteNetFile) == "FALSE"; }

// Makes text from a head or a service usable as one file or folder name: "a/b:c" becomes "a_b_c".
// Since separators are replaced, the result cannot add a path level.
std::string TNetManager::SafePathComponent(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The bytes are taken as unsigned: as signed values, those of UTF-8 Chinese text would be
    // negative, fall below 0x20 and be replaced.
    for (unsigned char c : text) {
        bool bad = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                   c == '"' || c == '<' || c == '>' || c == '|';
        out += bad ? '_' : static_cast<char>(c);
    }
    // These names hold no forbidden character but would still change the path: an empty one drops
    // a level, "." stays in place and ".." climbs out.
    if (out.empty() || out == "." || out == "..") return "_";
    return out;
}

std::string TNetManager::SubAppPath() {
    std::string path;
    subAppOrThrow()->GetPath(path);
    return withSlash(path);
}

std::string TNetManager::SubAppTempPath() {
    std::string path;
    subAppOrThrow()->GetTempPath(path);
    return withSlash(path);
}

std::string TNetManager::NetworkLogRoot() { return SubAppPath() + "Logs/NetworkInteraction/"; }

// Blocks the calling thread for the given time while the progress view goes on handling its
// messages. With advance set, a visible bar is moved on as whole seconds pass. Zero or a negative
// time returns at once.
void TNetManager::WaitWithProgress(std::int64_t milliseconds, bool advance) {
    if (milliseconds <= 0) return;
    ComPtr<IProgressView> progress;
    try {
        ComPtr<IUIService> ui = GetGlobalUIService();
        if (ui) ui->GetProgressView(progress);
    } catch (const std::exception&) {
        progress = nullptr;  // no UI service: plain waiting
    }
    const std::int64_t seconds = milliseconds / 1000;
    std::int32_t step = 0;
    // Spreads the rest of the bar over the whole seconds: 5000 ms with the bar at 40 of 100 gives
    // a step of 60 / 5 = 12. A wait under one second leaves the step at 0 and avoids dividing by
    // zero.
    if (progress && seconds > 0) step = static_cast<std::int32_t>((progress->GetMax() - progress->GetPosition()) / seconds);
    // A steady clock, so that setting the system time neither cuts the wait short nor prolongs it.
    const auto start = std::chrono::steady_clock::now();
    std::int64_t counted = 0;
    for (;;) {
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Tested before the bar is moved, so the last second adds no step: in the example of 5000
        // ms an undisturbed wait moves the bar at seconds 1 to 4, from 40 to 88.
        if (elapsed >= milliseconds) break;
        if (progress) progress->ProcessMessages();
        if (elapsed / 1000 == counted + 1) {
            counted = elapsed / 1000;
            if (advance && progress && progress->IsVisible() && progress->GetPosition() < progress->GetMax())
                progress->SetPosition(progress->GetPosition() + step);
        }
        // Short naps keep the interface responsive. The last one is cut to the time left, so at
        // 4990 of 5000 ms it sleeps 10 ms; the argument is positive because the loop has already
        // ended otherwise.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(20, milliseconds - elapsed)));
    }
}

void TNetManager::applyProxy(IHttpClient* client) { ApplyPlatformProxy(client); }

// ---- settings ----------------------------------------------------------------------------------

void TNetManager::SetNetParam() {
    // Init and TestConnect both come through here, and HttpPost calls TestConnect, so changed
    // server or proxy settings take effect with the next post.
    auto client = httpClient();
    if (!client) throw std::runtime_error("创建网络通信接口失败！");
    auto platform = GetPlatformManager();
    std::string code;
    subAppOrThrow()->GetCode(code);
    std::string host, path;
    int port = 0, timeout = 0;
    // When the platform has no server for this code, the client keeps the server it had; the proxy
    // is applied in both cases.
    if (platform->GetServerInfo(host, path, port, timeout, code)) {
        ApplySSL(client.get(), host);
        // Host "h", port 8080 and path "a/b" give "h:8080/a/b".
        std::string url = trim(host) + ":" + std::to_string(port) + "/" + trim(path);
        client->SetServer(0, url, port, timeout, 0, 0);
    }
    ApplyPlatformProxy(client.get());
}

// Fills the request head from the action's entry in the settings file. A failure is only logged
// and leaves the error information untouched, so the caller keeps a record whose head may be
// incomplete.
void TNetManager::InitNetInfo(INetInfo* info, const std::string& actionCode) {
    TraceScope trace("TNetManager.InitNetInfo");
    try {
        ComPtr<IHttpHead> head;
        if (info) info->GetRequestHead(head);
        if (!head) throw std::runtime_error("请求头不存在！");
        auto funcs = baseFuncsOrThrow();
        auto s = ReadActionSettings(funcs.get(), SubAppPath() + kActionIniFile, actionCode, false);
        FillRequestHead(funcs.get(), head.get(), actionCode, s);
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManager.InitNetInfo]") + e.what());
    }
}

// ---- INetManager -------------------------------------------------------------------------------

std::int32_t TNetManager::Init() {
    TraceScope trace("TNetManager.Init");
    try {
        // The server and proxy have to be set before the client is prepared.
        SetNetParam();
        auto client = httpClient();
        if (!client || !client->Prepare(false)) return -1;
        client->SetDeleteNetFile(!KeepNetFiles());
        client->SetClientInfo(Format("TaxId=%s", "06") + "\r\nVersion=");
        return 0;
    } catch (const std::exception& e) {
        reportException("TNetManager.Init", e.what());
        return -1;
    }
}

// Applies the current settings, connects and returns the client's state; HttpPost takes 0 as
// connected and anything else as failure.
std::int32_t TNetManager::TestConnect() {
    try {
        SetNetParam();
        auto client = httpClient();
        if (!client) return -1;
        client->Connect();
        return client->GetConnectState();
    } catch (const std::exception& e) {
        reportException("TNetManager.TestConnect", e.what());
        return -1;
    }
}

void TNetManager::NewNetInfo(const std::string& actionCode, ComPtr<INetInfo>& out) {
    TraceScope trace("TNetManager.NewNetInfo");
    out = nullptr;
    try {
        auto info = makeCom<TNetInfo>();
        // Handed out before the head is filled, so the caller gets the record even when its
        // settings cannot be read.
        out = info;
        InitNetInfo(info.get(), actionCode);
    } catch (const std::exception& e) {
        reportException("TNetManager.NewNetInfo", e.what());
    }
}

std::int32_t TNetManager::AsynHttpPost(std::int32_t, INetInfo*) {
    setError(-1, "TNetManager.AsynHttpPost 暂不支持");
    return -1;
}

// Clears the caller's pointer before refusing, so that no earlier record is mistaken for an
// answer.
std::int32_t TNetManager::FetchData(std::int32_t, ComPtr<INetInfo>& out, std::int32_t) {
    out = nullptr;
    setError(-1, "TNetManager.FetchData 暂不支持");
    return -1;
}

std::int32_t TNetManager::FetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more, std::int32_t wait) {
    // False lets a caller that fetches until nothing is left come to an end.
    more = false;
    return TNetManager::FetchData(tag, out, wait);
}

// The request head's YBFK picks the course: "1" sends the first request and then polls for the
// feedback, "2" sends the first request only, "3" sends one feedback request, and other values,
// including an empty one, send a plain request. The result is 0 for success, -1 for a local
// failure, or else a code from the client or the server; the text is in the error information.
std::int32_t TNetManager::HttpPost(INetInfo* info) {
    TraceScope trace("TNetManager.HttpPost");
    std::int32_t result = -1;
    try {
        if (IsOfflineLogin()) {
            setError(1, kOfflineText);
            LogWarning(std::string("[TNetManager.HttpPost]") + kOfflineText);
            return -1;
        }
        if (!info) throw std::runtime_error("请求对象不存在！");
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        if (!head) throw std::runtime_error("请求头不存在！");
        LogInfo("开始连税局网站...");
        // Tested before postOnce, so that no request file is written when the server cannot be
        // reached.
        if (TestConnect() != 0) {
            setError(1, "连接税务局受理服务器失败！");
            return -1;
        }
        LogInfo("连税局网站成功...");
        std::string ybfk = headText(head.get(), &IHttpHead::GetYBFK);
        if (ybfk == "1") {
            std::int32_t r = postOnce(info, kFirstAsyn);
            // Kept after each request, because the catch block returns it: if the polling throws
            // later, the caller gets the last code that was reached.
            result = r;
            if (r == -1) return -1;
            // These codes end the action without polling. Other results go on, even 0: the first
            // request has then been accepted, but its feedback is still to be fetched.
            if (r == 8001 || r == 9001 || r == 9002 || r == 9999) {
                LogWarning("[TNetManager.HttpPost]第一次请求反馈错误：" + std::to_string(r));
                return r;
            }
            // GetYBQQCS counts the first request too: 5 allows at most four feedback requests, and
            // 1 or less allows none, so the first request's result is returned.
            for (std::int32_t n = head->GetYBQQCS() - 1; n > 0; --n) {
                // GetYBFKSJ is in seconds, so 3 waits 3000 ms. Widening before the multiplication
                // keeps a large value from overflowing 32 bits.
                WaitWithProgress(static_cast<std::int64_t>(head->GetYBFKSJ()) * 1000, true);
                r = postOnce(info, kFeedback);
                result = r;
                // Only 0 stops the polling. Any other result, -1 included, is tried again until
                // the count runs out, and the last one is returned.
                if (r == 0) break;
            }
            return r;
        }
        if (ybfk == "2") return result = postOnce(info, kFirstAsyn);
        if (ybfk == "3") return result = postOnce(info, kFeedback);
        return result = postOnce(info, kPlain);
    } catch (const std::exception& e) {
        reportException("TNetManager.HttpPost", e.what());
        return result;
    }
}

// ---- one exchange ------------------------------------------------------------------------------

std::int32_t TNetManager::postOnce(INetInfo* info, int requestType) {
    // Must stand before buildHttpRequest, which adds names to the list. The files then exist
    // throughout posting and reading, and go at whichever return is taken.
    ExchangeEnd end(exchangeFiles_);
    if (buildHttpRequest(info, requestType) != 0) return -1;
    ComPtr<IHttpHead> head;
    info->GetRequestHead(head);
    LogInfoFmt("请求/响应码（ACTION_CODE）：%s", headText(head.get(), &IHttpHead::GetACTION_CODE));
    LogInfoFmt("扣缴义务人编码（SENDER ACTION_CODE）：%s", headText(head.get(), &IHttpHead::GetSENDER));
    responseForm_->Clear();
    // Files of an earlier answer of the same record (a "still processing" feedback) must not
    // be taken for this answer's.
    ComPtr<INetFileItems> responseFiles;
    info->GetResponseFiles(responseFiles);
    if (responseFiles) responseFiles->Clear();
    // Has to come before the post, so that the client logs this exchange under its own sender and
    // action.
    setNetworkLogPath(info);
    auto client = httpClient();
    bool posted = client->PostForm(requestForm_.get(), responseForm_.get(), 0);
    if (!posted) return client->GetConnectState();
    LogInfo("POST数据成功");
    // Unpacking comes first: it fills the list of response files in which phraseSBHeadFile looks
    // for the head document.
    if (phraseHttpRespose(info) != 0) return -1;
    return phraseSBHeadFile(info);
}

// Fills the request form from the record's head and, when HAS_BODY is "1", prepares the body on
// disk: packed or copied, then encrypted if asked. Returns 0 or -1 with the error information set.
// The body files are left for postOnce's ExchangeEnd to remove.
std::int32_t TNetManager::buildHttpRequest(INetInfo* info, int requestType) {
    TraceScope trace("TNetManager.BuildHttpRequest");
    try {
        ensureForms();
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        if (!head) throw std::runtime_error("请求头不存在！");
        auto h = [&](void (IHttpHead::*getter)(std::string&)) { return headText(head.get(), getter); };
        auto funcs = baseFuncsOrThrow();
        auto& form = *requestForm_;
        form.Reset();
        // A feedback request is sent unencrypted whatever the head says. The body below is
        // prepared by this value and not by the head's, so the field and the data agree.
        const std::string isCrypt = requestType == kFeedback ? std::string("0") : h(&IHttpHead::GetIS_CRYPT);
        form.AddField("HAS_BODY", h(&IHttpHead::GetHAS_BODY));
        form.AddField("IS_CRYPT", isCrypt);
        form.AddField("SJJMFS", "0004");
        form.AddField("IS_COMPRESS", h(&IHttpHead::GetIS_COMPRESS));
        form.AddField("ACTION_CODE", h(&IHttpHead::GetACTION_CODE));
        form.AddField("SENDER", h(&IHttpHead::GetSENDER));
        form.AddField("XJHZBZ", h(&IHttpHead::GetXJHZBZ));
        form.AddField("ZZDJXH", h(&IHttpHead::GetZZDJXH));
        form.AddField("CREATE_DATE", h(&IHttpHead::GetCREATE_DATE));
        form.AddField("CPBM", h(&IHttpHead::GetCPBM));
        form.AddField("RESERVE", h(&IHttpHead::GetRESERVE));
        form.AddField("SBMM", h(&IHttpHead::GetSBMM));
        form.AddField("NEWSBMM", h(&IHttpHead::GetNEWSBMM));
        form.AddField("WYSBH", h(&IHttpHead::GetWYSBH));
        form.AddField("ZYXX", h(&IHttpHead::GetZYXX));
        form.AddField("RESUME", h(&IHttpHead::GetRESUME));
        form.AddField("RESUME_BEGIN", h(&IHttpHead::GetRESUME_BEGIN));
        const std::pair<const char*, void (IHttpHead::*)(std::string&)> optional[] = {
            {"SBPCH", &IHttpHead::GetSBPCH},     {"SWJGDM", &IHttpHead::GetSWJGDM}, {"DZBSZHH", &IHttpHead::GetDZBSZHH},
            {"CAXLH", &IHttpHead::GetCAXLH},     {"ZFPCH", &IHttpHead::GetZFPCH}};
        // These fields are left out when empty, whereas the ones above are sent even without a
        // value.
        for (auto& [name, getter] : optional) {
            std::string v = h(getter);
            if (!v.empty()) form.AddField(name, v);
        }

        std::string tag = h(&IHttpHead::GetTAG);
        // Closes the last entry before another is added, so "a=1" becomes "a=1;". A "reqsource"
        // already in the tag is kept.
        if (!tag.empty() && tag.back() != ';') tag += ';';
        if (!funcs->HasParamKey(tag, "reqsource")) funcs->SetParamByKey(tag, "reqsource", ChannelId());
        if (!tag.empty()) form.AddField("TAG", tag);

        form.AddField("DJXHHZBZ", h(&IHttpHead::GetDJXHHZBZ));
        const std::string yblsh = h(&IHttpHead::GetYBLSH);
        // "N" marks a request that starts an action, "Y" one that asks for its feedback. A plain
        // request carries the pair only when it has a YBLSH; without one, neither field is sent.
        if (requestType == kFirstAsyn || (requestType == kPlain && !yblsh.empty())) {
            form.AddField("YBFK", "N");
            form.AddField("YBLSH", yblsh);
        } else if (requestType == kFeedback) {
            form.AddField("YBFK", "Y");
            form.AddField("YBLSH", yblsh);
        }
        form.AddField("VERSION", h(&IHttpHead::GetVERSION));
        form.AddField("token", LoginToken(h(&IHttpHead::GetACTION_CODE)));

        std::vector<std::string> files;
        ComPtr<INetFileItems> requestFiles;
        info->GetRequestFiles(requestFiles);
        for (int i = 0; requestFiles && i < requestFiles->GetCount(); ++i) {
            ComPtr<INetFileItem> item;
            requestFiles->GetItem(i, item);
            std::string path;
            if (item) item->GetFilePath(path);
            files.push_back(path);
        }

        if (h(&IHttpHead::GetHAS_BODY) == "1") {
            std::string stamp;
            funcs->GetFileStamp(stamp);
            const std::string body = dataPath() + "Request_" + SafePathComponent(h(&IHttpHead::GetACTION_CODE)) + "_" +
                                     SafePathComponent(stamp) + ".dat";
            // Drops the four characters of ".dat": "Request_X_1.dat" gives
            // "Request_X_1_Encrpt.dat".
            const std::string encrypted = body.substr(0, body.size() - 4) + "_Encrpt.dat";
            std::error_code ec;
            fs::remove(body, ec);
            fs::remove(encrypted, ec);
            // Listed before they exist, so that a failure half-way leaves neither behind.
            exchangeFiles_.push_back(body);
            if (isCrypt == "1") exchangeFiles_.push_back(encrypted);
            if (h(&IHttpHead::GetIS_COMPRESS) == "1") {
                if (!funcs->ZipFiles(join(files, "\r\n"), body)) {
                    LogInfo("系统异常，压缩报文失败！");
                    setError(-1, "系统异常，压缩报文失败！");
                    return -1;
                }
            } else {
                // Without packing, the body is the file itself, so there must be exactly one; none
                // or several cannot be sent this way.
                if (files.size() != 1) {
                    LogInfo("系统异常，请求报文必须进行压缩！");
                    setError(-1, "系统异常，请求报文必须进行压缩！");
                    return -1;
                }
                // A copy is sent instead of the caller's file, because the body is deleted when
                // the exchange ends.
                fs::copy_file(files.front(), body, fs::copy_options::overwrite_existing);
            }
            MakeFilePrivate(body);  // personal data, may be kept for diagnosis
            std::string sent = body;
            if (isCrypt == "1") {
                if (!funcs->CommonEncryptFile(body, encrypted, GetGlobalFileKey(), 1)) {
                    setError(1, "申报时总局加密失败。");
                    LogError("TNetManager.BuildHttpRequest 调用BaseFuncs.CommonEncryptFile失败：");
                    return -1;
                }
                MakeFilePrivate(encrypted);
                sent = encrypted;
            }
            form.AddFile("DATA", sent);
        }
        form.AddField("ZIPFILENAME", h(&IHttpHead::GetZIPFILENAME));
        return 0;
    } catch (const std::exception& e) {
        reportException("TNetManager.BuildHttpRequest", e.what());
        return -1;
    }
}

// Copies the answer's fields into the response head, then takes the body through up to three
// stages on disk: saved as received, decrypted, unpacked. Each unpacked file is added to the
// record's response files. Returns 0, or -1 with the error information set.
std::int32_t TNetManager::phraseHttpRespose(INetInfo* info) {
    TraceScope trace("TNetManager.PhraseHttpRespose");
    try {
        ComPtr<IHttpHead> response, request;
        info->GetResponseHead(response);
        info->GetRequestHead(request);
        if (!response) throw std::runtime_error("响应头不存在！");
        auto field = [&](const char* name) {
            std::string v;
            responseForm_->GetFieldValue(name, v);
            return v;
        };
        response->SetHAS_BODY(field("HAS_BODY"));
        response->SetIS_CRYPT(field("IS_CRYPT"));
        response->SetSJJMFS(trim(field("SJJMFS")));
        response->SetIS_COMPRESS(field("IS_COMPRESS"));
        response->SetACTION_CODE(field("ACTION_CODE"));
        response->SetSENDER(field("SENDER"));
        response->SetXJHZBZ(field("XJHZBZ"));
        response->SetZZDJXH(field("ZZDJXH"));
        response->SetCREATE_DATE(field("CREATE_DATE"));
        response->SetCPBM(field("CPBM"));
        response->SetDATA(field("DATA"));
        response->SetZIPFILENAME(field("ZIPFILENAME"));
        response->SetRESERVE(field("RESERVE"));
        response->SetSBMM(field("SBMM"));
        response->SetNEWSBMM(field("NEWSBMM"));
        response->SetWYSBH(field("WYSBH"));
        response->SetZYXX(field("ZYXX"));
        response->SetRESUME(field("RESUME"));
        response->SetRESUME_BEGIN(field("RESUME_BEGIN"));

        if (headText(response.get(), &IHttpHead::GetHAS_BODY) == "1") {
            auto funcs = baseFuncsOrThrow();
            std::string stamp, unique;
            funcs->GetFileStamp(stamp);
            funcs->NewUniqueName(unique);
            const std::string base = dataPath();
            const std::string saved = base + "Response_" +
                                      SafePathComponent(headText(response.get(), &IHttpHead::GetACTION_CODE)) + "_" +
                                      SafePathComponent(stamp) + ".dat";
            std::string plain = saved.substr(0, saved.size() - 4) + "_Decrpt.dat";
            const std::string folder = base + SafePathComponent(unique) + "/";
            // The answer as received is read only here; what callers read is its decrypted and
            // unpacked form, which lives as long as the record.
            exchangeFiles_.push_back(saved);
            responseForm_->SaveDataToFile(saved);
            if (headText(response.get(), &IHttpHead::GetIS_CRYPT) == "1") {
                // Registered before decryption starts, so that a half-written file is covered too.
                removeWithRecord(info, plain);
                if (!funcs->DecryptFile(saved, plain, GetGlobalFileKey(), 1)) {
                    LogInfo("系统异常，解密失败！");
                    setError(-1, "系统异常，解密失败！");
                    return -1;
                }
                MakeFilePrivate(plain);
            } else {
                // An unencrypted answer goes on under its saved name, and that file is removed
                // when the exchange ends; only the unpacked files last longer.
                plain = saved;
            }
            if (headText(response.get(), &IHttpHead::GetIS_COMPRESS) == "1") {
                if (!MakePrivateFolder(folder)) throw std::runtime_error("无法创建目录：" + folder);
                // Registered before unpacking, so that a failed or refused archive does not leave
                // its files behind.
                removeWithRecord(info, folder);
                std::string list;
                if (!funcs->UnzipFile(plain, folder, list)) {
                    LogInfo("系统异常，解压缩失败！");
                    setError(-1, "系统异常，解压缩失败！");
                    return -1;
                }
                ComPtr<INetFileItems> files;
                info->GetResponseFiles(files);
                for (auto& line : split(list, "\n", true)) {
                    // The list is split at "\n" only; trimming the right end also removes the "\r"
                    // of a Windows line end.
                    std::string path = trimRight(line);
                    if (path.empty()) continue;
                    // The unpacker refuses such entries already; a second look costs nothing.
                    if (!insideFolder(path, folder)) {
                        LogInfo("系统异常，解压缩失败！");
                        setError(-1, "系统异常，解压缩失败！");
                        return -1;
                    }
                    // Listed under the bare file name, so phraseSBHeadFile finds the head document
                    // even when the archive holds it in a subfolder.
                    auto item = makeCom<TNetFileItem>(fs::path(path).filename().string(), path);
                    if (files) files->Add(static_cast<INetFileItem*>(item.get()));
                }
            }
            // For this action the ZYXX copied from the answer is replaced by the MD5 of the
            // decrypted but still packed body. It is computed here because an unencrypted body is
            // gone once postOnce returns.
            if (headText(request.get(), &IHttpHead::GetACTION_CODE) == "6032")
                response->SetZYXX(fileMd5Hex(plain));
        }
        return 0;
    } catch (const std::exception& e) {
        reportException("TNetManager.PhraseHttpRespose", e.what());
        return -1;
    }
}

// Turns the answer's head document into the exchange's result: 0 when it reports no error or an
// error without a code, the server's number when it gives one, and -1 when the document is missing
// or unreadable or its code is no 32-bit integer.
std::int32_t TNetManager::phraseSBHeadFile(INetInfo* info) {
    TraceScope trace("TNetManager.PhraseSBHeadFile");
    try {
        ComPtr<INetFileItems> files;
        info->GetResponseFiles(files);
        ComPtr<INetFileItem> headItem;
        for (int i = 0; files && i < files->GetCount(); ++i) {
            ComPtr<INetFileItem> item;
            files->GetItem(i, item);
            std::string name;
            if (item) item->GetFileName(name);
            // The name must match exactly, including letter case, and the first match is taken.
            if (name == "SB_HEAD.xml") {
                headItem = item;
                break;
            }
        }
        if (!headItem) {
            ComPtr<IHttpHead> request;
            info->GetRequestHead(request);
            std::int32_t result = -1;
            setError(1, "当前网络不稳定，请检查网络并稍后重试。");
            // This action returns 0 even without a head document, but still sets an error text
            // that sends the user to fetch the feedback; other actions return -1.
            if (headText(request.get(), &IHttpHead::GetACTION_CODE) == "6012") {
                setError(1, "当前网络不稳定，请检查网络后，点击【获取反馈】按钮，获取申报结果。");
                result = 0;
            }
            LogError("[局端反馈文件中没有反馈头文件！]");
            return result;
        }
        std::string path;
        headItem->GetFilePath(path);
        std::string bytes;
        SBHeadAnswer head;
        // A file that is too large or cannot be loaded is reported like one that is not XML.
        const SBHeadRead read = readHeadFile(path, bytes) ? ReadSBHead(bytes, head) : SBHeadRead::NotXml;
        if (read == SBHeadRead::NotXml) {
            setError(1, "局端反馈的头文件不合法，不是合法的XML文件！");
            return -1;
        }
        if (read == SBHeadRead::NoMessage) {
            setError(1, "局端反馈的头文件不合法， 没有错误提示信息！");
            return -1;
        }
        if (!head.hasError) return 0;
        const std::string& code = head.code;
        if (!code.empty()) {
            setError(1, std::string("局端服务器处理结果如下：\r\n[") + head.shownCode + "]" + head.message);
            // The servers' refusal is what the user is told: the supporter finds it in the log.
            if (code != "0")
                LogWarning(std::string("[TNetManager.PhraseSBHeadFile]局端拒绝（") + code + "）：" + head.message);
        }
        // Takes the head document out of the list, so that callers going through the response
        // files meet only the others. This happens only when the document has an error element;
        // the return above leaves it listed.
        files->Remove(headItem.get());
        if (code.empty()) return 0;
        long long value = 0;
        // A code beyond the result's range must not wrap into another code (or into 0, success).
        if (!tryParseInt(code, value) || value < INT32_MIN || value > INT32_MAX)
            throw std::runtime_error("'" + code + "' is not a valid integer value");
        // "8001" becomes 8001, one of the codes on which HttpPost stops after the first request.
        return static_cast<std::int32_t>(value);
    } catch (const std::exception& e) {
        reportException("TNetManager.PhraseSBHeadFile", e.what());
        return -1;
    }
}

// Builds month/sender/action below the log root, each part cleaned so that it stays a single
// folder level; an empty part becomes "_".
void TNetManager::setNetworkLogPath(INetInfo* info) {
    ComPtr<IHttpHead> head;
    info->GetRequestHead(head);
    const std::string folder = NetworkLogRoot() + SafePathComponent(businessMonth(false)) + "/" +
                               SafePathComponent(headText(head.get(), &IHttpHead::GetSENDER)) + "/" +
                               SafePathComponent(headText(head.get(), &IHttpHead::GetACTION_CODE)) + "/";
    auto client = httpClient();
    client->SetLogPath(folder);
    std::string actual;
    // The folder is created where the client says it logs, which need not be the path just set.
    client->GetLogPath(actual);
    if (!actual.empty()) MakePrivateFolder(actual);
}

// Deletes old month folders of the network log. Counting back from December 2023, the first call
// and the four that follow reach July 2023; the loop steps back before each deletion and so covers
// June 2023 to July 2022. The current month and the five before it are kept. Errors are only
// logged.
void TNetManager::ClearNetworkLogs() {
    try {
        auto funcs = baseFuncsOrThrow();
        std::string month;
        funcs->GetPreMonth(businessMonth(true), month);
        // The month is passed as a temporary copy, because the same variable receives the result
        // and would otherwise be overwritten while it is being read.
        for (int i = 0; i < 4; ++i) funcs->GetPreMonth(std::string(month), month);
        const std::string root = NetworkLogRoot();
        for (int i = 0; i < 12; ++i) {
            funcs->GetPreMonth(std::string(month), month);
            // With an empty month the folder would be the log root itself, and all logs would be
            // deleted.
            if (month.empty()) break;
            const std::string folder = root + month;
            if (fs::exists(folder)) funcs->DeleteFolder(folder, 0);
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManager.ClearNetworkLogs]") + e.what());
    }
}

ComPtr<INetManager> CreateXmlNetManager() { return makeCom<TNetManager>(); }

}  // namespace qwt
