/*
 * Answers posts from a queue that the test fills beforehand, so an exchange runs without a
 * network. Synchronous posts and asynchronous fetches draw on the same queue, one entry each, so
 * the script must follow the order in which the manager collects answers. An asynchronous post
 * only records the request and a pending id; its answer is taken when its tag is fetched. The
 * manager subclasses return this client from their exchange hook, and afterwards the test reads
 * what was sent.
 */
#pragma once
// A private HTTP client that answers from a script, for the exchange rules that the stand-in
// cannot be made to show (a "null" error code, answers that break off), and managers that post
// through it instead of their global-variables client.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/intf/httpclient.h"
#include "net/netcloud.h"
#include "net/netjson.h"

namespace qwt::test {

class ScriptedClient : public ComObject<IHttpClient> {
public:
    struct Sent {
        std::string url;
        std::string body;
        // Stays 0 for a synchronous post.
        int tag = 0;
    };
    // Answers in order; nullopt: the request never reached a server.
    std::deque<std::optional<std::string>> answers;
    std::vector<Sent> sent;
    std::string baseUrl = "http://127.0.0.1:9";
    std::string logPath;
    // Post leaves this alone even when its answer breaks off, so a test of a synchronous failure
    // sets it itself; FetchAsynResult overwrites it.
    int connectState = HTTP_OK;

    void answer(std::string text) { answers.emplace_back(std::move(text)); }
    void breakOff() { answers.emplace_back(std::nullopt); }

    void SetUseSSL(bool) override {}
    void SetSSLMethod(TSSLMethod) override {}
    void SetServer(int, const std::string& url, int, int, int, int) override { baseUrl = url; }
    void GetBaseURL(std::string& out) override { out = baseUrl; }
    void SetProxy(int, const std::string&, int, int, const std::string&, const std::string&) override {}
    bool Prepare(bool) override { return true; }
    void SetDeleteNetFile(bool) override {}
    void SetClientInfo(const std::string&) override {}
    void SetLogPath(const std::string& folder) override { logPath = folder; }
    void GetLogPath(std::string& out) override { out = logPath; }
    void Connect() override {}
    int GetConnectState() override { return connectState; }
    void GetLastErrorText(std::string& out) override { out = connectState ? "connection refused" : ""; }
    void NewRequestForm(ComPtr<IMultiPartFormDataEncoder>& out) override { out = nullptr; }
    void NewResponse(ComPtr<IQXHttpResponse>& out) override { out = nullptr; }
    void NewCustomerReqHeader(ComPtr<ICustomerReqHeader>& out) override { out = nullptr; }
    bool PostForm(IMultiPartFormDataEncoder*, IQXHttpResponse*, int) override { return false; }
    bool Post(const std::string& url, ICustomerReqHeader*, const std::string& request, std::string& response,
              int) override {
        // Recorded before the answer is drawn, so a request that breaks off still counts as sent.
        sent.push_back({url, request, 0});
        return next(response);
    }
    bool PostData(const std::string& url, const std::string& request, std::string& response) override {
        return Post(url, nullptr, request, response, 0);
    }
    int NewAsynTag() override { return ++lastTag_; }
    int AsynPost(int tag, const std::string& url, const std::string& request) override {
        sent.push_back({url, request, tag});
        pending_.push_back({tag, ++lastId_});
        return lastId_;
    }
    bool FetchAsynResult(int tag, std::string& response, int, int& requestId, int) override {
        // Takes the oldest request of the tag: with {21,1}, {22,2}, {21,3} pending, fetching 21
        // gives id 1, then 3. The answer is the queue's front, whichever request it was written
        // for.
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->first != tag) continue;
            requestId = it->second;
            pending_.erase(it);
            // A broken-off request is still finished: the fetch returns true, and only the state
            // and the empty response show the failure.
            if (!next(response)) {
                response.clear();
                connectState = HTTP_ERR_CONNECT;
            } else {
                connectState = HTTP_OK;
            }
            return true;
        }
        return false;
    }
    void CancelAsyn(int tag) override {
        // The script keeps its entries, so an answer meant for a cancelled request goes to the
        // next taker.
        std::erase_if(pending_, [tag](const auto& p) { return p.first == tag; });
    }
    int GetAsynCount() override { return static_cast<int>(pending_.size()); }

private:
    bool next(std::string& response) {
        // A used-up script behaves like a break-off; both leave the response untouched.
        if (answers.empty()) return false;
        auto a = std::move(answers.front());
        answers.pop_front();
        if (!a) return false;
        response = *a;
        return true;
    }
    std::vector<std::pair<int, int>> pending_;  // tag, request id
    int lastId_ = 0;
    int lastTag_ = 0;
};

class ScriptedJsonManager : public TNetManagerJson {
public:
    ComPtr<ScriptedClient> client = makeCom<ScriptedClient>();

protected:
    ComPtr<IHttpClient> ExchangeClient() override { return client; }
};

class ScriptedCloudManager : public TNetManagerCloud {
public:
    ComPtr<ScriptedClient> client = makeCom<ScriptedClient>();

protected:
    ComPtr<IHttpClient> ExchangeClient() override { return client; }
};

}  // namespace qwt::test
