/*
 * Sends HTTP requests and downloads files through the transfer service of the host, adding proxy
 * choice, repeated attempts, resuming and progress reports. Plain requests run through connect and
 * httpRequest. A download writes to a ".tmp" file beside the target, notes its progress in a
 * ".sdc" file and takes the target's name at the end. Its steps share one DownloadJob: the sink
 * fills it while the answer arrives, and concludeTransfer turns it into a result. Error texts are
 * kept in lastError_.
 */
#include "shell/download/httpclient.h"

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
#include <optional>
#include <thread>

#include "kernel/intf/httptransfer.h"
#include "kernel/rendezvous.h"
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

// Steady time: it does not jump when the system clock is set, and just differences between two
// readings mean something.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The default argument is evaluated at each call, in the caller, so this has to be called before
// anything else can change errno.
std::string SystemMessage(int err = errno) { return std::strerror(err); }

// The temporary folder, read once: TEMP, else TMPDIR, else /tmp; with a trailing "/".
const std::string& TempFolder() {
    // A variable set to an empty text counts as not set, so f has at least one character and
    // back() is valid.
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

// The address of anchor lies inside this library, so looking up its module gives this library's
// file and not the program that loaded it. The name serves as the default user agent.
std::string LibraryFileName() {
    static const char anchor = 0;
    std::string path = win::GetModuleFileName(&anchor);
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "yyyy-mm-dd hh:nn:ss" of a server date, in UTC.
std::string ServerDateText(std::int64_t seconds) {
    // Zero or less stands for "no date" and gives an empty text. 86400 gives "1970-01-02
    // 00:00:00"; UTC keeps the text in the state file comparable after a change of time zone.
    if (seconds <= 0) return {};
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Folders and devices count as absent, while a link to a regular file counts as that file, since
// stat follows links.
bool FileStat(const std::string& file, struct stat& st) { return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode); }

// -1 means no regular file, 0 an empty one; callers therefore test for >= 0 when they ask whether
// the file exists.
std::int64_t FileSize(const std::string& file) {
    struct stat st {};
    return FileStat(file, st) ? static_cast<std::int64_t>(st.st_size) : -1;
}

// T is current when it holds exactly size bytes and was last written at the server's date.
bool FileCurrent(const std::string& file, std::int64_t size, std::int64_t date) {
    // Compares whole seconds, which works because SetFileDate stamps finished files with the
    // server's date. When the server gives no date, date is 0, which a normally written file does
    // not match, so it is fetched again.
    struct stat st {};
    return FileStat(file, st) && st.st_size == size && static_cast<std::int64_t>(st.st_mtime) == date;
}

// The result is dropped on purpose: a file that is not there is as good as removed.
void RemoveFile(const std::string& file) { ::unlink(file.c_str()); }

// Settings of a client (the connection is not one of them).
struct Settings {
    std::string agentName = LibraryFileName();
    std::uint8_t accessType = kAccessSystem;
    std::int32_t timeOut = kDefaultTimeOut;
    std::string proxyServer;
    std::string proxyUser;
    std::string proxyPassword;
    std::int64_t maxDownloadSize = kDefaultMaxDownloadSize;
    // Becomes 1 when the one repeat after a short file is used. It is kept here because each pass
    // of a download has a new DownloadJob.
    std::int32_t shortRetryDone = 0;
    std::int32_t bufferSize = kDefaultBufferSize;
    // Attempts in total, not additional ones; the loops treat 0 and negative values as 1.
    std::int32_t retryCount = 1;
    bool resumeCheck = false;
    BeforeRequestHandler onBeforeRequest;
};

// Measures speed and remaining time in windows of about a second.
struct ProgressMeter {
    // -1 means no window is open; the next piece then opens one at its own time.
    std::int64_t windowStart = -1;
    std::int64_t windowBytes = 0;
    // Returns whether a progress report is due, from 501 ms into a window on, while speed and
    // remaining time are worked out when it reaches 1000 ms. With 500000 bytes in 1250 ms the
    // speed is 400000 bytes a second, and 2000000 bytes still missing take 5000 ms. Between
    // windows, info keeps the last figures.
    bool pieceRead(std::int64_t bytes, std::int64_t present, std::int64_t total, THttpDownloadInfo& info) {
        std::int64_t now = NowMs();
        if (windowStart < 0) windowStart = now;
        windowBytes += bytes;
        std::int64_t elapsed = now - windowStart;
        bool due = elapsed >= 501;
        if (elapsed >= 1000) {
            info.speed = std::llround(static_cast<double>(windowBytes) * 1000.0 / static_cast<double>(elapsed));
            // No estimate when the total is unknown, exceeded, or nothing was read; the last test
            // also avoids a division by zero. FormatTimeText shows -1 as dashes.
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

// The step to the next unit needs more than 1024: 1024 gives "1024.00B", 1536 gives "1.50KB". The
// limit of 5 keeps the index at "PB" for larger values.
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

// 3725000 ms gives "01:02:05". From one day on just whole days are shown, so 25 hours give one
// day; a negative time stands for unknown.
std::string FormatTimeText(std::int64_t ms) {
    if (ms < 0) return "--:--:--";
    std::int64_t seconds = ms / 1000;
    std::int64_t days = seconds / 86400;
    if (days >= 1000) return "大于999天...";
    if (days >= 1) return Format("%d天 ", static_cast<long long>(days));
    // Fewer than 24 hours are left here, so the text has eight characters and fits.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

// Replaces bytes from 128 on and passes ASCII through, including "%" and spaces: the UTF-8 bytes
// C3 A9 become "%c3%a9". Encoding a second time therefore changes nothing.
std::string EncodeUrl(const std::string& url) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(url.size());
    // Unsigned, since a negative char shifted right by four would index before the start of hex.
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

// Asks the service factory anew at each call and gives an empty pointer when there is no factory
// or it makes no such object; callers must test for that.
ComPtr<IHttpTransfer> HostHttpTransfer() {
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    if (!factory) return {};
    ComPtr<IInterface> object;
    if (!factory->CreateService(IHttpTransfer::IID.toString(), IHttpTransfer::IID, object) || !object) return {};
    return object.as<IHttpTransfer>();
}

namespace httpclient_detail {

constexpr const char* kNoTransferText = "网络通信组件不可用";

// A request ready to go: the host's transfer set up for it, and where it goes.
struct Connection {
    ComPtr<IHttpTransfer> transfer;
    std::string base;  // scheme, host and port
    std::string path;  // request path with the extra information
};

// One download, from the first check to the file under its name.
struct DownloadJob {
    // The final file, the partial file and the state file, the latter two named by TempFileName
    // and StateFileName.
    std::string target, tmp, sdc;
    bool resume = false;
    // Offset the GET continues from; it counts just when resume is set.
    std::int64_t start = 0;
    // 0 means the server named no size. The comparisons with the size limit and the finished
    // file's size then have no effect.
    std::int64_t size = 0;
    std::int64_t date = 0;
    std::int64_t maxSize = 0;
    std::int64_t bufferSize = kDefaultBufferSize;
    bool resumeCheck = false;
    bool opened = false;     // the file is open for the answer's bytes
    bool current = false;    // the local file matched the GET answer: nothing to transfer
    bool cancelled = false;
    std::string failure;     // set when the sink or the file stopped the transfer
    std::string networkError;
    // Bytes of the file on disk, including those from an earlier run when resuming.
    std::int64_t present = 0;
    // Bytes received since the state file was last brought up to date.
    std::int64_t sinceState = 0;
    ProgressMeter meter;
    std::function<bool(std::uint8_t)> report;  // true = cancel
    // Points to the info of the Reporter in downloadOnce, which is declared before the job and so
    // outlives it.
    THttpDownloadInfo* info = nullptr;
};

// Hears the GET answer of a download: decides whether it is taken, and keeps the state file and
// the progress reports up with the bytes on disk.
class DownloadSink final : public ComObject<IHttpTransferSink> {
public:
    // Holds a reference, so the job must live as long as the transfer uses the sink; both stay
    // within downloadOnce.
    explicit DownloadSink(DownloadJob& job) : job_(job) {}

    // Returning false refuses the answer before its body is taken. The reason is left in the job:
    // failure for an error, current when the local file needs no replacement.
    bool OnResponse(int status, const std::string& statusText, std::int64_t length, std::int64_t date) override {
        if (status != 200 && status != 206) {
            job_.failure = "[" + intToStr(status) + "]" + statusText;
            return false;
        }
        // When resuming, size and date are known from the HEAD request and have passed the limit.
        // The length of a partial answer covers just the missing rest, so it must not replace
        // job_.size.
        if (job_.resume) return true;
        job_.size = length > 0 ? length : 0;
        job_.date = date > 0 ? date : 0;
        if (job_.size > job_.maxSize) {
            job_.failure = kTooLargeText;
            return false;
        }
        // Without resumeCheck no HEAD request was made, and this is where an unchanged target is
        // first noticed. An unknown size (0) does not count as a match.
        if (job_.size != 0 && FileCurrent(job_.target, job_.size, job_.date)) {
            job_.current = true;
            return false;
        }
        // A target that cannot be removed stops the download here, before its body is transferred,
        // rather than at the final rename.
        if (FileSize(job_.target) >= 0 && ::unlink(job_.target.c_str()) != 0) {
            job_.failure = Format("存在同名文件[%s]，删除该文件失败：%s", job_.target, SystemMessage());
            return false;
        }
        return true;
    }

    // The return value tells the transfer whether to go on. The first call sets total and starting
    // point and reports at once, so on resuming the progress begins at the bytes already present
    // instead of 0.
    bool OnData(const char*, std::size_t size, std::int64_t present) override {
        if (!job_.opened) {
            job_.opened = true;
            job_.present = present;
            job_.info->total = job_.size;
            job_.info->done = present;
            return keepGoing(job_.report(kDownloadProgress));
        }
        job_.present = present;
        job_.sinceState += static_cast<std::int64_t>(size);
        // The state never runs ahead of the file: the transfer reports bytes once they are written.
        if (job_.resumeCheck && job_.sinceState >= job_.bufferSize) {
            // Written once at least a buffer's worth has arrived: with a buffer of 131072 and
            // pieces of 50000 bytes, after the third piece, at 150000. This keeps the state file
            // from being rewritten for each piece.
            win::WriteIniString(job_.sdc, "download", "downloadedSize", intToStr(present));
            job_.sinceState = 0;
        }
        job_.info->done = present;
        // The order in the expression matters: the piece is measured whether or not a report
        // follows, and the handler is asked just when one is due. No report means no cancelling.
        return keepGoing(job_.meter.pieceRead(static_cast<std::int64_t>(size), present, job_.size, *job_.info) &&
                         job_.report(kDownloadProgress));
    }

private:
    // Turns the handler's answer (true = cancel) into the transfer's (true = go on) and notes the
    // cancelling, so that concludeTransfer can tell it from an error.
    bool keepGoing(bool cancel) {
        if (cancel) job_.cancelled = true;
        return !cancel;
    }

    DownloadJob& job_;
};

// Sets access and modification time to the full second. FileCurrent relies on this to recognise
// the file at the next download; without a server date the file keeps the time of writing.
void SetFileDate(const std::string& file, std::int64_t date) {
    if (date <= 0) return;
    struct timespec times[2] = {{date, 0}, {date, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

}  // namespace httpclient_detail

// Holds the settings and the last error text; the transfer object is fetched anew for each
// request. Neither member is locked, so threads should work with a client each, made by Clone.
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
    // The buffer size is also the step for the state file and the distance to go back on resuming,
    // so zero and negative values are replaced by the default.
    void SetBufferSize(std::int32_t v) override { s_.bufferSize = v > 0 ? v : kDefaultBufferSize; }
    void SetRetryCount(std::int32_t v) override { s_.retryCount = v; }
    void SetResumeCheck(bool v) override { s_.resumeCheck = v; }
    void SetOnBeforeRequest(BeforeRequestHandler h) override { s_.onBeforeRequest = std::move(h); }

    // The settings are copied, the last error is not; afterwards the two clients change
    // independently.
    ComPtr<IHttpClient> Clone() override { return ComPtr<IHttpClient>(makeCom<THttpClient>(s_)); }
    void ResetDefaults() override { s_ = Settings(); }

    bool Head(const std::string& url, const HttpHeaders* headers) override {
        std::string response;
        return httpRequest("HEAD", url, headers, nullptr, response, nullptr);
    }

    bool CrackUrl(const std::string& url, TURLParts& parts) override;
    // Makes up a name and creates no file. The extension has to bring its own dot.
    std::string NewTempFileName(const std::string& extension) override {
        return TempFolder() + Guid::create().toString() + extension;
    }
    std::int32_t Download(const std::string& url, const std::string& target, const DownloadHandler& handler,
                          std::int32_t tag, const HttpHeaders* headers) override;
    // Returns true even when some of the three files did not exist.
    bool DeleteDownloadFiles(const std::string& target) override {
        RemoveFile(target);
        RemoveFile(TempFileName(target));
        RemoveFile(StateFileName(target));
        return true;
    }
    std::string StateFileName(const std::string& target) override { return target + ".sdc"; }
    std::string TempFileName(const std::string& target) override { return target + ".tmp"; }
    // The partial file goes first, since during a download the bytes are there; then the finished
    // target, and 0 when neither exists.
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
        // An empty text is sent as no body at all, whereas the Post methods pass even an empty one
        // on as a body.
        return httpRequest(verb, url, headers, request.empty() ? nullptr : &request, response, info);
    }

private:
    struct Reporter;

    bool connect(const std::string& encodedUrl, Connection& conn, std::string& error);
    std::string requestHeaders(const HttpHeaders* headers) const;
    bool httpRequest(const std::string& verb, const std::string& url, const HttpHeaders* headers,
                     const std::string* body, std::string& response, HttpResponseInfo* info);
    std::int32_t downloadOnce(const std::string& url, const std::string& target, const DownloadHandler& handler,
                              std::int32_t tag, const HttpHeaders* headers, bool& repeatDue);
    // The steps of one download; a step that settles the download returns its result.
    bool askServerForSize(Connection& conn, const std::string& path, DownloadJob& job, Reporter& rep);
    std::optional<std::int32_t> settleFromLocalFiles(DownloadJob& job, Reporter& rep, std::string& path,
                                                     const HttpHeaders* headers, std::int32_t tag);
    std::optional<std::int32_t> moveCompletePart(DownloadJob& job, Reporter& rep);
    void fetchBody(Connection& conn, const std::string& path, DownloadJob& job, const HttpHeaders* headers);
    std::int32_t concludeTransfer(DownloadJob& job, Reporter& rep, bool& repeatDue);
    std::int32_t placeFinishedFile(DownloadJob& job, Reporter& rep);

    Settings s_;
    std::string lastError_;
};

// Parts are reset at the start and again on failure, so false leaves nothing half filled. An
// address with another scheme still succeeds, with scheme 0; connect is what refuses it.
bool THttpClient::CrackUrl(const std::string& url, TURLParts& parts) {
    parts = TURLParts();
    ComPtr<IHttpTransfer> transfer = HostHttpTransfer();
    if (!transfer) return false;
    int port = 0;
    if (!transfer->CrackUrl(url, parts.schemeName, parts.host, port, parts.user, parts.password, parts.path,
                            parts.extra)) {
        parts = TURLParts();
        return false;
    }
    parts.port = port;
    parts.scheme = sameText(parts.schemeName, "http") ? kSchemeHttp : sameText(parts.schemeName, "https") ? kSchemeHttps : 0;
    return true;
}

// Sends nothing: it fetches a transfer object, gives it the client's settings and splits the
// address into base and path. The reason for a failure goes to error, and the caller decides how
// to report it.
bool THttpClient::connect(const std::string& encodedUrl, Connection& conn, std::string& error) {
    try {
        if (encodedUrl.empty()) {
            error = "URL地址为空！";
            return false;
        }
        conn.transfer = HostHttpTransfer();
        if (!conn.transfer) {
            error = std::string("打开一个Internet连接失败:") + kNoTransferText;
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
        IHttpTransfer* t = conn.transfer.get();
        std::string user = parts.user, password = parts.password;
        t->SetUserAgent(s_.agentName);
        t->SetBufferSize(s_.bufferSize);
        t->SetTimeOut(s_.timeOut);
        t->SetMaxAnswerSize(s_.maxDownloadSize);
        if (s_.accessType == kAccessProxy) {
            t->SetProxy(s_.proxyServer, s_.proxyUser, s_.proxyPassword);
            if (user.empty()) user = s_.proxyUser;
            if (password.empty()) password = s_.proxyPassword;
        } else if (s_.accessType == kAccessSystem) {
            std::string server, port, bypass;
            bool automatic = false;
            DetectProxy(encodedUrl, server, port, automatic, bypass);
            t->SetProxy(server.empty() ? std::string() : "http://" + server + ":" + port, {}, {});
        } else {
            // Clears the proxy explicitly for the remaining access types.
            t->SetProxy({}, {}, {});
        }
        t->SetLogin(user, password);
        conn.base = parts.schemeName + "://" + parts.host + ":" + intToStr(parts.port);
        // The request path must begin with a slash: an empty path with the extra "?a=1" becomes
        // "/?a=1", and "list" becomes "/list".
        conn.path = parts.path.empty() ? "/" + parts.extra : parts.path + parts.extra;
        if (conn.path.empty() || conn.path[0] != '/') conn.path = "/" + conn.path;
        return true;
    } catch (const std::exception& e) {
        error = std::string("[THttpClient._CreateInternetConnect]") + e.what();
        return false;
    }
}

// The lines are joined by CR LF with none after the last. Added headers with a blank name are
// skipped; names are trimmed, values are taken as they are.
std::string THttpClient::requestHeaders(const HttpHeaders* headers) const {
    std::string lines = "User-Agent:" + s_.agentName + "\r\n" + kContentType;
    if (headers)
        for (const auto& [name, value] : *headers)
            if (!trim(name).empty()) lines += "\r\n" + trim(name) + ":" + value;
    return lines;
}

// Shared by the plain request methods. After false, response is empty and lastError_ holds the
// text of the last attempt. Success does not clear lastError_, so callers have to go by the return
// value.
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
        IHttpTransfer* t = conn.transfer.get();
        const std::string full = conn.base + conn.path;
        const std::string lines = requestHeaders(headers);
        bool ok = false;
        // An attempt counts as failed both when the request does not get through and when the
        // status is neither 200 nor 206. The verb makes no difference, so a POST is repeated as
        // well, without a pause.
        for (std::int32_t attempt = 0; attempt < std::max(1, s_.retryCount) && !ok; ++attempt) {
            if (!t->Request(verb, full, lines, body, response, nullptr)) {
                t->GetLastError(error);
                // An answer over the size limit ends the loop at once, as another attempt would
                // meet the same limit.
                if (t->GetFailure() == HTTP_TRANSFER_TOO_LARGE) {
                    lastError_ = kTooLargeText;
                    response.clear();
                    return false;
                }
                lastError_ = "发送请求失败:" + error;
                continue;
            }
            int status = t->GetStatus();
            if (status == 200 || status == 206) {
                ok = true;
            } else {
                std::string statusText;
                t->GetStatusText(statusText);
                lastError_ = "发送请求失败:[" + intToStr(status) + "]" + statusText;
            }
        }
        if (!ok) {
            response.clear();
            return false;
        }
        // Read while the transfer object still exists; it goes away with conn at the end of this
        // block.
        if (info) {
            t->GetResponseHeaders(info->headers);
            info->date = t->GetFileDate();
        }
        if (sameText(verb, "HEAD")) response.clear();
        return true;
    } catch (const std::exception& e) {
        lastError_ = std::string("[THttpClient._HttpRequest]") + e.what();
        response.clear();
        return false;
    }
}

// Carries one info object through a whole pass, so figures set by one step are still there in
// later reports. The handler is held by reference and has to stay alive for the length of the
// call.
struct THttpClient::Reporter {
    THttpClient* self;
    const DownloadHandler& handler;
    THttpDownloadInfo info;
    // True when the handler asks to cancel.
    bool report(std::uint8_t kind) {
        info.kind = kind;
        // Starts as false for each report, so an earlier wish is not carried over, and a download
        // without a handler is not cancelled.
        bool cancel = false;
        if (handler) handler(info, cancel);
        return cancel;
    }
    // Stores the text for GetLastError and tells the handler. The handler's wish to cancel is
    // ignored here, since the callers end the download anyway.
    void fail(const std::string& message, std::uint8_t kind = kDownloadError) {
        self->lastError_ = message;
        info.message = message;
        report(kind);
    }
    // The download ends with the file already as the server has it.
    std::int32_t alreadyCurrent(std::int64_t size) {
        info.alreadyCurrent = 1;
        info.done = size;
        info.resultSoFar = kDownloadOk;
        report(kDownloadEnd);
        return kDownloadOk;
    }
    // Sends the closing report and hands the result back, so a step can report and return in one
    // statement.
    std::int32_t end(std::int32_t result, std::int64_t done) {
        info.resultSoFar = result;
        info.done = done;
        report(kDownloadEnd);
        return result;
    }
};

// A pass is repeated when concludeTransfer asks for it after a file that came out too short. Each
// repeat waits a second and goes through downloadOnce from the start, so the handler hears another
// start report.
std::int32_t THttpClient::Download(const std::string& url, const std::string& target, const DownloadHandler& handler,
                                   std::int32_t tag, const HttpHeaders* headers) {
    for (;;) {
        bool repeatDue = false;
        std::int32_t result = downloadOnce(url, target, handler, tag, headers, repeatDue);
        if (!repeatDue) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
}

// One pass: prepare names and folder, connect, compare with the server when resuming is on, fetch
// the body, judge the outcome. Exceptions derived from std::exception end as a report of kind
// kDownloadException and a failed result.
std::int32_t THttpClient::downloadOnce(const std::string& url, const std::string& target,
                                       const DownloadHandler& handler, std::int32_t tag, const HttpHeaders* headers,
                                       bool& repeatDue) {
    Reporter rep{this, handler, {}};
    rep.info.tag = tag;
    DownloadJob job;
    try {
        if (target.empty()) {
            rep.fail("下载保存路径为空！");
            return kDownloadFailed;
        }
        job.target = target;
        job.tmp = TempFileName(target);
        job.sdc = StateFileName(target);
        job.maxSize = s_.maxDownloadSize;
        job.bufferSize = s_.bufferSize;
        job.resumeCheck = s_.resumeCheck;
        job.info = &rep.info;
        job.report = [&rep](std::uint8_t kind) { return rep.report(kind); };
        // The partial file lies beside the target, so this makes the target's folder too, and the
        // final rename stays within one folder.
        MakePrivateFolder(fs::path(job.tmp).parent_path().string());
        if (rep.report(kDownloadStart)) return kDownloadFailed;

        Connection conn;
        std::string error;
        if (!connect(EncodeUrl(url), conn, error)) {
            rep.fail(error);
            return kDownloadFailed;
        }
        // A copy, because the before-request handler called in settleFromLocalFiles may change the
        // path, and the GET then uses the changed one.
        std::string path = conn.path;
        if (s_.resumeCheck) {
            if (!askServerForSize(conn, path, job, rep)) return kDownloadFailed;
            if (auto settled = settleFromLocalFiles(job, rep, path, headers, tag)) return *settled;
        } else {
            // An old state file would describe a partial file this pass does not continue.
            RemoveFile(job.sdc);
        }
        fetchBody(conn, path, job, headers);
        return concludeTransfer(job, rep, repeatDue);
    } catch (const std::exception& e) {
        rep.fail(e.what(), kDownloadException);
        return kDownloadFailed;
    }
}

// What the server has: a HEAD request without added headers.
bool THttpClient::askServerForSize(Connection& conn, const std::string& path, DownloadJob& job, Reporter& rep) {
    // The same transfer object serves the GET afterwards, so size and date are taken into the job
    // here.
    IHttpTransfer* t = conn.transfer.get();
    bool ok = false;
    std::string headError, answer;
    for (std::int32_t attempt = 0; attempt < std::max(1, s_.retryCount) && !ok; ++attempt) {
        if (!t->Request("HEAD", conn.base + path, {}, nullptr, answer, nullptr)) {
            t->GetLastError(headError);
        } else if (int status = t->GetStatus(); status == 200 || status == 206) {
            ok = true;
        } else {
            std::string statusText;
            t->GetStatusText(statusText);
            headError = "[" + intToStr(status) + "]" + statusText;
        }
    }
    if (!ok) {
        rep.fail(headError.empty() ? std::string("获取下载包信息失败!") : "获取下载包信息失败:" + headError);
        return false;
    }
    // A negative length or date means the server gave none and becomes 0, which later steps read
    // as unknown.
    job.size = std::max<std::int64_t>(0, t->GetContentLength());
    job.date = std::max<std::int64_t>(0, t->GetFileDate());
    rep.info.total = job.size;
    // Refused before local files are touched or a body is requested.
    if (s_.maxDownloadSize < job.size) {
        rep.fail(kTooLargeText);
        return false;
    }
    return true;
}

// Decides from the target, the partial file and its state file whether anything is to be fetched,
// and from where.
std::optional<std::int32_t> THttpClient::settleFromLocalFiles(DownloadJob& job, Reporter& rep, std::string& path,
                                                              const HttpHeaders* headers, std::int32_t tag) {
    // Nothing is transferred when size and date of the target match the server's.
    if (FileCurrent(job.target, job.size, job.date)) return rep.alreadyCurrent(job.size);
    // A handler that sets this skips the look at the partial file: resume stays false, any old
    // partial file is removed below, and the download starts afresh.
    bool handled = false;
    if (s_.onBeforeRequest)
        s_.onBeforeRequest(this, path, handled, true, job.size, job.start, headers, "GET", tag, job.target);
    const std::string dateText = ServerDateText(job.date);
    if (!handled && job.size != 0 && FileSize(job.tmp) >= 0) {
        win::IniFile state;
        // The partial file is continued just when its state file names the same size and date as
        // the server does now; otherwise the file on the server has changed and old and new bytes
        // would be mixed. Without a server date the size decides alone.
        if (state.load(job.sdc) && state.readString("server", "ContentLen", "") == intToStr(job.size) &&
            (job.date == 0 || state.readString("server", "LastModified", "") == dateText)) {
            long long saved = 0;
            tryParseInt(state.readString("download", "downloadedSize", "0"), saved);
            // The smaller of the two is taken: the state file lags behind by up to a buffer, and
            // the file itself may be shorter than noted.
            std::int64_t start = std::min<std::int64_t>(FileSize(job.tmp), saved);
            if (start == job.size) return moveCompletePart(job, rep);
            // With a buffer of 131072, 500000 bytes on disk and 393216 noted, the GET continues at
            // 262144. A start no larger than the buffer goes back to 0.
            job.resume = true;
            // The last piece may not have reached the disk whole: fetch it again.
            job.start = start > s_.bufferSize ? start - s_.bufferSize : 0;
        }
    }
    // Written before the body is fetched, so that a transfer broken off later can be recognised
    // and continued.
    win::WriteIniString(job.sdc, "server", "ContentLen", intToStr(job.size));
    win::WriteIniString(job.sdc, "server", "LastModified", dateText);
    // Bytes that are not continued must go, or they could be taken for part of the new file.
    if (!job.resume) RemoveFile(job.tmp);
    return std::nullopt;
}

// The partial file is complete already: only the move to the target's name was missing.
std::optional<std::int32_t> THttpClient::moveCompletePart(DownloadJob& job, Reporter& rep) {
    // Stamped before the rename, so the target does not appear under its name with another date.
    SetFileDate(job.tmp, job.date);
    // An existing target is removed first, and if that fails the rename is not tried.
    if ((FileSize(job.target) >= 0 && ::unlink(job.target.c_str()) != 0) ||
        !RenameIntoPlace(job.tmp, job.target)) {
        rep.fail("删除[" + job.target + "]文件失败:" + SystemMessage());
        return kDownloadFailed;
    }
    // The state file goes after the rename has worked; until then a failed move leaves both files
    // for the next attempt.
    RemoveFile(job.sdc);
    return rep.alreadyCurrent(job.size);
}

// The GET itself, tried again while no answer arrived.
void THttpClient::fetchBody(Connection& conn, const std::string& path, DownloadJob& job, const HttpHeaders* headers) {
    // The sink leaves its findings in the job, and nothing is returned: concludeTransfer reads the
    // outcome from there.
    IHttpTransfer* t = conn.transfer.get();
    auto sink = makeCom<DownloadSink>(job);
    const std::string lines = requestHeaders(headers);
    for (std::int32_t attempt = 0; attempt < std::max(1, s_.retryCount); ++attempt) {
        // Cleared for each attempt, so that an error overcome by a later attempt does not count.
        job.failure.clear();
        job.networkError.clear();
        if (t->Download(conn.base + path, lines, job.tmp, job.resume ? job.start : 0, sink.get())) break;
        std::string error;
        t->GetLastError(error);
        int failure = t->GetFailure();
        // The two kinds are kept apart because concludeTransfer words them differently. Failures
        // to write the file and answers over the limit are not cured by trying again; network
        // errors may be.
        if (failure == HTTP_TRANSFER_TOO_LARGE || failure == HTTP_TRANSFER_FILE) job.failure = error;
        else if (failure == HTTP_TRANSFER_NETWORK) job.networkError = error;
        // Once bytes have arrived or the sink has decided, there is no further attempt. With
        // retryCount 3, a 404 ends the loop at the first attempt, while a network error before the
        // first byte leads to up to three.
        if (job.opened || job.current || job.cancelled || !job.failure.empty()) break;
    }
}

// Turns what the GET brought into the download's result.
std::int32_t THttpClient::concludeTransfer(DownloadJob& job, Reporter& rep, bool& repeatDue) {
    // This and the cancelling are tested before the errors: in both cases the sink itself stopped
    // the transfer, which then also ends without success.
    if (job.current) {
        rep.info.total = job.size;
        return rep.alreadyCurrent(job.size);
    }
    if (job.cancelled) return rep.end(kDownloadCancelled, job.present);
    // Whether the file was opened decides two things: before that, the text says that the request
    // failed and no end report follows; afterwards the message stands alone and the end report
    // gives the bytes present.
    if (!job.failure.empty()) {
        rep.fail(job.opened || job.failure == kTooLargeText ? job.failure : "发送下载请求失败:" + job.failure);
        return job.opened ? rep.end(kDownloadFailed, job.present) : kDownloadFailed;
    }
    if (!job.networkError.empty()) {
        if (!job.opened) {
            rep.fail("发送下载请求失败:" + job.networkError);
            return kDownloadFailed;
        }
        rep.fail("从网络读取文件失败:" + job.networkError);
        return rep.end(kDownloadFailed, job.present);
    }
    // Notes the remainder that did not fill a buffer, so that a repeat after a short file
    // continues from the true position.
    if (job.resumeCheck && job.sinceState > 0)
        win::WriteIniString(job.sdc, "download", "downloadedSize", intToStr(job.present));
    // The last chance to cancel before the file takes its name; the partial file and its state
    // then stay for a later download.
    if (rep.report(kDownloadProgress)) return rep.end(kDownloadCancelled, job.present);

    std::int64_t tmpSize = FileSize(job.tmp);
    // The first short file leads to another pass, which with resumeCheck on continues the partial
    // file. A second one in a row is an error.
    if (job.size != 0 && tmpSize < job.size) {
        if (s_.shortRetryDone == 0) {
            s_.shortRetryDone = 1;
            repeatDue = true;
            return kDownloadFailed;
        }
        s_.shortRetryDone = 0;
        rep.fail("下载文件小于服务器上记录的大小，请重试!");
        return rep.end(kDownloadFailed, job.present);
    }
    // A file that is too long cannot be continued, so it is removed together with its state file,
    // and the next download starts from nothing.
    if (job.size != 0 && tmpSize > job.size) {
        rep.fail("下载文件大于服务器上记录的大小，请重试!");
        DeleteDownloadFiles(job.target);
        return rep.end(kDownloadFailed, job.present);
    }
    return placeFinishedFile(job, rep);
}

// The finished file takes the server's date and the target's name.
std::int32_t THttpClient::placeFinishedFile(DownloadJob& job, Reporter& rep) {
    RemoveFile(job.sdc);
    // The date has to be on the file before it gets its name: FileCurrent compares it at the next
    // download to see that nothing needs fetching.
    SetFileDate(job.tmp, job.date);
    // Evaluated left to right: a target that cannot be removed fails without a rename, and a
    // missing one goes straight to it.
    if ((FileSize(job.target) >= 0 && ::unlink(job.target.c_str()) != 0) ||
        !RenameIntoPlace(job.tmp, job.target)) {
        rep.fail("删除[" + job.target + "]文件失败:" + SystemMessage());
        return rep.end(kDownloadFailed, job.present);
    }
    return rep.end(kDownloadOk, job.present);
}

// A client of its own with default settings, independent of the shared one.
ComPtr<IHttpClient> NewHttpClient() { return ComPtr<IHttpClient>(makeCom<THttpClient>()); }

// The same object for each caller, so a setting changed on it is seen by the others and copied by
// later clones. Clone it before changing settings for one purpose, as the download manager does.
ComPtr<IHttpClient> DefaultHttpClient() {
    static const ComPtr<IHttpClient> client = NewHttpClient();
    return client;
}

}  // namespace qwt::shell::download
