#pragma once
// The host's HTTP client over libcurl. Synchronous posts run on the caller's thread; the
// asynchronous ones run on one worker thread per client that drives them all at once.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/intf/httpclient.h"

namespace qwt::http {

// What one request needs of the client's settings, copied when it starts so that a later
// SetServer or SetProxy does not change a request already under way.
struct Settings {
    bool useSSL = false;
    std::string baseUrl;
    int timeoutSec = 0;  // 0 = the default
    int proxyKind = 0;
    std::string proxyHost;
    int proxyPort = 0;
    int proxyTimeoutSec = 0;
    std::string proxyUser;
    std::string proxyPassword;
    std::string trustedCertFile;  // absolute; empty = the system's store
    std::string clientInfo;
    std::string logPath;
    bool deleteNetFile = true;
};

// One exchange with the server, with everything the transfer reads and writes.
struct Exchange;

struct Outcome {
    int code = HTTP_OK;
    long status = 0;
    std::string contentType;
    std::string body;
    std::string error;  // the failure's text in Chinese, empty on success
};

class THttpClient final : public ComObject<IHttpClient> {
public:
    // programFolder: where "Common/Platform.ini" names the trusted certificates.
    explicit THttpClient(std::string programFolder);
    ~THttpClient() override;

    void SetUseSSL(bool value) override;
    void SetSSLMethod(TSSLMethod method) override;
    void SetServer(int reserved, const std::string& url, int port, int timeout, int reserved2,
                   int reserved3) override;
    void GetBaseURL(std::string& out) override;
    void SetProxy(int kind, const std::string& host, int port, int timeout, const std::string& user,
                  const std::string& password) override;
    bool Prepare(bool reserved) override;
    void SetDeleteNetFile(bool value) override;
    void SetClientInfo(const std::string& info) override;
    void SetLogPath(const std::string& folder) override;
    void GetLogPath(std::string& out) override;

    void Connect() override;
    int GetConnectState() override;
    void GetLastErrorText(std::string& out) override;

    void NewRequestForm(ComPtr<IMultiPartFormDataEncoder>& out) override;
    void NewResponse(ComPtr<IQXHttpResponse>& out) override;
    void NewCustomerReqHeader(ComPtr<ICustomerReqHeader>& out) override;
    bool PostForm(IMultiPartFormDataEncoder* form, IQXHttpResponse* response, int reserved) override;
    bool Post(const std::string& url, ICustomerReqHeader* header, const std::string& request, std::string& response,
              int reserved) override;
    bool PostData(const std::string& url, const std::string& request, std::string& response) override;

    int NewAsynTag() override;
    int AsynPost(int tag, const std::string& url, const std::string& request) override;
    bool FetchAsynResult(int tag, std::string& response, int waitMs, int& requestId, int reserved) override;
    void CancelAsyn(int tag) override;
    int GetAsynCount() override;

private:
    struct AsyncResult {
        int id;
        int tag;
        Outcome outcome;
    };

    Settings snapshot();
    void setState(const Outcome& o);
    // Builds an exchange for the URL (already checked) with the identity headers of this moment.
    std::unique_ptr<Exchange> newExchange(const Settings& cfg, const std::string& url, bool head);
    Outcome runSync(Exchange& ex);
    bool postBytes(const std::string& url, ICustomerReqHeader* header, const std::string& request,
                   std::string& response);

    void startWorker();
    void workerLoop();

    const std::string programFolder_;

    std::mutex mutex_;  // guards the settings and the state below
    Settings settings_;
    TSSLMethod sslMethod_ = TSSLMethod::smTLSv1;
    bool prepared_ = false;
    int connectState_ = HTTP_OK;
    std::string lastError_;

    std::mutex easyMutex_;
    void* idleEasy_ = nullptr;  // owned: one kept handle so that synchronous posts reuse connections

    // Asynchronous posts: guarded by asyncMutex_.
    std::mutex asyncMutex_;
    std::condition_variable resultReady_;
    void* multi_ = nullptr;  // owned; driven only by the worker (wake-up from any thread)
    std::thread worker_;
    bool stopping_ = false;
    int nextId_ = 1;
    int nextTag_ = 1;
    std::map<int, int> pending_;                       // id -> tag of every request not yet fetched
    std::deque<std::unique_ptr<Exchange>> queued_;     // handed to the worker on its next turn
    std::vector<int> cancelled_;                       // ids the worker must abort
    std::deque<AsyncResult> results_;                  // finished, in order of completion
};

// A new client; the trusted-certificate setting is read from the program folder.
ComPtr<IHttpClient> NewHttpClient(const std::string& programFolder);

}  // namespace qwt::http
