/*
 * Sends HTTP requests through libcurl, either on the calling thread or on one worker thread that
 * drives many transfers at once. Each request copies the current settings, turns them and the
 * host's identity values into an exchange, lets that exchange configure a curl handle, and
 * converts the curl result into an outcome whose code and error text become the client's last
 * state. The settings and last state sit under mutex_, the spare handle under easyMutex_, and the
 * asynchronous queues under asyncMutex_. Asynchronous work passes from queued_ to the worker's own
 * map and then to results_, while pending_ decides whether an answer is still wanted.
 */
#include "platform/hostsvc/http/httpclient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>

#include "kernel/intf/installkeys.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/http/multipart.h"
#include "platform/hostsvc/http/objects.h"
#include "platform/win/ini.h"

namespace qwt::http {

namespace {

// Used when a request's settings hold no positive timeout; SetServer stores 0 for that case.
constexpr int kDefaultTimeoutSec = 60;
// Applies to the worker's multi handle; synchronous posts use separate easy handles and don't
// count towards it.
constexpr long kMaxHostConnections = 6;
// An answer is refused past this size once unpacked (libcurl inflates a compressed answer before
// it reaches us): a small compressed answer must not fill memory.
constexpr std::size_t kMaxAnswerBytes = 64u << 20;
// Names the limit in its text, so it must change together with kMaxAnswerBytes.
constexpr const char* kAnswerTooLarge = "服务器应答数据解压后超过64MB，已拒绝接收。";
// The content type of byte posts; in postBytes a caller's own Content-Type entry takes its place.
constexpr const char* kJsonContentType = "application/json;charset=UTF-8";
constexpr const char* kLogFileName = "HttpClient.log";

// The host's global values that travel as request headers of the same name (the JSON and cloud
// channels' identity, then the tax-risk platform's company entries).
constexpr const char* kIdentityHeaders[] = {
    globalvalue::DJXH, globalvalue::NSRSBH, globalvalue::VERSION, globalvalue::REQSOURCE, globalvalue::Token,
    globalvalue::Bsydah, globalvalue::Dlfs, globalvalue::SwjgDm, globalvalue::XzqhDm, globalvalue::Mac,
    "sfpz", "qydjxh", "nsrsbh", "nsrmc", "zgswjg",
};

// libcurl's global setup has to happen once per process, before handles are used. The client's
// constructor runs it, and call_once makes clients created on several threads at once wait for the
// same initialisation.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The URL with a lower-case scheme; a URL without one takes https when SSL was asked for. Only
// http and https are spoken. False for an empty or foreign URL.
bool normalizeUrl(const std::string& in, bool useSSL, std::string& out) {
    std::string url = trim(in);
    if (url.empty()) return false;
    auto sep = url.find("://");
    if (sep == std::string::npos) {
        out = (useSSL ? "https://" : "http://") + url;
        return true;
    }
    std::string scheme = url.substr(0, sep);
    if (sameText(scheme, "https"))
        out = "https" + url.substr(sep);
    else if (sameText(scheme, "http"))
        out = "http" + url.substr(sep);
    else
        return false;
    return out.size() > sep + 3;
}

// The URL as the logs show it: no user information, query or fragment (they may carry secrets).
std::string urlForLog(const std::string& url) {
    std::string u = url.substr(0, url.find_first_of("?#"));
    auto sep = u.find("://");
    std::size_t hostStart = sep == std::string::npos ? 0 : sep + 3;
    auto at = u.find('@', hostStart);
    auto slash = u.find('/', hostStart);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) u.erase(hostStart, at + 1 - hostStart);
    return u;
}

// Local time to the millisecond: the compact form is 17 digits for file names, the other 23
// characters for log lines.
std::string nowStamp(bool compact) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    // The reentrant form writes into the caller's tm, which matters because the worker and calling
    // threads may log at the same moment.
    localtime_r(&t, &tm);
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    char buf[64];
    if (compact)
        std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

// Shared by all clients in the process, since several of them may append to the same log file. As
// a function-local static it is created on first use.
std::mutex& logFileMutex() {
    static std::mutex m;
    return m;
}

// An empty folder stays empty; adding a slash would turn it into the root directory.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// The installation's key of its own files when the portal has one; the copies of the exchange
// stay on this machine, kept enciphered with it, never in the clear.
std::string ownFileKeyIfAny() {
    // A missing service, a refused key or an exception all end as an empty key, which writeLog
    // reads as "keep no copies". Diagnosis thus can't stop the request being built.
    try {
        auto f = GetServiceFactory();
        if (!f) return {};
        ComPtr<IInterface> inst;
        f->GetNamedService(IPlatformManager::IID, "Default", inst);
        auto keys = inst.as<IInstallationKeys>();
        std::string key;
        if (!keys || !keys->GetInstallationKey(keypurpose::kLocalFiles, 32, key)) return {};
        return key;
    } catch (...) {
        return {};
    }
}

// Sorts libcurl's codes into the client's own. Whatever isn't listed, such as a host name that
// doesn't resolve or a refused connection, counts as a connect failure. An oversized answer also
// arrives here as a write error in libcurl's terms, but complete checks tooLarge before calling
// this.
int mapCurlCode(CURLcode rc) {
    switch (rc) {
    case CURLE_OK:
        return HTTP_OK;
    case CURLE_OPERATION_TIMEDOUT:
        return HTTP_ERR_TIMEOUT;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HTTP_ERR_NO_SERVER;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return HTTP_ERR_TLS;
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_OUT_OF_MEMORY:
        return HTTP_ERR_IO;
    case CURLE_ABORTED_BY_CALLBACK:
        return HTTP_ERR_CANCELLED;
    default:
        return HTTP_ERR_CONNECT;
    }
}

// Some codes have a fixed text and drop the detail. For HTTP_ERR_IO a given detail replaces the
// general text altogether, which is how the size limit and the form errors supply their own
// messages.
std::string errorText(int code, const std::string& detail) {
    switch (code) {
    case HTTP_ERR_NOT_PREPARED:
        return "网络通信组件初始化失败。";
    case HTTP_ERR_NO_SERVER:
        return "未设置服务器地址或地址无效。";
    case HTTP_ERR_CONNECT:
        return "无法连接服务器：" + detail;
    case HTTP_ERR_TIMEOUT:
        return "连接服务器超时。";
    case HTTP_ERR_TLS:
        return "安全连接失败：" + detail;
    case HTTP_ERR_STATUS:
        return "服务器返回错误状态：" + detail;
    case HTTP_ERR_IO:
        return detail.empty() ? std::string("读写网络数据失败。") : detail;
    case HTTP_ERR_CANCELLED:
        return "请求已取消。";
    default:
        return detail;
    }
}

// Builds a fresh outcome, so status, body and content type set earlier are lost; complete puts the
// status back afterwards.
Outcome failure(int code, const std::string& detail = {}) {
    Outcome o;
    o.code = code;
    o.error = errorText(code, detail);
    return o;
}

// Declared ahead because Exchange::setup needs its address, while its body needs the full Exchange
// type.
size_t onBody(char* data, size_t size, size_t count, void* user);

}  // namespace

// ---- one exchange --------------------------------------------------------------------------------

struct Exchange {
    // The number AsynPost returns; the worker finds cancelled transfers by it. Synchronous
    // requests leave it 0.
    int id = 0;
    int tag = 0;
    bool head = false;  // a connection test
    std::string url;
    // libcurl reads the request from this string without copying it, so it must not change or move
    // until the transfer has ended.
    std::string body;
    std::string contentType;
    std::vector<std::string> headerLines;
    // A copy of its own, so a setter called during the transfer doesn't affect it.
    Settings cfg;
    std::string fileKey;  // for the copies; empty = no copies

    CURL* easy = nullptr;         // borrowed or owned, see ownsEasy
    bool ownsEasy = false;
    curl_slist* headers = nullptr;  // owned
    std::string answer;
    // Set by onBody when it stops the transfer, so that complete can tell the size limit from
    // other write errors.
    bool tooLarge = false;
    // Registered with libcurl by address, like the exchange itself, so an Exchange must stay at
    // one place in memory while its handle is in use.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::chrono::steady_clock::time_point started;

    ~Exchange() {
        // The handle points at the header list and the error buffer until it is gone.
        if (easy && ownsEasy) curl_easy_cleanup(easy);
        // Freed after an owned handle. For a borrowed one, runSync has already reset the handle,
        // so it no longer refers to this list.
        if (headers) curl_slist_free_all(headers);
    }

    // Sets every option of the transfer on easy (fresh or reset).
    void setup(CURL* handle) {
        easy = handle;
        answer.clear();
        errorBuffer[0] = 0;
        // Frees the list of an earlier setup before building a new one from headerLines.
        if (headers) curl_slist_free_all(headers);
        headers = nullptr;
        for (const auto& line : headerLines) headers = curl_slist_append(headers, line.c_str());

        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are not followed, so the body and identity headers aren't sent on to another
        // address. A 3xx answer to a post therefore ends as HTTP_ERR_STATUS.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, which a process with several threads
        // can't tolerate.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "QWT-HttpClient/1.0");
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        // Gives onBody its Exchange. This is why the worker may move the owning unique_ptr but not
        // the object.
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        if (head) {
            // Turns the transfer into a HEAD request: the status line and headers come back, but
            // no body.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
            // The explicit length lets bodies contain zero bytes, as multipart forms with files
            // may; without it libcurl would measure the data with strlen.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        }

        // Verification stays on whatever the caller asked; never below TLS 1.2.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // With 2 the certificate must also carry the name of the host being contacted, not merely
        // come from a trusted issuer.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!cfg.trustedCertFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, cfg.trustedCertFile.c_str());

        const long timeout = cfg.timeoutSec > 0 ? cfg.timeoutSec : kDefaultTimeoutSec;
        // A stalled transfer times out; a large one that keeps moving may take longer.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
        // Together with the next option this ends a transfer that averages below 1 byte per second
        // for the whole timeout.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
        // The hard limit on the whole transfer is ten times the timeout but at least 600 seconds:
        // a timeout of 30 gives 600, one of 90 gives 900.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, std::max(timeout * 10, 600L));

        if (!trim(cfg.proxyHost).empty()) {
            // The trimmed string is a temporary, which is fine because libcurl copies string
            // options; the body and the header list are the exceptions.
            curl_easy_setopt(easy, CURLOPT_PROXY, trim(cfg.proxyHost).c_str());
            // Kind 1 is SOCKS5 with the host name resolved by the proxy; other values mean an HTTP
            // proxy.
            curl_easy_setopt(easy, CURLOPT_PROXYTYPE,
                             cfg.proxyKind == 1 ? static_cast<long>(CURLPROXY_SOCKS5_HOSTNAME)
                                                : static_cast<long>(CURLPROXY_HTTP));
            if (cfg.proxyPort > 0) curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(cfg.proxyPort));
            if (!cfg.proxyUser.empty()) {
                curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, cfg.proxyUser.c_str());
                curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, cfg.proxyPassword.c_str());
            }
            // Set after the general connect timeout, so a positive proxy timeout overrides it; 0
            // leaves the request's own.
            if (cfg.proxyTimeoutSec > 0)
                curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(cfg.proxyTimeoutSec));
        } else {
            // The program's own proxy setting decides, not the environment's.
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
        }
        // Timing starts here, so for asynchronous posts the logged milliseconds include any wait
        // for a free connection to the host.
        started = std::chrono::steady_clock::now();
    }

    // Turns the finished transfer into an outcome and logs it. It must run while the handle still
    // carries this transfer, before any reset or cleanup. An error status keeps the body and
    // content type, so PostForm can still hand the server's error answer to its caller.
    Outcome complete(CURLcode rc) {
        Outcome o;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        o.status = status;
        if (rc != CURLE_OK) {
            if (tooLarge) {
                o = failure(HTTP_ERR_IO, kAnswerTooLarge);
            } else {
                int code = mapCurlCode(rc);
                // The error buffer usually says more than the general text, but libcurl may leave
                // it empty.
                std::string detail = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
                o = failure(code, detail);
            }
            // failure() returned a new outcome, so the status read above has to be restored; it is
            // 0 when no response arrived.
            o.status = status;
        } else {
            char* type = nullptr;
            curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
            // The string belongs to the handle, so it is copied here before the handle is reset or
            // freed.
            if (type) o.contentType = type;
            o.body = std::move(answer);
            // A connection test only asks whether the server answers at all.
            if (!head && (status < 200 || status > 299)) {
                o.code = HTTP_ERR_STATUS;
                o.error = errorText(HTTP_ERR_STATUS, "HTTP " + std::to_string(status));
            }
        }
        // Comes after the outcome is final, because the log line takes its code, error text and
        // received size from it.
        writeLog(o);
        return o;
    }

    // A failure goes to the program's log even when no log folder is set. The HttpClient.log line
    // and the copies need a folder, and the copies also need deleteNetFile off, a key, and a
    // request that isn't a connection test.
    void writeLog(const Outcome& o) {
        if (o.code != HTTP_OK)
            LogErrorFmt("[THttpClient] %s %s 失败(%d)：%s", head ? "HEAD" : "POST", urlForLog(url), o.code, o.error);
        if (cfg.logPath.empty()) return;
        try {
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            std::string line = Format("%s %s %s status=%d sent=%d received=%d ms=%d result=%d", nowStamp(false),
                                      head ? "HEAD" : "POST", urlForLog(url), static_cast<int>(o.status),
                                      static_cast<long long>(body.size()), static_cast<long long>(o.body.size()),
                                      static_cast<long long>(elapsed.count()), o.code);
            if (!o.error.empty()) line += " " + o.error;
            line += "\n";
            const std::string folder = withSlash(cfg.logPath);
            // Held for the append and for both copies, so writers on other threads wait until this
            // exchange is fully recorded.
            std::lock_guard<std::mutex> logGuard(logFileMutex());
            MakePrivateFolder(folder);
            AppendPrivateFile(folder + kLogFileName, line);
            if (!cfg.deleteNetFile && !fileKey.empty() && !head) {
                // Copies for diagnosis, enciphered with the installation's key: bodies carry
                // personal data.
                static std::atomic<unsigned> sequence{0};
                // Two exchanges may end in the same millisecond; the running number keeps their
                // file names apart. Both copies use one stem, so a request can be matched with its
                // response.
                const std::string stem = folder + nowStamp(true) + "_" + std::to_string(++sequence);
                EncryptBytesToFile(body, stem + "_request.dat", fileKey);
                EncryptBytesToFile(o.body, stem + "_response.dat", fileKey);
            }
        } catch (...) {
            // The log is a help, never a reason for a post to fail.
        }
    }
};

namespace {
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* ex = static_cast<Exchange*>(user);
    // libcurl hands over size * count bytes and treats any other return value as a failed write.
    const size_t n = size * count;
    // Checked before appending, so the stored answer can't pass the cap: exactly 64 MB is
    // accepted, one byte more is not. The length isn't known beforehand, because the data arrives
    // already unpacked.
    if (ex->answer.size() + n > kMaxAnswerBytes) {
        ex->tooLarge = true;
        return 0;  // aborts the transfer with a write error
    }
    ex->answer.append(data, n);
    return n;
}
}  // namespace

// ---- the client ------------------------------------------------------------------------------------

THttpClient::THttpClient(std::string programFolder) : programFolder_(std::move(programFolder)) { globalInit(); }

// The order matters: stopping_ is set under the lock, the wakeup ends the worker's poll at once
// instead of after up to a second, and the join waits until the worker has removed its transfers.
// After that nothing uses multi_ and it can be cleaned up.
THttpClient::~THttpClient() {
    {
        std::lock_guard<std::mutex> asyncGuard(asyncMutex_);
        stopping_ = true;
        if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
    if (worker_.joinable()) worker_.join();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    if (idleEasy_) curl_easy_cleanup(static_cast<CURL*>(idleEasy_));
}

void THttpClient::SetUseSSL(bool value) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    settings_.useSSL = value;
}

void THttpClient::SetSSLMethod(TSSLMethod method) {
    // Kept for the record only: every method is raised to TLS 1.2 at least.
    std::lock_guard<std::mutex> stateGuard(mutex_);
    sslMethod_ = method;
}

// Keeps the address and the timeout; the unnamed arguments are ignored. The address serves Connect
// and PostForm, while the byte posts bring their own URL.
void THttpClient::SetServer(int, const std::string& url, int, int timeout, int, int) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    settings_.baseUrl = trim(url);
    settings_.timeoutSec = timeout > 0 ? timeout : 0;
}

void THttpClient::GetBaseURL(std::string& out) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    out = settings_.baseUrl;
}

void THttpClient::SetProxy(int kind, const std::string& host, int port, int timeout, const std::string& user,
                           const std::string& password) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    settings_.proxyKind = kind;
    settings_.proxyHost = host;
    settings_.proxyPort = port;
    // 0 means no proxy timeout of its own; setup then keeps the general connect timeout.
    settings_.proxyTimeoutSec = timeout > 0 ? timeout : 0;
    settings_.proxyUser = user;
    settings_.proxyPassword = password;
}

// Reads the certificate setting before taking mutex_, so file access doesn't hold up other
// callers. Returns false when libcurl has no TLS support, and records that as the last state;
// success leaves the last state alone.
bool THttpClient::Prepare(bool) {
    std::string certFile;
    if (!programFolder_.empty()) {
        const std::string ini = withSlash(programFolder_) + "Common/Platform.ini";
        certFile = trim(win::ReadIniString(ini, "Security", "TrustedCertFile", ""));
        // A relative path counts from the program folder: "certs/ca.pem" under "/opt/app" becomes
        // "/opt/app/certs/ca.pem".
        if (!certFile.empty() && certFile.front() != '/') certFile = withSlash(programFolder_) + certFile;
    }
    curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    const bool tls = info && (info->features & CURL_VERSION_SSL);
    std::lock_guard<std::mutex> stateGuard(mutex_);
    settings_.trustedCertFile = certFile;
    prepared_ = tls;
    if (!tls) {
        connectState_ = HTTP_ERR_NOT_PREPARED;
        lastError_ = errorText(HTTP_ERR_NOT_PREPARED, {});
    }
    return prepared_;
}

void THttpClient::SetDeleteNetFile(bool value) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    settings_.deleteNetFile = value;
}

void THttpClient::SetClientInfo(const std::string& info) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    settings_.clientInfo = info;
}

void THttpClient::SetLogPath(const std::string& folder) {
    if (!folder.empty()) MakePrivateFolder(folder);
    std::lock_guard<std::mutex> stateGuard(mutex_);
    settings_.logPath = folder;
}

void THttpClient::GetLogPath(std::string& out) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    out = settings_.logPath;
}

int THttpClient::GetConnectState() {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    return connectState_;
}

void THttpClient::GetLastErrorText(std::string& out) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    out = lastError_;
}

// Returns a copy of the settings for one request. The lock is released before Prepare, which takes
// the same non-recursive mutex itself; holding it across that call would deadlock.
Settings THttpClient::snapshot() {
    bool prepared;
    {
        std::lock_guard<std::mutex> stateGuard(mutex_);
        prepared = prepared_;
    }
    // The channels that never call Prepare (tax-risk, cloud) still post: preparing is idempotent.
    if (!prepared) Prepare(false);
    std::lock_guard<std::mutex> stateGuard(mutex_);
    return settings_;
}

// Synchronous and asynchronous requests share this one state, so GetConnectState and
// GetLastErrorText describe whichever reported last. Success also replaces the previous error
// text.
void THttpClient::setState(const Outcome& o) {
    std::lock_guard<std::mutex> stateGuard(mutex_);
    connectState_ = o.code;
    lastError_ = o.error;
}

// Builds everything except the body and its Content-Type, which the callers add. It runs on the
// caller's thread for asynchronous posts too, so they carry the identity of the moment they were
// queued.
std::unique_ptr<Exchange> THttpClient::newExchange(const Settings& cfg, const std::string& url, bool head) {
    auto ex = std::make_unique<Exchange>();
    ex->url = url;
    ex->head = head;
    ex->cfg = cfg;
    // The key is fetched just for exchanges whose copies may be kept; otherwise fileKey stays
    // empty.
    if (!cfg.deleteNetFile && !cfg.logPath.empty()) ex->fileKey = ownFileKeyIfAny();

    // The identity of this moment: the managers write it into the global values just before posting.
    if (auto f = GetServiceFactory()) {
        ComPtr<INamedStringList> values;
        f->GetGlobalValues(values);
        if (values) {
            for (const char* name : kIdentityHeaders) {
                if (values->IndexOf(name) < 0) continue;
                std::string v;
                values->GetValueByName(name, 0, v);
                // A value that is empty sends no header at all.
                if (!v.empty()) ex->headerLines.push_back(std::string(name) + ": " + EncodeHeaderValue(v));
            }
        }
    }
    if (!cfg.clientInfo.empty()) {
        // Line breaks would end the header early. "\r\n" is replaced first, so "a\r\nb" gives "a;
        // b" and not "a; ; b".
        std::string info = replaceAll(cfg.clientInfo, "\r\n", "; ");
        info = replaceAll(replaceAll(info, "\r", "; "), "\n", "; ");
        ex->headerLines.push_back("X-Client-Info: " + EncodeHeaderValue(info));
    }
    // Posts go at once; no round trip for a "100 Continue".
    ex->headerLines.push_back("Expect:");
    return ex;
}

// Runs one exchange on the calling thread, reusing the spare handle for its open connections. A
// concurrent caller finds idleEasy_ empty and creates a handle of its own, so the lock isn't held
// during the transfer.
Outcome THttpClient::runSync(Exchange& ex) {
    CURL* easy = nullptr;
    {
        std::lock_guard<std::mutex> easyGuard(easyMutex_);
        easy = static_cast<CURL*>(std::exchange(idleEasy_, nullptr));
    }
    if (easy)
        curl_easy_reset(easy);
    else
        easy = curl_easy_init();
    if (!easy) return failure(HTTP_ERR_NOT_PREPARED);
    ex.setup(easy);
    CURLcode rc = curl_easy_perform(easy);
    Outcome o = ex.complete(rc);
    ex.easy = nullptr;
    // The kept handle must not point into this exchange (header list, error buffer, body) once it
    // is gone: a reset drops those options and keeps the open connections.
    curl_easy_reset(easy);
    {
        std::lock_guard<std::mutex> easyGuard(easyMutex_);
        // One handle is kept. If another call has put its own back first, this one is cleaned up
        // below.
        if (!idleEasy_) {
            idleEasy_ = easy;
            easy = nullptr;
        }
    }
    if (easy) curl_easy_cleanup(easy);
    return o;
}

// Sends a HEAD request to the base URL. The result is reported through the last state, as there is
// no return value.
void THttpClient::Connect() {
    Settings cfg = snapshot();
    std::string url;
    Outcome o;
    if (!normalizeUrl(cfg.baseUrl, cfg.useSSL, url)) {
        o = failure(HTTP_ERR_NO_SERVER);
    } else {
        auto ex = newExchange(cfg, url, true);
        o = runSync(*ex);
        // Any answer of the server means it is reachable.
        if (o.code == HTTP_OK || o.code == HTTP_ERR_STATUS) o = Outcome{};
    }
    setState(o);
}

void THttpClient::NewRequestForm(ComPtr<IMultiPartFormDataEncoder>& out) {
    out = ComPtr<IMultiPartFormDataEncoder>(makeCom<TMultiPartFormDataEncoder>().get());
}

void THttpClient::NewResponse(ComPtr<IQXHttpResponse>& out) {
    out = ComPtr<IQXHttpResponse>(makeCom<TQXHttpResponse>().get());
}

void THttpClient::NewCustomerReqHeader(ComPtr<ICustomerReqHeader>& out) {
    out = ComPtr<ICustomerReqHeader>(makeCom<TCustomerReqHeader>().get());
}

// Returns true just for a 2xx answer that the response object accepted. An error status still
// fills the response, so the caller can read what the server said, but the call returns false.
bool THttpClient::PostForm(IMultiPartFormDataEncoder* form, IQXHttpResponse* response, int) {
    auto parts = queryAs<IFormParts>(form);
    auto sink = queryAs<IResponseSink>(response);
    if (!parts || !sink) {
        // Only the objects this client hands out can be posted and filled.
        setState(failure(HTTP_ERR_IO, "请求表单或应答对象无效。"));
        return false;
    }
    Settings cfg = snapshot();
    std::string url;
    if (!normalizeUrl(cfg.baseUrl, cfg.useSSL, url)) {
        setState(failure(HTTP_ERR_NO_SERVER));
        return false;
    }
    auto ex = newExchange(cfg, url, false);
    std::string failedFile;
    // On failure failedFile names the file that couldn't be read, and nothing has been sent yet.
    if (!EncodeForm(parts->Parts(), ex->body, ex->contentType, &failedFile)) {
        Outcome o = failure(HTTP_ERR_IO, "读取请求文件失败：" + failedFile);
        LogErrorFmt("[THttpClient.PostForm] %s", o.error);
        setState(o);
        return false;
    }
    // Added after encoding, because EncodeForm is what fills in the content type.
    ex->headerLines.push_back("Content-Type: " + ex->contentType);
    Outcome o = runSync(*ex);
    if (o.code == HTTP_OK || o.code == HTTP_ERR_STATUS) {
        // A damaged multipart answer is no answer: nothing half-read reaches the caller.
        if (!sink->Assign(static_cast<int>(o.status), o.contentType, std::move(o.body)) && o.code == HTTP_OK) {
            o = failure(HTTP_ERR_IO, "服务器应答数据格式错误。");
            o.status = 0;
        }
    } else {
        // Without a usable answer the response object is given an empty one.
        sink->Assign(static_cast<int>(o.status), {}, {});
    }
    setState(o);
    return o.code == HTTP_OK;
}

// Shared by Post and PostData. response is cleared first and filled only on success; the body of
// an error status is dropped, unlike in PostForm.
bool THttpClient::postBytes(const std::string& url, ICustomerReqHeader* header, const std::string& request,
                            std::string& response) {
    response.clear();
    Settings cfg = snapshot();
    std::string full;
    if (!normalizeUrl(url, cfg.useSSL, full)) {
        setState(failure(HTTP_ERR_NO_SERVER));
        return false;
    }
    auto ex = newExchange(cfg, full, false);
    ex->body = request;
    std::string contentType = kJsonContentType;
    // Only this library's header objects list their entries; a foreign one adds nothing.
    if (auto custom = queryAs<IHeaderEntries>(header)) {
        for (const auto& [name, value] : custom->Entries()) {
            if (!IsValidHeaderName(name)) {
                LogErrorFmt("[THttpClient.Post] 忽略无效的请求头名称：%s", name);
                continue;
            }
            // The client alone frames and addresses the request: a caller's length, transfer
            // coding or host would make the body it sends disagree with what the server reads.
            if (sameText(name, "Content-Length") || sameText(name, "Transfer-Encoding") || sameText(name, "Host")) {
                LogErrorFmt("[THttpClient.Post] 忽略由通信组件自行设置的请求头：%s", name);
                continue;
            }
            if (sameText(name, "Content-Type")) {
                // Held back and added once after the loop, so the request doesn't carry two
                // content types; the last entry wins.
                contentType = EncodeHeaderValue(value);
                continue;
            }
            // A custom header replaces the identity header of the same name.
            auto& lines = ex->headerLines;
            // Compares the name and the colon right behind it: a custom "sfpz" removes "sfpz: 1"
            // but leaves "sfpz2: 1". Earlier custom entries are removed too, so the last of
            // several equal names is sent.
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&headerName = name](const std::string& l) {
                                           return l.size() > headerName.size() && l[headerName.size()] == ':' &&
                                                  sameText(std::string_view(l).substr(0, headerName.size()), headerName);
                                       }),
                        lines.end());
            lines.push_back(name + ": " + EncodeHeaderValue(value));
        }
    }
    ex->headerLines.push_back("Content-Type: " + contentType);
    Outcome o = runSync(*ex);
    if (o.code == HTTP_OK) response = std::move(o.body);
    setState(o);
    return o.code == HTTP_OK;
}

bool THttpClient::Post(const std::string& url, ICustomerReqHeader* header, const std::string& request,
                       std::string& response, int) {
    return postBytes(url, header, request, response);
}

bool THttpClient::PostData(const std::string& url, const std::string& request, std::string& response) {
    return postBytes(url, nullptr, request, response);
}

// ---- asynchronous posts ------------------------------------------------------------------------------

void THttpClient::startWorker() {
    // Called under asyncMutex_.
    if (worker_.joinable()) return;
    // When this fails multi_ stays null and no thread starts; AsynPost reports it, and the next
    // post tries again.
    multi_ = curl_multi_init();
    if (!multi_) return;
    // Many posts at once share a few connections to a server rather than opening one each.
    curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    // Started after multi_ is set, since the loop reads the pointer without taking the lock.
    worker_ = std::thread([this] { workerLoop(); });
}

int THttpClient::NewAsynTag() {
    std::lock_guard<std::mutex> asyncGuard(asyncMutex_);
    const int tag = nextTag_;
    // Wraps to 1 and skips 0, because FetchAsynResult and CancelAsyn take tag 0 as "any".
    nextTag_ = nextTag_ == INT_MAX ? 1 : nextTag_ + 1;
    return tag;
}

// Returns the request's id, or 0 when it wasn't queued. Settings and headers are gathered before
// asyncMutex_ is taken, so the worker isn't blocked meanwhile.
int THttpClient::AsynPost(int tag, const std::string& url, const std::string& request) {
    Settings cfg = snapshot();
    std::string full;
    if (!normalizeUrl(url, cfg.useSSL, full)) {
        setState(failure(HTTP_ERR_NO_SERVER));
        return 0;
    }
    auto ex = newExchange(cfg, full, false);
    ex->body = request;
    ex->headerLines.push_back(std::string("Content-Type: ") + kJsonContentType);
    ex->tag = tag;
    std::lock_guard<std::mutex> asyncGuard(asyncMutex_);
    if (stopping_) return 0;
    startWorker();
    if (!multi_) {
        // mutex_ is taken inside asyncMutex_ here; taking them in the opposite order elsewhere
        // could deadlock.
        std::lock_guard<std::mutex> stateGuard(mutex_);
        connectState_ = HTTP_ERR_NOT_PREPARED;
        lastError_ = errorText(HTTP_ERR_NOT_PREPARED, {});
        return 0;
    }
    int id = nextId_;
    nextId_ = nextId_ == INT_MAX ? 1 : nextId_ + 1;
    ex->id = id;
    // Entered under the same lock as the queue entry, because the worker discards an answer whose
    // id isn't in pending_.
    pending_[id] = tag;
    queued_.push_back(std::move(ex));
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return id;
}

// True means a result was taken, not that the post succeeded: a failed one leaves response empty
// and its error in the last state. A waitMs of 0 or less just looks. When it returns false,
// requestId is left unchanged.
bool THttpClient::FetchAsynResult(int tag, std::string& response, int waitMs, int& requestId, int) {
    response.clear();
    auto matches = [tag](const AsyncResult& r) { return tag == 0 || r.tag == tag; };
    std::unique_lock<std::mutex> asyncLock(asyncMutex_);
    auto ready = [&] { return std::any_of(results_.begin(), results_.end(), matches); };
    if (!ready()) {
        if (waitMs <= 0) return false;
        if (!resultReady_.wait_for(asyncLock, std::chrono::milliseconds(waitMs), ready)) return false;
    }
    // Results are stored in order of completion, so with several matches the one that finished
    // first is taken.
    auto it = std::find_if(results_.begin(), results_.end(), matches);
    AsyncResult r = std::move(*it);
    results_.erase(it);
    pending_.erase(r.id);
    // Released before setState, so mutex_ isn't taken while asyncMutex_ is held.
    asyncLock.unlock();
    requestId = r.id;
    if (r.outcome.code == HTTP_OK) response = std::move(r.outcome.body);
    setState(r.outcome);
    return true;
}

// Covers a request at each stage: still queued, running, or finished but not fetched. Removing the
// pending_ entry makes the worker discard an answer that arrives before it has handled the
// cancellation.
void THttpClient::CancelAsyn(int tag) {
    std::lock_guard<std::mutex> asyncGuard(asyncMutex_);
    auto mine = [tag](int t) { return tag == 0 || t == tag; };
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (mine(it->second)) {
            // The id is noted without knowing whether the transfer runs; the worker ignores ids it
            // doesn't find.
            cancelled_.push_back(it->first);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    queued_.erase(std::remove_if(queued_.begin(), queued_.end(), [&](const auto& ex) { return mine(ex->tag); }),
                  queued_.end());
    results_.erase(std::remove_if(results_.begin(), results_.end(), [&](const auto& r) { return mine(r.tag); }),
                   results_.end());
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

int THttpClient::GetAsynCount() {
    std::lock_guard<std::mutex> asyncGuard(asyncMutex_);
    // Counts finished requests too, until they are fetched or cancelled.
    return static_cast<int>(pending_.size());
}

// The single thread that works the multi handle; other threads merely wake it. Each pass takes
// over the queued and cancelled requests, moves the transfers on, stores finished answers and then
// sleeps.
void THttpClient::workerLoop() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Exchange>> running;
    auto drop = [&](CURL* easy) {
        // The handle must leave the multi handle before erasing the exchange frees it.
        curl_multi_remove_handle(multi, easy);
        running.erase(easy);  // the exchange owns and frees its handle
    };
    for (;;) {
        std::deque<std::unique_ptr<Exchange>> adds;
        std::vector<int> cancels;
        {
            std::lock_guard<std::mutex> asyncGuard(asyncMutex_);
            if (stopping_) break;
            // Swapping takes the lists over in one step, so the curl calls below run without the
            // lock and callers aren't held up.
            adds.swap(queued_);
            cancels.swap(cancelled_);
        }
        for (int id : cancels) {
            for (auto it = running.begin(); it != running.end(); ++it)
                if (it->second->id == id) {
                    // Erasing invalidates the iterator, so the loop must stop here; ids are looked
                    // up one at a time.
                    drop(it->first);
                    break;
                }
        }
        for (auto& ex : adds) {
            CURL* easy = curl_easy_init();
            if (!easy) {
                std::lock_guard<std::mutex> asyncGuard(asyncMutex_);
                // A request that couldn't start still produces a result, so whoever waits for its
                // tag isn't left until the timeout.
                if (pending_.count(ex->id))
                    results_.push_back(AsyncResult{ex->id, ex->tag, failure(HTTP_ERR_NOT_PREPARED)});
                resultReady_.notify_all();
                continue;
            }
            ex->ownsEasy = true;
            ex->setup(easy);
            curl_multi_add_handle(multi, easy);
            // Moves the pointer, not the Exchange, so the addresses given to libcurl in setup stay
            // valid.
            running.emplace(easy, std::move(ex));
        }
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            // Copied out now, because the message is no longer valid once the handle has been
            // removed.
            CURLcode rc = msg->data.result;
            auto it = running.find(easy);
            if (it == running.end()) continue;
            // Runs without asyncMutex_, as it may write the log and the copies to disk.
            Outcome o = it->second->complete(rc);
            int id = it->second->id;
            int tag = it->second->tag;
            drop(easy);
            std::lock_guard<std::mutex> asyncGuard(asyncMutex_);
            // A request cancelled meanwhile is forgotten: its answer goes nowhere.
            if (pending_.count(id)) results_.push_back(AsyncResult{id, tag, std::move(o)});
            // Wakes all waiters, since each may wait for a different tag and checks for its own.
            resultReady_.notify_all();
        }
        // Sleeps until there is network activity, a wakeup, or one second has passed. A wakeup
        // sent before the poll begins isn't lost: the poll then returns at once.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    while (!running.empty()) drop(running.begin()->first);
}

ComPtr<IHttpClient> NewHttpClient(const std::string& programFolder) {
    return ComPtr<IHttpClient>(makeCom<THttpClient>(programFolder).get());
}

}  // namespace qwt::http
