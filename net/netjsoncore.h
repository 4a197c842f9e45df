#pragma once
// The JSON exchange that the JSON manager and the cloud-channel manager share: request bodies
// by mode, the identity published in the host's global values before each post, the answer
// reading, the synchronous feedback polling, the asynchronous post and fetch, and the token
// checks. Each manager supplies its client, its error information and its channel additions.
#include <cstdint>
#include <string>
#include <string_view>
#include <list>

#include "kernel/com/com.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/httpclient.h"
#include "kernel/intf/net.h"

namespace qwt {

// --- Pure helpers (no services needed) -----------------------------------------------------

// Request modes: a plain request, the first request of a feedback action, a feedback request.
enum class JsonMode : int { Plain = 0, First = 1, Feedback = 2 };

// The answer members the managers read, each as text: "" when missing, "null" for a null code,
// "" for a null message.
struct JsonAnswer {
    std::string type;
    std::string errorCode;
    std::string errorMessage;
    std::string reason;
};

// The text of one member of a JSON object: strings unquoted, other values as JSON text.
std::string JsonMemberText(const std::string& objectText, std::string_view member);

// Parses an answer; false when the text is no JSON object, nests too deep (tooDeep tells), or its
// "errorCode" or "errorMessage" is neither a text, a number nor null.
bool ParseJsonAnswer(const std::string& text, JsonAnswer& out, bool* tooDeep = nullptr);

// The request text for a mode: First sets "yblsh" in the caller's object, Feedback is
// {"yblsh": ...} alone, Plain is the text unchanged. Raises std::exception when the text is
// not a JSON object where one is needed.
std::string BuildJsonRequestText(const std::string& requestData, JsonMode mode, const std::string& yblsh);

// Whether the text is valid JSON within the nesting bound.
bool IsJsonText(const std::string& text);

// The six-digit region code: the agent's area code, or when empty the first six characters of
// the portal's area text, padded on the right with "0".
std::string RegionCodeFor(const std::string& areaCode, const std::string& areaText);

// --- The shared exchange -------------------------------------------------------------------

// One asynchronous request that is still held by a manager.
struct TReqDataInfo {
    std::int32_t Tag = 0;
    std::int32_t RequestId = 0;
    std::int32_t Stage = 0;  // 0 plain, 1 first request of a feedback action, 2 feedback request
    ComPtr<INetInfo> NetInfo;
    std::int32_t RemainTimes = 0;
    bool Collected = false;  // its answer (or its failure) was handed out by a fetch
};

// Texts that differ between the two channels.
struct JsonChannelNames {
    std::string cls;            // "TNetManagerJson": HttpPost, AsynHttpPost, Init entries
    std::string inner;          // "TNetManager": BuildHttpRequest and the feedback entries
    std::string fetchPending;   // entry when an asynchronous exchange runs out of feedback requests
    bool cloud = false;         // also "bsydah", "dlfs", "swjgDm", "xzqhDm", "mac"
};

class TJsonExchange {
public:
    TJsonExchange(const TJsonExchange&) = delete;
    TJsonExchange& operator=(const TJsonExchange&) = delete;

protected:
    explicit TJsonExchange(JsonChannelNames names);
    virtual ~TJsonExchange();

    virtual IErrorInfo* ExchangeErrorInfo() = 0;
    // The manager's private client; none when the global-variables service could not make one.
    virtual ComPtr<IHttpClient> ExchangeClient() = 0;
    // Lets the interface breathe between two feedback requests.
    virtual void WaitBetweenPolls(std::int64_t milliseconds, bool advance) = 0;
    // Whether the request may be posted at all (the cloud's company-state check); on false the
    // error information is set.
    virtual bool CheckBeforePost(INetInfo* /*info*/) { return true; }

    // INetManager operations as both channels implement them.
    std::int32_t ExchangeHttpPost(INetInfo* info);
    std::int32_t ExchangeAsynHttpPost(std::int32_t tag, INetInfo* info);
    std::int32_t ExchangeFetchData(std::int32_t tag, ComPtr<INetInfo>& out, std::int32_t wait);
    // ExchangeFetchData, then whether requests of the tag are left whose answer was not handed out.
    std::int32_t ExchangeFetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more, std::int32_t wait);
    void ExchangeCancel(std::int32_t tag);
    std::int32_t ExchangeAsynCount();
    // Init after the caller's SetNetParam: Prepare, DeleteNetFile, client information.
    std::int32_t PrepareClient();
    // The SSL switch (any letter case of "https") and the server of a channel, without a path.
    void ApplyServer(const std::string& host, int port, int timeout);

    const JsonChannelNames& names() const { return names_; }
    void SetError(std::int32_t code, const std::string& msg);

private:
    // An operation op of INetManager on info, counted as one network call: refused for a missing
    // request or an offline login, otherwise post() gives the result; an exception becomes the
    // error (-1). after() runs last, still inside the network call.
    template <class Post, class After>
    std::int32_t GuardedPost(const char* op, INetInfo* info, Post&& post, After&& after);
    std::int32_t PostRequest(INetInfo* info, JsonMode mode);
    std::int32_t CheckRequest(INetInfo* info, JsonMode mode);
    std::int32_t BuildHttpRequest(INetInfo* info, JsonMode mode);
    void ConfigBaseParams(INetInfo* info, JsonMode mode, std::string& url);
    std::int32_t ParseResponse(INetInfo* info, const std::string& response);
    void CheckTokenInvalid(INetInfo* info);
    std::int32_t PostAsynRequest(std::int32_t tag, INetInfo* info, std::int32_t& id, JsonMode mode);
    TReqDataInfo* FindReqDataInfo(std::int32_t tag, std::int32_t id);
    void RemoveReqDataInfos(std::int32_t tag);
    void WriteCloudValues(const std::string& actionCode, IKjywrInfo* agent);

    JsonChannelNames names_;
    std::string requestBody_;            // the body of the request being prepared
    std::list<TReqDataInfo> pending_;  // owned entries, in the order they were posted
};

}  // namespace qwt
