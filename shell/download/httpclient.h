#pragma once
// The download framework's HTTP client: downloads a file with resumption, checks it against the
// server's size and date, reports progress to a handler, and offers plain GET, POST and HEAD
// requests. The bytes travel through the host's plain transfer (kernel/intf/httptransfer.h),
// reached through the service factory; this client keeps the download's policy: the state file,
// when to resume, the progress reports. TLS certificates and host names are always verified.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/httptransfer.h"

namespace qwt::shell::download {

struct IHttpClient;

// Access types.
inline constexpr std::uint8_t kAccessDirect = 0;
inline constexpr std::uint8_t kAccessSystem = 1;  // the user's proxy settings (proxylookup.h)
inline constexpr std::uint8_t kAccessProxy = 2;   // through ProxyServer

// Kinds of a progress report.
inline constexpr std::uint8_t kDownloadStart = 0;
inline constexpr std::uint8_t kDownloadProgress = 1;
inline constexpr std::uint8_t kDownloadEnd = 2;
inline constexpr std::uint8_t kDownloadError = 3;
inline constexpr std::uint8_t kDownloadException = 4;

// Results of Download.
inline constexpr std::int32_t kDownloadOk = 0;
inline constexpr std::int32_t kDownloadFailed = -1;
inline constexpr std::int32_t kDownloadCancelled = 1;

inline constexpr std::int64_t kDefaultMaxDownloadSize = 2097152000;  // 0x7D000000
inline constexpr std::int32_t kDefaultBufferSize = 131072;
inline constexpr std::int32_t kDefaultTimeOut = 60000;

// The progress record handed to a download's handler.
struct THttpDownloadInfo {
    std::uint8_t valid = 1;
    std::uint8_t kind = kDownloadStart;
    std::int64_t done = 0;   // bytes of the file present so far
    std::int64_t total = 0;  // announced size, 0 when none
    std::int32_t tag = 0;
    std::string tagText;     // what the download manager passes along (its "Url" and "Desc")
    std::string message;     // error text of kinds 3 and 4
    std::int64_t remaining = -1;  // ms
    std::string remainingText;
    std::int64_t speed = 0;  // bytes per second
    std::string speedText;
    std::uint8_t alreadyCurrent = 0;
    std::int32_t resultSoFar = -1;
};

// The handler; cancel is false on entry, a handler sets it to stop the download.
using DownloadHandler = std::function<void(const THttpDownloadInfo& info, bool& cancel)>;
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The raw response headers (CR LF separated) and the response's Last-Modified date (Unix
// seconds, 0 when none).
struct HttpResponseInfo {
    std::string headers;
    std::int64_t date = 0;
};

// May replace the request path of a download; sets handled to do so.
using BeforeRequestHandler =
    std::function<void(IHttpClient* client, std::string& path, bool& handled, bool resume, std::int64_t size,
                       std::int64_t start, const HttpHeaders* headers, const std::string& verb, std::int32_t tag,
                       const std::string& target)>;

inline constexpr std::int32_t kSchemeHttp = 3;
inline constexpr std::int32_t kSchemeHttps = 4;

struct TURLParts {
    std::int32_t scheme = 0;  // 3 HTTP, 4 HTTPS, 0 any other
    std::string schemeName;
    std::string host;
    std::int32_t port = 0;
    std::string user;
    std::string password;
    std::string path;
    std::string extra;  // query and fragment, with their "?" and "#"
};

struct IHttpClient : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{17447337-0737-4A11-981B-73C885598DCD}");

    virtual std::string GetAgentName() = 0;
    virtual std::uint8_t GetAccessType() = 0;
    virtual std::int32_t GetTimeOut() = 0;
    virtual std::string GetProxyServer() = 0;
    virtual std::string GetProxyUser() = 0;
    virtual std::string GetProxyPassword() = 0;
    virtual std::int64_t GetMaxDownloadSize() = 0;
    virtual std::int32_t GetBufferSize() = 0;
    virtual std::int32_t GetRetryCount() = 0;
    virtual bool GetResumeCheck() = 0;
    virtual BeforeRequestHandler GetOnBeforeRequest() = 0;
    virtual std::string GetLastError() = 0;
    virtual void SetAgentName(const std::string& value) = 0;
    virtual void SetAccessType(std::uint8_t value) = 0;
    virtual void SetTimeOut(std::int32_t value) = 0;
    virtual void SetProxyServer(const std::string& value) = 0;
    virtual void SetProxyUser(const std::string& value) = 0;
    virtual void SetProxyPassword(const std::string& value) = 0;
    virtual void SetMaxDownloadSize(std::int64_t value) = 0;
    virtual void SetBufferSize(std::int32_t value) = 0;
    virtual void SetRetryCount(std::int32_t value) = 0;
    virtual void SetResumeCheck(bool value) = 0;
    virtual void SetOnBeforeRequest(BeforeRequestHandler handler) = 0;
    virtual ComPtr<IHttpClient> Clone() = 0;
    virtual void ResetDefaults() = 0;
    virtual bool Head(const std::string& url, const HttpHeaders* headers) = 0;
    virtual bool CrackUrl(const std::string& url, TURLParts& parts) = 0;
    virtual std::string NewTempFileName(const std::string& extension) = 0;
    virtual std::int32_t Download(const std::string& url, const std::string& target, const DownloadHandler& handler,
                                  std::int32_t tag, const HttpHeaders* headers) = 0;
    virtual bool DeleteDownloadFiles(const std::string& target) = 0;
    virtual std::string StateFileName(const std::string& target) = 0;
    virtual std::string TempFileName(const std::string& target) = 0;
    virtual std::int64_t DownloadedSize(const std::string& target) = 0;
    virtual bool Get(const std::string& url, const HttpHeaders* headers, std::string& response,
                     HttpResponseInfo* info) = 0;
    virtual bool GetStream(const std::string& url, const HttpHeaders* headers, std::string& responseStream,
                           HttpResponseInfo* info) = 0;
    virtual bool Post(const std::string& url, const HttpHeaders* headers, std::string& response,
                      const std::string& request, HttpResponseInfo* info) = 0;
    virtual bool PostStream(const std::string& url, const HttpHeaders* headers, std::string& response,
                            const std::string& requestStream, HttpResponseInfo* info) = 0;
    virtual bool PostText(const std::string& url, const HttpHeaders* headers, std::string& responseStream,
                          const std::string& request, HttpResponseInfo* info) = 0;
    virtual bool PostStreams(const std::string& url, const HttpHeaders* headers, std::string& responseStream,
                             const std::string& requestStream, HttpResponseInfo* info) = 0;
    virtual bool Request(const std::string& verb, const std::string& url, std::string& response,
                         const std::string& request, HttpResponseInfo* info, const HttpHeaders* headers) = 0;

protected:
    ~IHttpClient() = default;
};

// A new client with the defaults.
ComPtr<IHttpClient> NewHttpClient();
// The library's default client; callers take a Clone and configure the clone.
ComPtr<IHttpClient> DefaultHttpClient();

// A new plain transfer from the host's factory; null when the host offers none.
ComPtr<IHttpTransfer> HostHttpTransfer();

// "1024.00B", "1.00KB", ..., "--" for a negative size.
std::string FormatSizeText(std::int64_t bytes);
// "01:01:01", "1天 ", "大于999天...", "--:--:--" for a negative time.
std::string FormatTimeText(std::int64_t ms);
// Runs of bytes above 127 percent-encoded (lower-case hexadecimal); everything else as it is.
std::string EncodeUrl(const std::string& url);

}  // namespace qwt::shell::download
