#pragma once
// The host's plain HTTP transfer: one request at a time with its answer in memory or streamed to
// a file, the Range resume of a partly downloaded file, the digest check of a finished one, and
// the proxy the caller chose. The download framework's client sits on it, so that the host's
// transports are the only code that speaks HTTP. A new instance per user comes from the factory:
// CreateService with the string form of IHttpTransfer's GUID as the class name.
//
// TLS: peer and host are always verified. Only http and https are spoken, on the first request
// and after redirects (at most five).
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/com/com.h"

namespace qwt {

// Why the last request failed (GetFailure).
enum : int {
    HTTP_TRANSFER_OK = 0,
    HTTP_TRANSFER_NETWORK = 1,    // no answer: refused, DNS, TLS, time-out, or the answer broke off
    HTTP_TRANSFER_STOPPED = 2,    // the sink asked to stop
    HTTP_TRANSFER_TOO_LARGE = 3,  // the answer went past the size cap
    HTTP_TRANSFER_FILE = 4,       // the download file could not be opened or written
};

// What a running request reports; false from either call stops the request.
struct IHttpTransferSink : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3C1F6B52-7E0A-4A8D-9B31-5D27E4F0A6C8}");
    // The final answer's status line and headers are in, before its first body byte (also for an
    // answer without a body). length: the announced size (-1 when none); date: Last-Modified in
    // Unix seconds (0 when none).
    virtual bool OnResponse(int status, const std::string& statusText, std::int64_t length, std::int64_t date) = 0;
    // Body bytes arrived. For a download they are on disk already and present is the file's size
    // (one call with no bytes right after the file was opened); otherwise present counts the
    // answer's bytes.
    virtual bool OnData(const char* data, std::size_t size, std::int64_t present) = 0;

protected:
    ~IHttpTransferSink() = default;
};

struct IHttpTransfer : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{8A4E21D7-0F63-4C5B-A1E9-6B7D3C2F9E14}");

    // --- Settings, kept for every later request --------------------------------------------
    virtual void SetUserAgent(const std::string& value) = 0;
    // Milliseconds to connect, and without a byte before a transfer fails; 0 = no limit.
    virtual void SetTimeOut(int ms) = 0;
    // The receive buffer, clamped to 1 KB .. 512 KB.
    virtual void SetBufferSize(int bytes) = 0;
    // The proxy: empty = direct (the environment's variables never decide); "HTTP=host:port",
    // "HTTPS=host:port", "SOCKS=host:port", "host:port" or a proxy URL. An empty user sends none.
    virtual void SetProxy(const std::string& server, const std::string& user, const std::string& password) = 0;
    // The server's login when the URL carries none; empty = none.
    virtual void SetLogin(const std::string& user, const std::string& password) = 0;
    // Answers (in memory or in a download file) are refused past this many bytes.
    virtual void SetMaxAnswerSize(std::int64_t bytes) = 0;

    // Splits an absolute URL; false when it is none or a part is past its bound. port: the
    // scheme's default when the URL names none; extra: query and fragment with "?" and "#".
    virtual bool CrackUrl(const std::string& url, std::string& scheme, std::string& host, int& port,
                          std::string& user, std::string& password, std::string& path, std::string& extra) = 0;

    // --- Requests --------------------------------------------------------------------------
    // One request: headers are "Name:value" lines separated by CR LF; body null sends none (a
    // POST then sends an empty one). The body of the answer goes to the sink when there is one,
    // else into answer. True when an answer arrived whole, whatever its status.
    virtual bool Request(const std::string& verb, const std::string& url, const std::string& headers,
                         const std::string* body, std::string& answer, IHttpTransferSink* sink) = 0;
    // A GET whose body is written into file from offset start: a Range request when start > 0,
    // the file (created 0600) cut to start first, or emptied when start is 0. The sink's
    // OnResponse decides before the file is touched. True when the answer arrived whole.
    virtual bool Download(const std::string& url, const std::string& headers, const std::string& file,
                          std::int64_t start, IHttpTransferSink* sink) = 0;

    // --- The last request's answer and failure ---------------------------------------------
    virtual int GetStatus() = 0;
    virtual void GetStatusText(std::string& out) = 0;
    // Header lines of the final answer, CR LF separated.
    virtual void GetResponseHeaders(std::string& out) = 0;
    // The announced size, -1 when none.
    virtual std::int64_t GetContentLength() = 0;
    // Last-Modified in Unix seconds, 0 when none.
    virtual std::int64_t GetFileDate() = 0;
    // One of HTTP_TRANSFER_*.
    virtual int GetFailure() = 0;
    // The failure's text in Chinese; empty after a success.
    virtual void GetLastError(std::string& out) = 0;

    // --- Digests ---------------------------------------------------------------------------
    // The file's digest of the type ("md5" when empty, "sha1", "sha256"; any letter case) as
    // lower-case hexadecimal in actual, compared with expected (any letter case, spaces around
    // ignored). False when the type is unknown, the file unreadable or the digests differ; the
    // reason is in GetLastError.
    virtual bool CheckFileDigest(const std::string& file, const std::string& type, const std::string& expected,
                                 std::string& actual) = 0;

protected:
    ~IHttpTransfer() = default;
};

}  // namespace qwt
