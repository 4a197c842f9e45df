/*
 * Posts a JSON request to the tax-risk server and turns the JSON answer into a return code and
 * error texts. HttpPost leads: it checks the head and the data, has TestConnect configure the
 * client again, lets buildHttpRequest prepare the body, posts it and leaves the verdict to
 * readAnswer. The body passes between these steps in requestBody_, and failures go into the
 * manager's one error information, so two exchanges must not overlap on one manager. Standard
 * exceptions end in the log or the error information, and HttpPost then returns -1.
 */
#include "net/netsxfw.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "net/netregister.h"
#include "net/netinfo.h"
#include "net/netsettings.h"

namespace qwt {

namespace {

// The member pointer lets one helper serve the agent's text getters. A missing agent gives an
// empty text, so callers need no check of their own.
std::string agentText(IKjywrInfo* agent, void (IKjywrInfo::*getter)(std::string&)) {
    std::string s;
    if (agent) (agent->*getter)(s);
    return s;
}

// A member of the answer as text: strings unquoted, other values as JSON, missing empty.
std::string memberText(const nlohmann::json& obj, const char* name) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // A numeric code 500 becomes "500", and a nested object becomes its compact JSON text.
    return it->dump();
}

}  // namespace

std::string TNetManagerSxfw::LogCut(const std::string& text) {
    std::string cut = u8Substr(text, 0, 200);
    cut = replaceAll(replaceAll(cut, "\r", " "), "\n", " ");
    // Each line break was replaced by one space, so the sizes still tell whether anything was cut.
    // A text of 500 ASCII characters ends with "...(500字节)", the full size in bytes.
    if (cut.size() < text.size()) cut += "...(" + std::to_string(text.size()) + "字节)";
    return cut;
}

// Fetches the client held by the global variables and throws instead of returning null, so callers
// use the result without a test.
ComPtr<IHttpClient> TNetManagerSxfw::httpClient() {
    ComPtr<IHttpClient> client;
    GetGlobalVars()->GetGlobalSxfwHttpClient(client);
    if (!client) throw std::runtime_error("创建税险服务平台网络通信接口失败！");
    return client;
}

void TNetManagerSxfw::SetNetParam() {
    TraceScope trace("TNetManagerSXFW.SetNetParam");
    try {
        auto client = httpClient();
        const std::string file = SubAppPath() + kSxfwCommunicationFile;
        SxfwServerInfo server;
        std::string error;
        switch (ReadSxfwCommunication(file, server, error)) {
            case SxfwReadResult::Missing:
                LogError("[TNetManagerSXFW.SetNetParam] 税险服务网络配置文件不存在！");
                return;
            case SxfwReadResult::NotXml:
                LogError("[TNetManagerSXFW.SetNetParam] 解析税险服务网络配置文件失败！");
                return;
            // The catch below logs the reason, and the client keeps its previous server.
            case SxfwReadResult::Invalid:
                // Only what can be set from the valid elements is set: nothing without the port.
                throw std::runtime_error(error);
            case SxfwReadResult::Ok:
                break;
        }
        ApplySSL(client.get(), server.serverIp);
        // The port goes in twice: as written inside the address, where "host" and "8443" give
        // "host:8443", and as a number in its own argument.
        client->SetServer(0, trim(server.serverIp) + ":" + server.portText, server.port, server.timeout, 0, 0);
        ApplyPlatformProxy(client.get());
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerSXFW.SetNetParam]") + e.what());
    }
}

std::int32_t TNetManagerSxfw::Init() {
    TraceScope trace("TNetManagerSxfw.Init");
    try {
        // SetNetParam logs its own failures and returns nothing, so a missing server file does not
        // stop Init; a missing client or a refused Prepare does.
        SetNetParam();
        auto client = httpClient();
        if (!client->Prepare(false)) return -1;
        client->SetDeleteNetFile(!KeepNetFiles());
        return 0;
    } catch (const std::exception& e) {
        reportException("TNetManagerSxfw.Init", e.what());
        return -1;
    }
}

// Sends no request of its own. Its effect is to read the server file and proxy again, so HttpPost,
// which calls it each time, picks up settings changed since Init.
std::int32_t TNetManagerSxfw::TestConnect() {
    SetNetParam();
    return 0;
}

// Failures are logged and not returned: after one, such as a missing sub-application, the caller
// holds a head that is empty or partly filled.
void TNetManagerSxfw::InitNetInfo(INetInfo* info, const std::string& actionCode) {
    TraceScope trace("TNetManagerSxfw.InitNetInfo");
    try {
        ComPtr<IHttpHead> head;
        if (info) info->GetRequestHead(head);
        if (!head) throw std::runtime_error("请求头不存在！");
        auto funcs = GetGlobalBaseFuncs();
        auto s = ReadActionSettings(funcs.get(), SubAppPath() + kActionsIniFile, actionCode, true);
        FillRequestHead(funcs.get(), head.get(), actionCode, s);
    } catch (const std::exception& e) {
        LogError(std::string("[TNetManagerSxfw.InitNetInfo]") + e.what());
    }
}

std::int32_t TNetManagerSxfw::buildHttpRequest(INetInfo* info) {
    TraceScope trace("TNetManagerSxfw.BuildHttpRequest");
    try {
        std::string data;
        info->GetRequestData(data);
        // The text goes as UTF-8 as it stands: a round trip through GBK would turn the
        // characters GBK cannot hold (rare names) into "?".
        auto funcs = GetGlobalBaseFuncs();
        // Without the base functions the request data becomes the body unchanged.
        if (funcs) funcs->EncodeRequestText(data, requestBody_);
        else requestBody_ = data;
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        LogInfo("请求ID：" + headText(head.get(), &IHttpHead::GetACTION_CODE));
        LogInfo("JSon请求URL：" + headText(head.get(), &IHttpHead::GetJSONUrl));
        LogInfo("扣缴义务人编码：" + agentText(CurrentAgent().get(), &IKjywrInfo::GetKJYWRBM));
        return 0;
    } catch (const std::exception& e) {
        reportException("TNetManagerSxfw.BuildHttpRequest", e.what());
        return -1;
    }
}

std::int32_t TNetManagerSxfw::HttpPost(INetInfo* info) {
    TraceScope trace("TNetManagerSxfw.HttpPost");
    try {
        if (!info) throw std::runtime_error("请求对象不存在！");
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        if (!head) throw std::runtime_error("请求头不存在！");
        const std::string jsonUrl = trim(headText(head.get(), &IHttpHead::GetJSONUrl));
        if (jsonUrl.empty()) {
            setError(1, "JSON请求配置地址为空！");
            return -1;
        }
        std::string data;
        info->GetRequestData(data);
        // Parsed for checking only; the original text is what gets encoded and sent. An array such
        // as "[1]" is valid JSON but is refused, because the request must be an object.
        auto parsed = ParseBoundedJson<nlohmann::json>(data);
        if (parsed.is_discarded() || !parsed.is_object()) {
            setError(1, "JSON请求字符串不合法！");
            return -1;
        }
        if (TestConnect() != 0) {
            setError(1, "连接税险服务器失败！");
            return -1;
        }
        LogInfo("连接税险服务器成功...");
        // buildHttpRequest has already put its reason into the error information, so setting
        // another here would overwrite it.
        if (buildHttpRequest(info) != 0) return -1;

        auto client = httpClient();
        std::string month;
        ComPtr<ISystemBusinessInfo> business = GetGlobalSystemBusinessInfo();
        if (business) business->GetSDYF(month);
        // Both parts become single path components. Without business information the month is
        // empty and its folder is named "_".
        const std::string folder = NetworkLogRoot() + SafePathComponent(month) + "/" +
                                   SafePathComponent(headText(head.get(), &IHttpHead::GetACTION_CODE)) + "/";
        client->SetLogPath(folder);
        // The folder created is the one the client reports, which need not be the one just set; an
        // empty report creates none.
        std::string actual;
        client->GetLogPath(actual);
        if (!actual.empty()) MakePrivateFolder(actual);

        auto agent = CurrentAgent();
        // Written before the post, replacing the values of the previous request. Without a current
        // agent the four agent values become empty, while sfpz still comes from the head.
        SetGlobalValue("sfpz", headText(head.get(), &IHttpHead::GetSFPZ));
        SetGlobalValue("qydjxh", agentText(agent.get(), &IKjywrInfo::GetDJXH));
        SetGlobalValue("nsrsbh", agentText(agent.get(), &IKjywrInfo::GetSWDJZH));
        SetGlobalValue("nsrmc", agentText(agent.get(), &IKjywrInfo::GetKJYWRMC));
        SetGlobalValue("zgswjg", agentText(agent.get(), &IKjywrInfo::GetZGSWJG));

        std::string base;
        client->GetBaseURL(base);
        const std::string url = base + headText(head.get(), &IHttpHead::GetJSONUrl);
        std::string answer;
        if (!client->PostData(url, requestBody_, answer)) {
            // The two codes differ: the method returns -1 while the error information holds 1.
            // Code -1 in the error information marks a caught exception instead.
            setError(1, "系统异常，请稍后再试！");
            LogError("POST请求失败:" + url);
            return -1;
        }
        return readAnswer(info, answer);
    } catch (const std::exception& e) {
        reportException("TNetManagerSxfw.HttpPost", e.what());
        return -1;
    }
}

std::int32_t TNetManagerSxfw::readAnswer(INetInfo* info, const std::string& answer) {
    bool tooDeep = false;
    // tooDeep lets the message tell an answer nested beyond the parser's bound from one that is
    // malformed.
    auto parsed = ParseBoundedJson<nlohmann::json>(answer, &tooDeep);
    if (parsed.is_discarded() || !parsed.is_object()) {
        setError(1, JsonRefusedText("税险系统返回信息有误。", tooDeep));
        // The whole answer may hold the company's data: a short cut is enough to diagnose.
        LogError("税险系统返回信息有误:" + LogCut(answer));
        return -1;
    }
    // Stored before the type is examined, so the caller can read the full answer even when the
    // server refuses the request.
    info->SetResponseData(answer);
    // The match is exact, and an answer without a type counts as a refusal because its text is
    // empty.
    if (memberText(parsed, "type") == "SUCCESS") return 0;
    const std::string content = memberText(parsed, "content");
    info->SetErrorCode(memberText(parsed, "code"));
    info->SetErrorMessage(content);
    info->SetReason(memberText(parsed, "cause"));
    // A refusal is recorded twice: the server's own code, content and cause on the request object,
    // and one combined text under code 1 in the manager's error information.
    setError(1, ServerRefusalText(memberText(parsed, "code"), content));
    return -1;
}

// Does not call Init. Preparing the client and choosing whether network files are deleted happen
// there and not in HttpPost, so the receiver has to call it first.
ComPtr<INetManager> CreateSxfwNetManager() { return makeCom<TNetManagerSxfw>(); }

}  // namespace qwt
