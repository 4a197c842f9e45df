#include "shell/download/httpclient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/win/winshim.h"
#include "platform/win/ini.h"
#include "shell/download/proxylookup.h"

namespace qwt::shell::download {

namespace httpclient_detail {

namespace fs = std::filesystem;

constexpr const char* kTooLargeText = "超过下载文件大小限制！";
constexpr const char* kContentType = "Content-type:application/octet-stream";

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string SystemMessage(int err = errno) { return std::strerror(err); }

// The temporary folder, read once: TEMP, else TMPDIR, else /tmp; with a trailing "/".
const std::string& TempFolder() {
    static const std::string folder = [] {
        std::string f;
        if (const char* v = std::getenv("TEMP"); v && *v) f = v;
        else if (const char* t = std::getenv("TMPDIR"); t && *t) f = t;
        else f = "/tmp";
        if (f.back() != '/') f += '/';
        return f;
    }();
    return folder;
}

std::string LibraryFileName() {
    static const char anchor = 0;
    std::string path = win::GetModuleFileName(&anchor);
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "yyyy-mm-dd hh:nn:ss" of a server date, in UTC.
std::string ServerDateText(std::int64_t seconds) {
    if (seconds <= 0) return {};
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

bool FileStat(const std::string& file, struct stat& st) { return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

std::int64_t FileSize(const std::string& file) {
    struct stat st {};
    return FileStat(file, st) ? static_cast<std::int64_t>(st.st_size) : -1;
}

// T is current when it holds exactly size bytes and was last written at the server's date.
bool FileCurrent(const std::string& file, std::int64_t size, std::int64_t date) {
    struct stat st {};
    return FileStat(file, st) && st.st_size == size && static_cast<std::int64_t>(st.st_mtime) == date;
}

void RemoveFile(const std::string& file) { ::unlink(file.c_str()); }

struct CurlEasy {
    CURL* h = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CurlEasy() {
        GlobalInit();
        h = curl_easy_init();
    }
    ~CurlEasy() {
        if (headers) curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;
    // Replaces the header list; false when a header was refused.
    bool setHeaders(const std::vector<std::string>& lines) {
        if (headers) curl_slist_free_all(headers);
        headers = nullptr;
        for (const std::string& line : lines) {
            curl_slist* next = curl_slist_append(headers, line.c_str());
            if (!next) return false;
            headers = next;
        }
        return curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    }
    std::string failureText(CURLcode rc) const {
        return errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(rc));
    }
};

// What the response of one transfer said.
struct ResponseHead {
    std::string raw;         // header lines of the last response, CR LF separated
    std::string statusText;  // reason phrase of the last status line
};

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
    auto* head = static_cast<ResponseHead*>(user);
    std::string line(data, size * count);
    if (startsText(line, "HTTP/")) {  // a new response (after a redirect or 100): start over
        head->raw.clear();
        std::string status = trim(line);
        auto first = status.find(' ');
        auto second = first == std::string::npos ? std::string::npos : status.find(' ', first + 1);
        head->statusText = second == std::string::npos ? std::string() : status.substr(second + 1);
    }
    head->raw += line;
    return size * count;
}

struct BodySink {
    std::string* out = nullptr;
    std::int64_t cap = 0;
    bool tooLarge = false;
};

size_t BodyCallback(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    size_t n = size * count;
    if (static_cast<std::int64_t>(sink->out->size() + n) > sink->cap) {
        sink->tooLarge = true;
        return 0;
    }
    sink->out->append(data, n);
    return n;
}

// Settings of a client (the connection is not one of them).
struct Settings {
    std::string agentName = LibraryFileName();
    std::uint8_t accessType = kAccessSystem;
    std::int32_t timeOut = kDefaultTimeOut;
    std::string proxyServer;
    std::string proxyUser;
    std::string proxyPassword;
    std::int64_t maxDownloadSize = kDefaultMaxDownloadSize;
    std::int32_t shortRetryDone = 0;
    std::int32_t bufferSize = kDefaultBufferSize;
    std::int32_t retryCount = 1;
    bool resumeCheck = false;
    BeforeRequestHandler onBeforeRequest;
};

// "HTTP=host:port", "SOCKS=host:port" or a plain "host:port" as a proxy address for libcurl.
std::string CurlProxyOf(const std::string& proxyServer) {
    std::string value = trim(proxyServer);
    if (startsText(value, "SOCKS=")) return "socks5h://" + value.substr(6);
    if (startsText(value, "HTTP=")) return "http://" + value.substr(5);
    if (startsText(value, "HTTPS=")) return "http://" + value.substr(6);
    return value.find("://") == std::string::npos ? "http://" + value : value;
}

// Measures speed and remaining time in windows of about a second.
struct ProgressMeter {
    std::int64_t windowStart = -1;
    std::int64_t windowBytes = 0;
    bool pieceRead(std::int64_t bytes, std::int64_t present, std::int64_t total, THttpDownloadInfo& info) {
        std::int64_t now = NowMs();
        if (windowStart < 0) windowStart = now;
        windowBytes += bytes;
        std::int64_t elapsed = now - windowStart;
        bool due = elapsed >= 501;
        if (elapsed >= 1000) {
            info.speed = std::llround(static_cast<double>(windowBytes) * 1000.0 / static_cast<double>(elapsed));
            if (total <= 0 || present > total || windowBytes == 0)
                info.remaining = -1;
            else
                info.remaining = std::llround(static_cast<double>(total - present) / static_cast<double>(windowBytes) *
                                              static_cast<double>(elapsed));
            info.speedText = FormatSizeText(info.speed) + "/s";
            info.remainingText = FormatTimeText(info.remaining);
            windowStart = -1;
            windowBytes = 0;
        }
        return due;
    }
};

}  // namespace httpclient_detail

using namespace httpclient_detail;

std::string FormatSizeText(std::int64_t bytes) {
    if (bytes < 0) return "--";
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value > 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    return Format("%.2f%s", value, units[unit]);
}

std::string FormatTimeText(std::int64_t ms) {
    if (ms < 0) return "--:--:--";
    std::int64_t seconds = ms / 1000;
    std::int64_t days = seconds / 86400;
    if (days >= 1000) return "大于999天...";
    if (days >= 1) return Format("%d天 ", static_cast<long long>(days));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

std::string EncodeUrl(const std::string& url) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (c < 128) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class THttpClient : public ComObject<IHttpClient> {
public:
    THttpClient() = default;
    explicit THttpClient(const Settings& s) : s_(s) {}

    std::string GetAgentName() override { return s_.agentName; }
    std::uint8_t GetAccessType() override { return s_.accessType; }
    std::int32_t GetTimeOut() override { return s_.timeOut; }
    std::string GetProxyServer() override { return s_.proxyServer; }
    std::string GetProxyUser() override { return s_.proxyUser; }
    std::string GetProxyPassword() override { return s_.proxyPassword; }
    std::int64_t GetMaxDownloadSize() override { return s_.maxDownloadSize; }
    std::int32_t GetBufferSize() override { return s_.bufferSize; }
    std::int32_t GetRetryCount() override { return s_.retryCount; }
    bool GetResumeCheck() override { return s_.resumeCheck; }
    BeforeRequestHandler GetOnBeforeRequest() override { return s_.onBeforeRequest; }
    std::string GetLastError() override { return lastError_; }
    void SetAgentName(const std::string& v) override { s_.agentName = v; }
    void SetAccessType(std::uint8_t v) override { s_.accessType = v; }
    void SetTimeOut(std::int32_t v) override { s_.timeOut = v; }
    void SetProxyServer(const std::string& v) override { s_.proxyServer = v; }
    void SetProxyUser(const std::string& v) override { s_.proxyUser = v; }
    void SetProxyPassword(const std::string& v) override { s_.proxyPassword = v; }
    void SetMaxDownloadSize(std::int64_t v) override { s_.maxDownloadSize = v; }
    void SetBufferSize(std::int32_t v) override { s_.bufferSize = v > 0 ? v : kDefaultBufferSize; }
    void SetRetryCount(std::int32_t v) override { s_.retryCount = v; }
    void SetResumeCheck(bool v) override { s_.resumeCheck = v; }
    void SetOnBeforeRequest(BeforeRequestHandler h) override { s_.onBeforeRequest = std::move(h); }

    ComPtr<IHttpClient> Clone() override { return ComPtr<IHttpClient>(makeCom<THttpClient>(s_)); }
    void ResetDefaults() override { s_ = Settings(); }

    bool Head(const std::string& url, const HttpHeaders* headers) override {
        std::string response;
        return httpRequest("HEAD", url, headers, nullptr, response, nullptr);
    }

    bool CrackUrl(const std::string& url, TURLParts& parts) override;
    std::string NewTempFileName(const std::string& extension) override {
        return TempFolder() + Guid::create().toString() + extension;
    }
    std::int32_t Download(const std::string& url, const std::string& target, const DownloadHandler& handler,
                          std::int32_t tag, const HttpHeaders* headers) override;
    bool DeleteDownloadFiles(const std::string& target) override {
        RemoveFile(target);
        RemoveFile(TempFileName(target));
        RemoveFile(StateFileName(target));
        return true;
    }
    std::string StateFileName(const std::string& target) override { return target + ".sdc"; }
    std::string TempFileName(const std::string& target) override { return target + ".tmp"; }
    std::int64_t DownloadedSize(const std::string& target) override {
        std::int64_t size = FileSize(TempFileName(target));
        if (size < 0) size = FileSize(target);
        return size < 0 ? 0 : size;
    }
    bool Get(const std::string& url, const HttpHeaders* headers, std::string& response,
             HttpResponseInfo* info) override {
        return httpRequest("GET", url, headers, nullptr, response, info);
    }
    bool GetStream(const std::string& url, const HttpHeaders* headers, std::string& responseStream,
                   HttpResponseInfo* info) override {
        return httpRequest("GET", url, headers, nullptr, responseStream, info);
    }
    bool Post(const std::string& url, const HttpHeaders* headers, std::string& response, const std::string& request,
              HttpResponseInfo* info) override {
        return httpRequest("POST", url, headers, &request, response, info);
    }
    bool PostStream(const std::string& url, const HttpHeaders* headers, std::string& response,
                    const std::string& requestStream, HttpResponseInfo* info) override {
        return httpRequest("POST", url, headers, &requestStream, response, info);
    }
    bool PostText(const std::string& url, const HttpHeaders* headers, std::string& responseStream,
                  const std::string& request, HttpResponseInfo* info) override {
        return httpRequest("POST", url, headers, &request, responseStream, info);
    }
    bool PostStreams(const std::string& url, const HttpHeaders* headers, std::string& responseStream,
                     const std::string& requestStream, HttpResponseInfo* info) override {
        return httpRequest("POST", url, headers, &requestStream, responseStream, info);
    }
    bool Request(const std::string& verb, const std::string& url, std::string& response, const std::string& request,
                 HttpResponseInfo* info, const HttpHeaders* headers) override {
        return httpRequest(verb, url, headers, request.empty() ? nullptr : &request, response, info);
    }

private:
    struct Connection {
        CurlEasy curl;
        std::string base;  // scheme, host and port
        std::string path;  // request path with the extra information
    };
    struct Reporter;

    bool connect(const std::string& encodedUrl, Connection& conn, std::string& error);
    std::vector<std::string> requestHeaders(std::int64_t rangeStart, const HttpHeaders* headers) const;
    bool httpRequest(const std::string& verb, const std::string& url, const HttpHeaders* headers,
                     const std::string* body, std::string& response, HttpResponseInfo* info);
    std::int32_t downloadOnce(const std::string& url, const std::string& target, const DownloadHandler& handler,
                              std::int32_t tag, const HttpHeaders* headers, bool& repeatDue);

    Settings s_;
    std::string lastError_;
};

bool THttpClient::CrackUrl(const std::string& url, TURLParts& parts) {
    parts = TURLParts();
    GlobalInit();
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    auto part = [&](CURLUPart which, std::string& out, unsigned flags = 0) {
        char* v = nullptr;
        if (curl_url_get(u, which, &v, flags) == CURLUE_OK && v) {
            out = v;
            curl_free(v);
        }
    };
    if (ok) {
        std::string port, query, fragment;
        part(CURLUPART_SCHEME, parts.schemeName);
        part(CURLUPART_HOST, parts.host);
        part(CURLUPART_PORT, port, CURLU_DEFAULT_PORT);
        part(CURLUPART_USER, parts.user);
        part(CURLUPART_PASSWORD, parts.password);
        part(CURLUPART_PATH, parts.path);
        part(CURLUPART_QUERY, query);
        part(CURLUPART_FRAGMENT, fragment);
        long long p = 0;
        parts.port = tryParseInt(port, p) ? static_cast<std::int32_t>(p) : 0;
        if (!query.empty()) parts.extra += "?" + query;
        if (!fragment.empty()) parts.extra += "#" + fragment;
        parts.scheme = sameText(parts.schemeName, "http") ? kSchemeHttp : sameText(parts.schemeName, "https") ? kSchemeHttps : 0;
        ok = !parts.host.empty() && parts.schemeName.size() <= 32 && parts.host.size() <= 256 &&
             parts.user.size() <= 128 && parts.password.size() <= 128 && parts.path.size() <= 2055 &&
             parts.extra.size() <= 2048;
    }
    curl_url_cleanup(u);
    if (!ok) parts = TURLParts();
    return ok;
}

bool THttpClient::connect(const std::string& encodedUrl, Connection& conn, std::string& error) {
    try {
        if (encodedUrl.empty()) {
            error = "URL地址为空！";
            return false;
        }
        TURLParts parts;
        if (!CrackUrl(encodedUrl, parts)) {
            error = "解析URL失败！";
            return false;
        }
        if (parts.scheme != kSchemeHttp && parts.scheme != kSchemeHttps) {
            error = "URL类型不是HTTP/HTTPS！";
            return false;
        }
        CURL* h = conn.curl.h;
        if (!h) {
            error = "打开一个Internet连接失败:" + std::string("无法创建连接");
            return false;
        }
        std::string user = parts.user, password = parts.password;
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, conn.curl.errorBuffer);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, s_.agentName.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        // The certificate chain and the host name are checked; nothing here turns that off.
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
        long buffer = std::clamp<long>(s_.bufferSize, 1024L, 512L * 1024L);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, buffer);
        if (s_.accessType == kAccessProxy) {
            curl_easy_setopt(h, CURLOPT_PROXY, CurlProxyOf(s_.proxyServer).c_str());
            if (!s_.proxyUser.empty()) {
                curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, s_.proxyUser.c_str());
                if (user.empty()) user = s_.proxyUser;
            }
            if (!s_.proxyPassword.empty()) {
                curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, s_.proxyPassword.c_str());
                if (password.empty()) password = s_.proxyPassword;
            }
        } else if (s_.accessType == kAccessSystem) {
            std::string server, port, bypass;
            bool automatic = false;
            DetectProxy(encodedUrl, server, port, automatic, bypass);
            curl_easy_setopt(h, CURLOPT_PROXY, server.empty() ? "" : ("http://" + server + ":" + port).c_str());
        } else {
            curl_easy_setopt(h, CURLOPT_PROXY, "");
        }
        if (!user.empty()) curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
        if (!password.empty()) curl_easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
        if (s_.timeOut != 0) {
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s_.timeOut));
            // No byte for the time-out's length fails the transfer, as a receive time-out would.
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max<long>(1, s_.timeOut / 1000));
        }
        std::string host = parts.host;
        conn.base = parts.schemeName + "://" + host + ":" + intToStr(parts.port);
        conn.path = parts.path.empty() ? "/" + parts.extra : parts.path + parts.extra;
        if (conn.path.empty() || conn.path[0] != '/') conn.path = "/" + conn.path;
        return true;
    } catch (const std::exception& e) {
        error = std::string("[THttpClient._CreateInternetConnect]") + e.what();
        return false;
    }
}

std::vector<std::string> THttpClient::requestHeaders(std::int64_t rangeStart, const HttpHeaders* headers) const {
    std::vector<std::string> lines{"User-Agent:" + s_.agentName, kContentType};
    if (rangeStart > 0) {
        lines.emplace_back("Accept-Ranges:bytes");
        lines.push_back("Range:bytes=" + intToStr(rangeStart) + "-");
    }
    if (headers)
        for (const auto& [name, value] : *headers)
            if (!trim(name).empty()) lines.push_back(trim(name) + ":" + value);
    return lines;
}

bool THttpClient::httpRequest(const std::string& verb, const std::string& url, const HttpHeaders* headers,
                              const std::string* body, std::string& response, HttpResponseInfo* info) {
    response.clear();
    try {
        Connection conn;
        std::string error;
        if (!connect(EncodeUrl(url), conn, error)) {
            lastError_ = error;
            return false;
        }
        CURL* h = conn.curl.h;
        if (!conn.curl.setHeaders(requestHeaders(0, headers))) {
            lastError_ = "组织请求头失败！";
            return false;
        }
        std::string full = conn.base + conn.path;
        curl_easy_setopt(h, CURLOPT_URL, full.c_str());
        bool head = sameText(verb, "HEAD");
        if (head) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        else if (sameText(verb, "POST")) curl_easy_setopt(h, CURLOPT_POST, 1L);
        if (!head && !sameText(verb, "GET") && !sameText(verb, "POST"))
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
        // A POST always sends its (possibly empty) text, never whatever standard input holds.
        static const std::string noBody;
        if (body || sameText(verb, "POST")) {
            const std::string& text = body ? *body : noBody;
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, text.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.size()));
        }
        ResponseHead rh;
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, HeaderCallback);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &rh);
        BodySink sink{&response, s_.maxDownloadSize};
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, BodyCallback);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

        bool ok = false;
        for (std::int32_t attempt = 0; attempt < std::max(1, s_.retryCount) && !ok; ++attempt) {
            response.clear();
            sink.tooLarge = false;
            CURLcode rc = curl_easy_perform(h);
            if (sink.tooLarge) {
                lastError_ = kTooLargeText;
                response.clear();
                return false;
            }
            if (rc != CURLE_OK) {
                lastError_ = "发送请求失败:" + Format("[%d]%s", static_cast<int>(rc), conn.curl.failureText(rc));
                continue;
            }
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            if (status == 200 || status == 206) ok = true;
            else lastError_ = "发送请求失败:[" + intToStr(status) + "]" + rh.statusText;
        }
        if (!ok) {
            response.clear();
            return false;
        }
        if (info) {
            info->headers = rh.raw;
            info->date = 0;
            curl_off_t date = -1;
            if (curl_easy_getinfo(h, CURLINFO_FILETIME_T, &date) == CURLE_OK && date > 0) info->date = date;
        }
        if (head) response.clear();
        return true;
    } catch (const std::exception& e) {
        lastError_ = std::string("[THttpClient._HttpRequest]") + e.what();
        response.clear();
        return false;
    }
}

struct THttpClient::Reporter {
    THttpClient* self;
    const DownloadHandler& handler;
    THttpDownloadInfo info;
    // True when the handler asks to cancel.
    bool report(std::uint8_t kind) {
        info.kind = kind;
        bool cancel = false;
        if (handler) handler(info, cancel);
        return cancel;
    }
    void fail(const std::string& message, std::uint8_t kind = kDownloadError) {
        self->lastError_ = message;
        info.message = message;
        report(kind);
    }
};

namespace httpclient_detail {

// One GET of a download: the state the body callback works on.
struct DownloadTransfer {
    CURL* curl = nullptr;
    ResponseHead head;
    std::string target, tmp, sdc;
    bool resume = false;
    std::int64_t start = 0;
    std::int64_t size = 0;
    std::int64_t date = 0;
    std::int64_t maxSize = 0;
    std::int64_t bufferSize = kDefaultBufferSize;
    bool resumeCheck = false;
    int fd = -1;
    bool opened = false;
    bool current = false;    // the local file matched the GET answer: nothing to transfer
    bool cancelled = false;
    std::string failure;     // set when the callback stopped the transfer
    std::int64_t present = 0;
    std::int64_t sinceState = 0;
    ProgressMeter meter;
    std::function<bool(std::uint8_t)> report;  // true = cancel
    THttpDownloadInfo* info = nullptr;

    // Opens the file once the answer's status, size and date are known.
    bool open() {
        if (resume) {
            fd = OpenPrivateFile(tmp, 0);
            if (fd < 0 || ::lseek(fd, static_cast<off_t>(start), SEEK_SET) < 0) {
                failure = "创建下载文件失败:" + SystemMessage();
                return false;
            }
        } else {
            curl_off_t length = -1, filetime = -1;
            curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &filetime);
            size = length > 0 ? length : 0;
            date = filetime > 0 ? filetime : 0;
            if (size > maxSize) {
                failure = kTooLargeText;
                return false;
            }
            if (size != 0 && FileCurrent(target, size, date)) {
                current = true;
                return false;
            }
            if (FileSize(target) >= 0 && ::unlink(target.c_str()) != 0) {
                failure = Format("存在同名文件[%s]，删除该文件失败：%s", target, SystemMessage());
                return false;
            }
            fd = OpenPrivateFile(tmp, O_TRUNC);
            if (fd < 0) {
                failure = "创建下载文件失败:" + SystemMessage();
                return false;
            }
        }
        opened = true;
        present = start;
        info->total = size;
        info->done = present;
        if (report(kDownloadProgress)) {
            cancelled = true;
            return false;
        }
        return true;
    }

    bool piece(const char* data, std::size_t n) {
        if (present + static_cast<std::int64_t>(n) > maxSize) {
            failure = kTooLargeText;
            return false;
        }
        std::size_t written = 0;
        while (written < n) {
            ssize_t w = ::write(fd, data + written, n - written);
            if (w < 0) {
                if (errno == EINTR) continue;
                failure = "写文件失败:" + SystemMessage();
                return false;
            }
            if (w == 0) {
                failure = "期待写入[" + intToStr(static_cast<long long>(n)) + "]与实际写入[" +
                          intToStr(static_cast<long long>(written)) + "]大小不一致！";
                return false;
            }
            written += static_cast<std::size_t>(w);
        }
        present += static_cast<std::int64_t>(n);
        sinceState += static_cast<std::int64_t>(n);
        // The state never runs ahead of the file: it is written after the bytes are.
        if (resumeCheck && sinceState >= bufferSize) {
            win::WriteIniString(sdc, "download", "downloadedSize", intToStr(present));
            sinceState = 0;
        }
        info->done = present;
        if (meter.pieceRead(static_cast<std::int64_t>(n), present, size, *info) && report(kDownloadProgress)) {
            cancelled = true;
            return false;
        }
        return true;
    }
};

size_t DownloadBodyCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<DownloadTransfer*>(user);
    if (!t->opened) {
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200 && status != 206) {
            t->failure = "[" + intToStr(status) + "]" + t->head.statusText;
            return 0;
        }
        if (!t->open()) return 0;
    }
    return t->piece(data, size * count) ? size * count : 0;
}
}  // namespace httpclient_detail

std::int32_t THttpClient::Download(const std::string& url, const std::string& target, const DownloadHandler& handler,
                                   std::int32_t tag, const HttpHeaders* headers) {
    for (;;) {
        bool repeatDue = false;
        std::int32_t result = downloadOnce(url, target, handler, tag, headers, repeatDue);
        if (!repeatDue) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
}

std::int32_t THttpClient::downloadOnce(const std::string& url, const std::string& target,
                                       const DownloadHandler& handler, std::int32_t tag, const HttpHeaders* headers,
                                       bool& repeatDue) {
    Reporter rep{this, handler, {}};
    rep.info.tag = tag;
    DownloadTransfer t;
    try {
        if (target.empty()) {
            rep.fail("下载保存路径为空！");
            return kDownloadFailed;
        }
        t.target = target;
        t.tmp = TempFileName(target);
        t.sdc = StateFileName(target);
        t.maxSize = s_.maxDownloadSize;
        t.bufferSize = s_.bufferSize;
        t.resumeCheck = s_.resumeCheck;
        MakePrivateFolder(fs::path(t.tmp).parent_path().string());
        if (rep.report(kDownloadStart)) return kDownloadFailed;

        std::string encoded = EncodeUrl(url);
        Connection conn;
        std::string error;
        if (!connect(encoded, conn, error)) {
            rep.fail(error);
            return kDownloadFailed;
        }
        CURL* h = conn.curl.h;
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, HeaderCallback);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &t.head);
        std::string path = conn.path;

        if (s_.resumeCheck) {
            // What the server has: a HEAD request without added headers.
            curl_easy_setopt(h, CURLOPT_URL, (conn.base + path).c_str());
            curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
            bool ok = false;
            std::string headError;
            for (std::int32_t attempt = 0; attempt < std::max(1, s_.retryCount) && !ok; ++attempt) {
                CURLcode rc = curl_easy_perform(h);
                long status = 0;
                curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
                if (rc != CURLE_OK) headError = conn.curl.failureText(rc);
                else if (status == 200 || status == 206) ok = true;
                else headError = "[" + intToStr(status) + "]" + t.head.statusText;
            }
            if (!ok) {
                rep.fail(headError.empty() ? std::string("获取下载包信息失败!") : "获取下载包信息失败:" + headError);
                return kDownloadFailed;
            }
            curl_off_t length = -1, filetime = -1;
            curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            curl_easy_getinfo(h, CURLINFO_FILETIME_T, &filetime);
            t.size = length > 0 ? length : 0;
            t.date = filetime > 0 ? filetime : 0;
            rep.info.total = t.size;
            if (s_.maxDownloadSize < t.size) {
                rep.fail(kTooLargeText);
                return kDownloadFailed;
            }
            if (FileCurrent(target, t.size, t.date)) {
                rep.info.alreadyCurrent = 1;
                rep.info.done = t.size;
                rep.info.resultSoFar = kDownloadOk;
                rep.report(kDownloadEnd);
                return kDownloadOk;
            }
            bool handled = false;
            if (s_.onBeforeRequest)
                s_.onBeforeRequest(this, path, handled, true, t.size, t.start, headers, "GET", tag, target);
            std::string dateText = ServerDateText(t.date);
            if (!handled && t.size != 0 && FileSize(t.tmp) >= 0) {
                win::IniFile state;
                if (state.load(t.sdc) && state.readString("server", "ContentLen", "") == intToStr(t.size) &&
                    (t.date == 0 || state.readString("server", "LastModified", "") == dateText)) {
                    long long saved = 0;
                    tryParseInt(state.readString("download", "downloadedSize", "0"), saved);
                    std::int64_t start = std::min<std::int64_t>(FileSize(t.tmp), saved);
                    if (start == t.size) {
                        // Complete already: only the move to the name T was missing.
                        if (t.date > 0) {
                            struct timespec times[2] = {{t.date, 0}, {t.date, 0}};
                            ::utimensat(AT_FDCWD, t.tmp.c_str(), times, 0);
                        }
                        if ((FileSize(target) >= 0 && ::unlink(target.c_str()) != 0) ||
                            ::rename(t.tmp.c_str(), target.c_str()) != 0) {
                            rep.fail("删除[" + target + "]文件失败:" + SystemMessage());
                            return kDownloadFailed;
                        }
                        RemoveFile(t.sdc);
                        rep.info.alreadyCurrent = 1;
                        rep.info.done = t.size;
                        rep.info.resultSoFar = kDownloadOk;
                        rep.report(kDownloadEnd);
                        return kDownloadOk;
                    }
                    t.resume = true;
                    // The last piece may not have reached the disk whole: fetch it again.
                    t.start = start > s_.bufferSize ? start - s_.bufferSize : 0;
                }
            }
            win::WriteIniString(t.sdc, "server", "ContentLen", intToStr(t.size));
            win::WriteIniString(t.sdc, "server", "LastModified", dateText);
            if (!t.resume) RemoveFile(t.tmp);
            curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        } else {
            RemoveFile(t.sdc);
        }

        if (!conn.curl.setHeaders(requestHeaders(t.resume ? t.start : 0, headers))) {
            rep.fail("组织请求头失败！");
            return kDownloadFailed;
        }
        curl_easy_setopt(h, CURLOPT_URL, (conn.base + path).c_str());
        t.curl = h;
        t.info = &rep.info;
        t.report = [&rep](std::uint8_t kind) { return rep.report(kind); };
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, DownloadBodyCallback);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

        CURLcode rc = CURLE_OK;
        for (std::int32_t attempt = 0; attempt < std::max(1, s_.retryCount); ++attempt) {
            t.failure.clear();
            rc = curl_easy_perform(h);
            if (rc == CURLE_OK || t.opened || t.current || t.cancelled || !t.failure.empty()) break;
        }

        auto closeFile = [&t] {
            if (t.fd >= 0) ::close(t.fd);
            t.fd = -1;
        };
        auto endReport = [&](std::int32_t result) {
            rep.info.resultSoFar = result;
            rep.info.done = t.present;
            rep.report(kDownloadEnd);
            return result;
        };
        if (t.current) {
            rep.info.alreadyCurrent = 1;
            rep.info.done = t.size;
            rep.info.total = t.size;
            rep.info.resultSoFar = kDownloadOk;
            rep.report(kDownloadEnd);
            return kDownloadOk;
        }
        if (t.cancelled) {
            closeFile();
            return endReport(kDownloadCancelled);
        }
        if (!t.failure.empty()) {
            closeFile();
            rep.fail(t.opened || t.failure == kTooLargeText ? t.failure : "发送下载请求失败:" + t.failure);
            return t.opened ? endReport(kDownloadFailed) : kDownloadFailed;
        }
        if (rc != CURLE_OK) {
            closeFile();
            if (!t.opened) {
                rep.fail("发送下载请求失败:" + conn.curl.failureText(rc));
                return kDownloadFailed;
            }
            rep.fail("从网络读取文件失败:" + conn.curl.failureText(rc));
            return endReport(kDownloadFailed);
        }
        if (!t.opened) {
            // An answer without a body: the status and the file are settled here.
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            if (status != 200 && status != 206) {
                rep.fail("发送下载请求失败:[" + intToStr(status) + "]" + t.head.statusText);
                return kDownloadFailed;
            }
            if (!t.open()) {
                closeFile();
                if (t.current) {
                    rep.info.alreadyCurrent = 1;
                    rep.info.resultSoFar = kDownloadOk;
                    rep.report(kDownloadEnd);
                    return kDownloadOk;
                }
                if (t.cancelled) return endReport(kDownloadCancelled);
                rep.fail(t.failure);
                return kDownloadFailed;
            }
        }
        if (t.resumeCheck && t.sinceState > 0) win::WriteIniString(t.sdc, "download", "downloadedSize", intToStr(t.present));
        if (rep.report(kDownloadProgress)) {
            closeFile();
            return endReport(kDownloadCancelled);
        }

        std::int64_t tmpSize = FileSize(t.tmp);
        if (t.size != 0 && tmpSize < t.size) {
            closeFile();
            if (s_.shortRetryDone == 0) {
                s_.shortRetryDone = 1;
                repeatDue = true;
                return kDownloadFailed;
            }
            s_.shortRetryDone = 0;
            rep.fail("下载文件小于服务器上记录的大小，请重试!");
            return endReport(kDownloadFailed);
        }
        if (t.size != 0 && tmpSize > t.size) {
            closeFile();
            rep.fail("下载文件大于服务器上记录的大小，请重试!");
            DeleteDownloadFiles(target);
            return endReport(kDownloadFailed);
        }
        RemoveFile(t.sdc);
        if (t.date > 0) {
            struct timespec times[2] = {{t.date, 0}, {t.date, 0}};
            ::futimens(t.fd, times);
        }
        closeFile();
        if (FileSize(target) >= 0 && ::unlink(target.c_str()) != 0) {
            rep.fail("删除[" + target + "]文件失败:" + SystemMessage());
            return endReport(kDownloadFailed);
        }
        if (::rename(t.tmp.c_str(), target.c_str()) != 0) {
            rep.fail("删除[" + target + "]文件失败:" + SystemMessage());
            return endReport(kDownloadFailed);
        }
        return endReport(kDownloadOk);
    } catch (const std::exception& e) {
        if (t.fd >= 0) ::close(t.fd);
        rep.fail(e.what(), kDownloadException);
        return kDownloadFailed;
    }
}

ComPtr<IHttpClient> NewHttpClient() { return ComPtr<IHttpClient>(makeCom<THttpClient>()); }

ComPtr<IHttpClient> DefaultHttpClient() {
    static const ComPtr<IHttpClient> client = NewHttpClient();
    return client;
}

}  // namespace qwt::shell::download
