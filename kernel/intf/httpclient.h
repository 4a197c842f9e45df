#pragma once
// The host's HTTP client, its multipart request form, its response object and its custom-header
// object. The shared client is the named service "Default"; the network managers' private
// clients are new instances of the class registered under the string form of IHttpClient's GUID.
//
// Bodies ("streams") are byte strings: the caller encodes request texts, and answers arrive as
// the server sent them (UTF-8 for the JSON channels).
//
// Every post also carries the request identity that the managers put into the factory's global
// values just before posting ("DJXH", "NSRSBH", "VERSION", "REQSOURCE", "token", and on the
// cloud and tax-risk channels "bsydah", "dlfs", "swjgDm", "xzqhDm", "mac", "sfpz", ...): the
// client sends each one that is set as a request header of the same name. A header value with
// bytes outside printable ASCII, or with "%", goes percent-encoded (UTF-8) as a whole.
//
// TLS: peer and host are always verified, never below TLS 1.2; the URL's scheme ("https" in any
// letter case) decides, and the trusted certificates come from "TrustedCertFile" of [Security]
// in the program folder's Common/Platform.ini (empty: the system's store).
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/gvconfig.h"  // TSSLMethod

namespace qwt {

// Named request headers of one post.
struct ICustomerReqHeader : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{789BA289-ADCB-4F6D-807B-3D2B2E7276F3}");
    // Empty when the header is not set.
    virtual void GetHeaderValue(const std::string& name, std::string& out) = 0;
    // An empty value removes the header.
    virtual void SetHeaderValue(const std::string& name, const std::string& value) = 0;
    virtual void Clear() = 0;

protected:
    ~ICustomerReqHeader() = default;
};

// A multipart/form-data request: text fields and file parts, sent in the order they were added.
struct IMultiPartFormDataEncoder : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{5B0F2E71-3C8A-4D19-A6E2-7D41C9B80F35}");
    virtual void Reset() = 0;
    virtual void AddField(const std::string& name, const std::string& value) = 0;
    // The file is read when the form is posted; false when it does not exist now.
    virtual bool AddFile(const std::string& name, const std::string& fileName) = 0;
    virtual int GetFieldCount() = 0;

protected:
    ~IMultiPartFormDataEncoder() = default;
};

// The answer of a form post: the multipart fields the server sent back, and its "DATA" part
// (or, for a plain answer, the whole body).
struct IQXHttpResponse : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{9E4D6A13-58B2-4C07-8F3A-2B6C1D7E9A40}");
    virtual void Clear() = 0;
    // Empty when the answer has no such field.
    virtual void GetFieldValue(const std::string& name, std::string& out) = 0;
    // Writes the answer's data part to the file (replacing it); false on failure or no data.
    virtual bool SaveDataToFile(const std::string& fileName) = 0;
    virtual void GetData(std::string& out) = 0;
    virtual int GetStatusCode() = 0;

protected:
    ~IQXHttpResponse() = default;
};

// Error codes of the client (GetConnectState and the failed posts).
enum : int {
    HTTP_OK = 0,
    HTTP_ERR_NOT_PREPARED = 10001,  // Prepare was not called or failed
    HTTP_ERR_NO_SERVER = 10002,     // SetServer was never called with a usable URL
    HTTP_ERR_CONNECT = 10003,       // the server could not be reached (refused, DNS, proxy)
    HTTP_ERR_TIMEOUT = 10004,
    HTTP_ERR_TLS = 10005,           // handshake or certificate verification failed
    HTTP_ERR_STATUS = 10006,        // the server answered with an HTTP status other than 2xx
    HTTP_ERR_IO = 10007,            // a request file could not be read or an answer not written
    HTTP_ERR_CANCELLED = 10008,
};

struct IHttpClient : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{B090CDDC-4970-4487-9A80-11BCEC534A97}");

    // --- Set-up ----------------------------------------------------------------------------
    virtual void SetUseSSL(bool value) = 0;
    // Only the floor: connections never use less than TLS 1.2, whatever the method says.
    virtual void SetSSLMethod(TSSLMethod method) = 0;
    // url is the base address ("http[s]://host:port[/path]"); the time-out is in seconds
    // (0 = the client's default). The first and the last two arguments are reserved.
    virtual void SetServer(int reserved, const std::string& url, int port, int timeout, int reserved2,
                           int reserved3) = 0;
    virtual void GetBaseURL(std::string& out) = 0;
    // kind 0 = HTTP proxy, 1 = SOCKS5; timeout in seconds.
    virtual void SetProxy(int kind, const std::string& host, int port, int timeout, const std::string& user,
                          const std::string& password) = 0;
    // Makes the client usable (idempotent); false when it cannot be.
    virtual bool Prepare(bool reserved) = 0;
    // Whether the client removes its own transfer files (request and answer copies in the log folder).
    virtual void SetDeleteNetFile(bool value) = 0;
    // Key=value lines (CR LF separated) the client sends as its identification header.
    virtual void SetClientInfo(const std::string& info) = 0;
    // The folder where the client writes its log of each exchange (created when missing).
    virtual void SetLogPath(const std::string& folder) = 0;
    virtual void GetLogPath(std::string& out) = 0;

    // --- Connection test -------------------------------------------------------------------
    // Tries the server; GetConnectState tells the outcome (0 = reachable).
    virtual void Connect() = 0;
    virtual int GetConnectState() = 0;
    // The text of the last failure (empty after a success).
    virtual void GetLastErrorText(std::string& out) = 0;

    // --- Synchronous posts -----------------------------------------------------------------
    virtual void NewRequestForm(ComPtr<IMultiPartFormDataEncoder>& out) = 0;
    virtual void NewResponse(ComPtr<IQXHttpResponse>& out) = 0;
    // nil when the client offers no custom headers.
    virtual void NewCustomerReqHeader(ComPtr<ICustomerReqHeader>& out) = 0;
    // Posts the form to the base URL. True when an answer arrived (it is then in response);
    // false sets GetConnectState to the error code.
    virtual bool PostForm(IMultiPartFormDataEncoder* form, IQXHttpResponse* response, int reserved) = 0;
    // Posts a body to the full URL with the optional extra headers; true when an answer arrived.
    virtual bool Post(const std::string& url, ICustomerReqHeader* header, const std::string& request,
                      std::string& response, int reserved) = 0;
    // The same without extra headers (the tax-risk channel).
    virtual bool PostData(const std::string& url, const std::string& request, std::string& response) = 0;

    // --- Asynchronous posts ----------------------------------------------------------------
    // A new tag for a group of asynchronous requests: above 0 (0 stands for every request) and
    // different from every tag this client handed out before, for the next 2^31 - 1 calls.
    virtual int NewAsynTag() = 0;
    // Starts a post; the request id (> 0), or 0 when it was not sent.
    virtual int AsynPost(int tag, const std::string& url, const std::string& request) = 0;
    // Waits up to waitMs (0 = only what has arrived) for an answer of one of the tag's requests
    // (tag 0: of any request), oldest answer first.
    // True when one is in response; requestId tells which. A failed request also ends with true,
    // an empty response and GetConnectState set for it.
    virtual bool FetchAsynResult(int tag, std::string& response, int waitMs, int& requestId, int reserved) = 0;
    // Forgets (and aborts) the tag's requests; tag 0: every request.
    virtual void CancelAsyn(int tag) = 0;
    // Requests whose answer has not been fetched yet (under way or waiting to be fetched).
    virtual int GetAsynCount() = 0;

protected:
    ~IHttpClient() = default;
};

}  // namespace qwt
