/*
 * Runs JSON requests for the managers that derive from TJsonExchange, either in one blocking call
 * or as a post whose answer is fetched later by tag. Each send checks and builds the body, writes
 * the log folder and global values, posts, and has the answer parsed into the record. Requests
 * with YBFK "1" take two steps: a first post, then feedback queries repeated while the server
 * answers "10042". The blocking path keeps that state in local variables, the asynchronous one in
 * the pending_ entries. Failures come back as -1, mostly with the reason in the error information.
 */
#include "net/netjsoncore.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "net/netinfo.h"
#include "net/netmanager.h"
#include "net/netsettings.h"
#include "net/netsxfw.h"

namespace qwt {

namespace {

using ojson = nlohmann::ordered_json;

// Transport failures show the user this general text; the URL or the client's own error goes to
// the log.
const char* const kSystemBusy = "系统异常，请稍后再试！";
const char* const kBadAnswer = "局端返回信息有误。";

// A string member comes back without quotes and other values as their JSON text: 12 gives "12" and
// null gives "null", which is why callers test a code against "null" as well as empty. Invalid
// UTF-8 is replaced, since dump would otherwise throw.
std::string memberText(const ojson& obj, std::string_view member) {
    auto it = obj.find(std::string(member));
    if (it == obj.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string headField(INetInfo* info, void (IHttpHead::*getter)(std::string&)) {
    ComPtr<IHttpHead> head;
    if (info) info->GetRequestHead(head);
    return headText(head.get(), getter);
}

std::string infoText(INetInfo* info, void (INetInfo::*getter)(std::string&)) {
    std::string s;
    if (info) (info->*getter)(s);
    return s;
}

bool isTokenInvalidCode(const std::string& code) { return code == "19008" || code == "19009"; }

// The host's base functions; a missing service is an error of the operation, not a crash.
ComPtr<IBaseFuncs> baseFuncs() {
    auto bf = GetGlobalBaseFuncs();
    if (!bf) throw std::runtime_error("创建公共函数集组件接口失败！");
    return bf;
}

void setOption(INetInfo* info, const std::string& key, const std::string& value) {
    auto bf = baseFuncs();
    std::string options = infoText(info, &INetInfo::GetOptions);
    bf->SetParamByKey(options, key, value);
    info->SetOptions(options);
}

std::string getOption(INetInfo* info, const std::string& key) {
    std::string value;
    baseFuncs()->GetParamByKey(infoText(info, &INetInfo::GetOptions), key, value);
    return value;
}

// Copies the answer members of ResponseData into the record's error fields.
void copyAnswerFields(INetInfo* info) {
    JsonAnswer a;
    // Both callers come here after ParseResponse returned 0, so the stored text has already parsed
    // and the result is not tested. All three fields are overwritten, which clears what an earlier
    // poll left in them.
    ParseJsonAnswer(infoText(info, &INetInfo::GetResponseData), a);
    info->SetErrorCode(a.errorCode);
    info->SetErrorMessage(a.errorMessage);
    info->SetReason(a.reason);
}

std::string joinFolder(std::string base, std::string_view part) {
    // A separator is added only where one is missing: "logs" with "202401" gives "logs/202401/",
    // and so does "logs/". An empty base gets no leading slash.
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    base += part;
    base += '/';
    return base;
}

}  // namespace

// --- Pure helpers ----------------------------------------------------------------------------

std::string JsonMemberText(const std::string& objectText, std::string_view member) {
    auto obj = ParseBoundedJson<ojson>(objectText);
    if (obj.is_discarded() || !obj.is_object()) return {};
    return memberText(obj, member);
}

bool ParseJsonAnswer(const std::string& text, JsonAnswer& out, bool* tooDeep) {
    // Clearing first means a refused text leaves no fields of an earlier answer behind.
    out = {};
    auto obj = ParseBoundedJson<ojson>(text, tooDeep);
    if (obj.is_discarded() || !obj.is_object()) return false;
    // A code or message that is an object, a list or a truth value is a malformed answer: its
    // JSON text must never reach the user as the message, nor an unreadable code pass for none.
    for (const char* member : {"errorCode", "errorMessage"}) {
        auto it = obj.find(member);
        if (it != obj.end() && !it->is_string() && !it->is_number() && !it->is_null()) return false;
    }
    out.type = memberText(obj, "type");
    out.errorCode = memberText(obj, "errorCode");
    // A null message stays empty here so that ServerRefusalText falls back on the code, while a
    // null code is kept as "null".
    if (auto it = obj.find("errorMessage"); it != obj.end() && !it->is_null()) out.errorMessage = memberText(obj, "errorMessage");
    out.reason = memberText(obj, "reason");
    return true;
}

std::string BuildJsonRequestText(const std::string& requestData, JsonMode mode, const std::string& yblsh) {
    switch (mode) {
        case JsonMode::Plain:
            return requestData;
        // The member is added to the caller's own object, or replaced if it is there: {"a":1} with
        // "77" becomes {"a":1,"yblsh":"77"}. The ordered JSON type keeps the other members in
        // their order.
        case JsonMode::First: {
            bool tooDeep = false;
            auto obj = ParseBoundedJson<ojson>(requestData, &tooDeep);
            if (tooDeep) throw std::runtime_error(kJsonTooDeepText);
            // Text that does not parse ends here too, because a discarded value is not an object.
            if (!obj.is_object()) throw std::runtime_error("请求报文不是JSON对象");
            obj["yblsh"] = yblsh;
            return obj.dump();
        }
        // The original request is left out: a query with "77" is just {"yblsh":"77"}.
        case JsonMode::Feedback: {
            ojson obj = ojson::object();
            obj["yblsh"] = yblsh;
            return obj.dump();
        }
    }
    // Reached only with a mode not handled above, which is then sent like Plain.
    return requestData;
}

// Lists and single values pass as well; that the text is an object is demanded only by the First
// mode.
bool IsJsonText(const std::string& text) { return !ParseBoundedJson<nlohmann::json>(text).is_discarded(); }

std::string RegionCodeFor(const std::string& areaCode, const std::string& areaText) {
    // The area code wins and the first six characters of the area text stand in for an empty one.
    // Short codes are filled with zeros on the right, "4403" to "440300"; a code longer than six
    // is returned unchanged.
    std::string code = areaCode.empty() ? u8Substr(areaText, 0, 6) : areaCode;
    while (u8Length(code) < 6) code += '0';
    return code;
}

// --- The shared exchange ---------------------------------------------------------------------

TJsonExchange::TJsonExchange(JsonChannelNames names) : names_(std::move(names)) {}

TJsonExchange::~TJsonExchange() { pending_.clear(); }

void TJsonExchange::SetError(std::int32_t code, const std::string& msg) {
    if (auto* e = ExchangeErrorInfo()) e->SetError(code, msg);
}

template <class Post, class After>
std::int32_t TJsonExchange::GuardedPost(const char* op, INetInfo* info, Post&& post, After&& after) {
    // Frames a post between BeginNetCall and EndNetCall and turns exceptions into -1 with the
    // error set. The after step runs on every outcome, even when info is null or the login is
    // offline, and it stands outside the try block. It therefore has to accept a null record and
    // keep its own exceptions in, or EndNetCall would be skipped.
    TraceScope trace(names_.cls + "." + op);
    auto bf = GetGlobalBaseFuncs();
    if (bf) bf->BeginNetCall();
    std::int32_t result = -1;
    try {
        // Tested inside the try block, so a null record is reported like other failures and the
        // post step can use info freely.
        if (!info) throw std::runtime_error("请求对象为空");
        if (TNetManager::IsOfflineLogin()) {
            SetError(1, kOfflineText);
            LogWarning("[" + names_.cls + "." + op + "]" + kOfflineText);
        }
        else
            result = post();
    } catch (const std::exception& e) {
        const std::string text = "[" + names_.cls + "." + op + "]" + e.what();
        LogError(text);
        SetError(-1, text);
        result = -1;
    }
    after();
    if (bf) bf->EndNetCall();
    return result;
}

std::int32_t TJsonExchange::ExchangeHttpPost(INetInfo* info) {
    auto post = [&]() -> std::int32_t {
        if (!CheckBeforePost(info)) return -1;  // the error information says why; nothing is sent
        if (headField(info, &IHttpHead::GetYBFK) != "1") return PostRequest(info, JsonMode::Plain);
        std::int32_t result = PostRequest(info, JsonMode::First);
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        // YBQQCS counts the first post too. With 3 there are two polls: "10042" on the first
        // leaves 1, on the second 0, and the call ends with -1. With 1 no poll is made and the
        // result of the first post stands.
        std::int32_t remain = head->GetYBQQCS() - 1;
        const std::string action = headText(head.get(), &IHttpHead::GetACTION_CODE);
        while (result == 0 && remain >= 1) {
            // The interval is held in seconds; it is widened to 64 bits before the multiplication
            // so that a large value does not overflow.
            WaitBetweenPolls(static_cast<std::int64_t>(head->GetYBFKSJ()) * 1000, action != "J062");
            if (PostRequest(info, JsonMode::Feedback) != 0) {
                result = -1;
                break;
            }
            // A result of 0 says only that the answer's type was "SUCCESS". The state of the
            // processing is in its errorCode, which ParseResponse does not copy on success, so the
            // fields are taken over here.
            copyAnswerFields(info);
            const std::string code = infoText(info, &INetInfo::GetErrorCode);
            const std::string message = infoText(info, &INetInfo::GetErrorMessage);
            if (code.empty() || code == "null") {
                // An earlier poll that met "10042" has left an error set; it is cleared now that
                // the final answer is in.
                if (auto* e = ExchangeErrorInfo()) e->Reset();
                break;  // result stays 0
            }
            // Set for "10042" as well, so that when the polls run out the user is told the request
            // is still being processed.
            SetError(1, ServerRefusalText(code, message));
            if (code != "10042") {
                LogWarning("[" + names_.inner + ".HttpPost]异步请求反馈错误：" + message);
                result = -1;
                break;
            }
            LogInfo("[" + names_.inner + ".HttpPost]异步请求反馈正在处理中：" + message);
            if (--remain < 1) result = -1;  // polls used up while still processing
        }
        return result;
    };
    auto checkToken = [&] {
        // GuardedPost calls this outside its try block, so exceptions are caught here.
        try {
            CheckTokenInvalid(info);
        } catch (const std::exception& e) {
            LogError("[" + names_.cls + ".HttpPost]" + e.what());
        }
    };
    return GuardedPost("HttpPost", info, post, checkToken);
}

std::int32_t TJsonExchange::PostRequest(INetInfo* info, JsonMode mode) {
    // NETERROR reads "BUSINESS" while the request is checked and prepared and is emptied just
    // before sending. A failure before the send thus leaves the mark in the record's options, and
    // a failed post does not.
    setOption(info, "NETERROR", "BUSINESS");
    if (CheckRequest(info, mode) != 0) return -1;
    // requestBody_ is a member that the next build overwrites, so this send works on its own copy.
    const std::string request = requestBody_;
    std::string url;
    ConfigBaseParams(info, mode, url);
    setOption(info, "NETERROR", "");
    auto client = ExchangeClient();
    if (!client) throw std::runtime_error("创建网络通信接口失败！");
    ComPtr<IHttpHead> head;
    info->GetRequestHead(head);
    // Stays null unless the head has been given a header object, for example by SetRZXXDYNR.
    ComPtr<ICustomerReqHeader> custom;
    if (head) head->GethttpHeader(custom);
    std::string response;
    if (client->Post(url, custom.get(), request, response, 0)) return ParseResponse(info, response);
    SetError(1, kSystemBusy);
    LogError("POST请求失败:" + url);
    return -1;
}

std::int32_t TJsonExchange::CheckRequest(INetInfo* info, JsonMode mode) {
    if (trim(headField(info, &IHttpHead::GetJSONUrl)).empty()) {
        SetError(1, "JSON请求配置地址为空！");
        return -1;
    }
    // Looked at before the body is built, so text that is not JSON is refused with its own message
    // and RequestData is left as it was.
    if (!IsJsonText(infoText(info, &INetInfo::GetRequestData))) {
        SetError(1, "JSON请求字符串不合法！");
        return -1;
    }
    return BuildHttpRequest(info, mode);
}

std::int32_t TJsonExchange::BuildHttpRequest(INetInfo* info, JsonMode mode) {
    const std::string name = names_.inner + ".BuildHttpRequest";
    TraceScope trace(name);
    try {
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        if (mode != JsonMode::Plain) {
            // The record itself is changed: after First its RequestData contains yblsh, and after
            // Feedback nothing else. A caller that needs the original text must keep it. Plain
            // leaves it alone.
            info->SetRequestData(BuildJsonRequestText(infoText(info, &INetInfo::GetRequestData), mode,
                                                      headText(head.get(), &IHttpHead::GetYBLSH)));
        }
        // The encoded form goes to requestBody_, which the posting methods pick up; the record
        // keeps the text as it was before encoding.
        baseFuncs()->EncodeRequestText(infoText(info, &INetInfo::GetRequestData), requestBody_);
        auto agent = CurrentAgent();
        std::string kjywrbm;
        if (agent) agent->GetKJYWRBM(kjywrbm);
        LogInfo("请求ID：" + headText(head.get(), &IHttpHead::GetACTION_CODE));
        LogInfo("JSon请求URL：" + headText(head.get(), mode == JsonMode::Feedback ? &IHttpHead::GetJSONUrlFK
                                                                                : &IHttpHead::GetJSONUrl));
        LogInfo("加密方式：" + headText(head.get(), &IHttpHead::GetSJJMFS));
        LogInfo("扣缴义务人编码：" + kjywrbm);
        return 0;
    } catch (const std::exception& e) {
        const std::string text = "[" + name + "]" + e.what();
        LogError(text);
        SetError(-1, text);
        return -1;
    }
}

void TJsonExchange::ConfigBaseParams(INetInfo* info, JsonMode mode, std::string& url) {
    // Must run before each send, because the log folder on the client and the global values
    // written below depend on the action and the current agent. It also returns the URL to post
    // to.
    auto gv = GetGlobalVars();
    auto client = ExchangeClient();
    if (!client) throw std::runtime_error("创建网络通信接口失败！");
    ComPtr<IHttpHead> head;
    info->GetRequestHead(head);
    const std::string action = headText(head.get(), &IHttpHead::GetACTION_CODE);

    ComPtr<IKjywrInfo> agent;
    gv->GetGlobalKjywrInfo(agent);
    std::string kjywrbm, djxh, nsrsbh;
    if (agent) {
        agent->GetKJYWRBM(kjywrbm);
        agent->GetDJXH(djxh);
        agent->GetSWDJZH(nsrsbh);
    }

    // Log folder per month, agent and action; codes come from outside, so each is one safe name.
    std::string sdyf;
    ComPtr<ISystemBusinessInfo> periods;
    gv->GetGlobalSystemBusinessInfo(periods);
    if (periods) periods->GetSDYF(sdyf);
    // The levels are the root, sdyf, kjywrbm and the action. With an empty kjywrbm that level is
    // left out and the action comes directly under sdyf.
    std::string folder = joinFolder(TNetManager::NetworkLogRoot(), TNetManager::SafePathComponent(sdyf));
    if (!kjywrbm.empty()) folder = joinFolder(folder, TNetManager::SafePathComponent(kjywrbm));
    folder = joinFolder(folder, TNetManager::SafePathComponent(action));
    client->SetLogPath(folder);
    std::string logPath;
    // The path is read back so that the folder created is the one the client reports; an empty
    // path creates none.
    client->GetLogPath(logPath);
    if (!logPath.empty()) {
        MakePrivateFolder(logPath);
    }

    std::string base;
    client->GetBaseURL(base);
    // Feedback queries go to JSONUrlFK, the first post and plain requests to JSONUrl, both on the
    // same base.
    url = base + headText(head.get(), mode == JsonMode::Feedback ? &IHttpHead::GetJSONUrlFK : &IHttpHead::GetJSONUrl);

    TNetManager::SetGlobalValue(globalvalue::DJXH, djxh);
    TNetManager::SetGlobalValue(globalvalue::NSRSBH, nsrsbh);
    TNetManager::SetGlobalValue(globalvalue::VERSION, headText(head.get(), &IHttpHead::GetVERSION));
    TNetManager::SetGlobalValue(globalvalue::REQSOURCE, TNetManager::ChannelId());
    if (names_.cloud)
        WriteCloudValues(action, agent.get());
    else
        TNetManager::SetGlobalValue(globalvalue::Token, TNetManager::LoginToken(action));
}

void TJsonExchange::WriteCloudValues(const std::string& action, IKjywrInfo* agent) {
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    ComPtr<INamedStringList> values;
    if (factory) factory->GetGlobalValues(values);
    if (values) {
        // The values outlive a post, so the old ones go first. Dlfs in particular is not written
        // for "NL011" and "NL012", and would otherwise keep the value of the request before.
        values->Delete(globalvalue::Token);
        values->Delete(globalvalue::Dlfs);
        values->Delete(globalvalue::Bsydah);
    }
    auto identity = GetIdentityManager();
    std::string zrrdah;
    if (identity) identity->GetZrrdah(zrrdah);
    TNetManager::SetGlobalValue(globalvalue::Bsydah, zrrdah);

    auto company = GetDOZACompanyManager();
    // Without a company manager the method counts as offline, which leads to the SBMM token and
    // Dlfs "3" below.
    const TIdentifyMethod method = company ? company->GetIdentifyMethod() : TIdentifyMethod::imOffline;
    std::string token;
    std::string dlfs;
    auto sbmmToken = [] {
        std::string t;
        if (auto sbmm = GetSBMMManager()) sbmm->GetSBMMToken(t);
        return t;
    };
    if (method == TIdentifyMethod::imAccount || method == TIdentifyMethod::imQRCode) {
        std::string loginToken;
        if (identity) identity->GetLoginToken(loginToken);
        std::string djxh;
        if (agent) agent->GetDJXH(djxh);
        ComPtr<IStringList> companies;
        if (identity) identity->GetAuthCompanies(companies);
        // Authorising a company and signing the login out concern the login itself: both carry
        // its token whichever company is current.
        if (action == "NL011" || action == "NL012") {
            token = loginToken;
        } else if (companies && companies->IndexOf(djxh) >= 0) {
            // With an account or QR code login, a DJXH on the list of authorised companies uses
            // the login token and Dlfs "1"; one that is not there falls to the SBMM token and Dlfs
            // "2".
            token = loginToken;
            dlfs = "1";
        } else {
            token = sbmmToken();
            dlfs = "2";
        }
    } else {
        token = sbmmToken();
        dlfs = "3";
    }
    TNetManager::SetGlobalValue(globalvalue::Token, token);
    if (!dlfs.empty()) TNetManager::SetGlobalValue(globalvalue::Dlfs, dlfs);

    std::string zgswjg;
    if (agent) agent->GetZGSWJG(zgswjg);
    TNetManager::SetGlobalValue(globalvalue::SwjgDm, zgswjg);

    auto gv = GetGlobalVars();
    ComPtr<IPlatformManager> pm;
    gv->GetGlobalPlatformManager(pm);
    std::string areaCode;
    ComPtr<IBusinFuncs> bfs;
    gv->GetGlobalBusinFuncs(bfs);
    if (bfs) bfs->GetAreaCode(agent, areaCode);
    std::string areaText;
    // The area text is asked for only when there is no area code. If both are empty, RegionCodeFor
    // gives "000000".
    if (areaCode.empty() && pm) pm->GetAreaText(areaText);
    TNetManager::SetGlobalValue(globalvalue::XzqhDm, RegionCodeFor(areaCode, areaText));

    // The address is replaced on every post, never piled up.
    std::string mac;
    // Stays false when no address is found or the lookup throws. The old value is then deleted,
    // and the post goes on without an address.
    bool haveMac = false;
    try {
        haveMac = pm && pm->GetMacAddress(mac);
        if (!haveMac) LogWarning("TNetManagerCloud.ConfigBaseParams 通过门户获取mac失败:没有可用的网卡");
    } catch (const std::exception& e) {
        LogError(std::string("TNetManagerCloud.ConfigBaseParams 通过门户获取mac失败:") + e.what());
    }
    if (haveMac)
        TNetManager::SetGlobalValue(globalvalue::Mac, mac);
    else if (values)
        values->Delete(globalvalue::Mac);
}

std::int32_t TJsonExchange::ParseResponse(INetInfo* info, const std::string& response) {
    JsonAnswer answer;
    bool tooDeep = false;
    if (!ParseJsonAnswer(response, answer, &tooDeep)) {
        SetError(1, JsonRefusedText(kBadAnswer, tooDeep));
        LogError("局端返回信息有误:" + TNetManagerSxfw::LogCut(response));
        return -1;
    }
    // Stored before the type is looked at, so the caller can read a refused answer as well. A text
    // that failed to parse never gets here and leaves the earlier ResponseData in place.
    info->SetResponseData(response);
    // The error fields are not touched on success; copyAnswerFields fills them where a feedback
    // answer needs them.
    if (answer.type == "SUCCESS") return 0;
    info->SetErrorCode(answer.errorCode);
    info->SetErrorMessage(answer.errorMessage);
    info->SetReason(answer.reason);
    // The servers' refusal is what the user is told: the supporter finds it in the log.
    LogWarning("[" + names_.inner + ".HttpPost]局端拒绝（" + answer.errorCode + "）：" + answer.errorMessage);
    // A token error says so even without a message, also where no token check follows.
    SetError(1, ServerRefusalText(answer.errorCode, answer.errorMessage));
    return -1;
}

void TJsonExchange::CheckTokenInvalid(INetInfo* info) {
    if (!info) return;
    const std::string code = infoText(info, &INetInfo::GetErrorCode);
    if (!isTokenInvalidCode(code)) return;
    SetError(1, ServerRefusalText(code, infoText(info, &INetInfo::GetErrorMessage)));
    // With this option the error information is still set, but the user sees no dialog and the
    // login is not switched.
    if (getOption(info, "IgnoreToken") == "true") return;
    auto gv = GetGlobalVars();
    ComPtr<IUIService> ui;
    gv->GetGlobalUIService(ui);
    if (!ui) return;
    if (ui->MessageDlg("提示", "您的登录已超时，请重新登录。", ";确定;") == 2) {
        ComPtr<IPlatformManager> pm;
        gv->GetGlobalPlatformManager(pm);
        if (pm) pm->SwitchToOnlineLogin();
    }
}

std::int32_t TJsonExchange::ExchangeAsynHttpPost(std::int32_t tag, INetInfo* info) {
    auto post = [&]() -> std::int32_t {
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        const bool feedback = headText(head.get(), &IHttpHead::GetYBFK) == "1";
        std::int32_t id = 0;
        const std::int32_t result = PostAsynRequest(tag, info, id, feedback ? JsonMode::First : JsonMode::Plain);
        // 0 means that the request was sent; its answer is collected by ExchangeFetchData. A
        // request that could not be sent leaves no entry.
        if (result == 0) {
            TReqDataInfo entry;
            entry.Tag = tag;
            entry.RequestId = id;
            // Stage 0 is a plain request, 1 a first post whose feedback query is still to be sent,
            // and 2 a request whose feedback query is out.
            entry.Stage = feedback ? 1 : 0;
            // The entry refers to the caller's own record, which ExchangeFetchData later fills and
            // hands back.
            entry.NetInfo = info;
            entry.RemainTimes = feedback ? head->GetYBQQCS() - 1 : 0;
            pending_.push_back(std::move(entry));
        }
        return result;
    };
    return GuardedPost("AsynHttpPost", info, post, [] {});
}

std::int32_t TJsonExchange::PostAsynRequest(std::int32_t tag, INetInfo* info, std::int32_t& id, JsonMode mode) {
    if (CheckRequest(info, mode) != 0) return -1;
    const std::string request = requestBody_;
    std::string url;
    ConfigBaseParams(info, mode, url);
    auto client = ExchangeClient();
    if (!client) throw std::runtime_error("创建网络通信接口失败！");
    id = client->AsynPost(tag, url, request);
    // The client reports a failed start with id 0; other ids are kept in the entry to match the
    // answer to its request.
    if (id == 0) {
        SetError(1, kSystemBusy);
        LogError("POST请求失败:" + url);
        return -1;
    }
    return 0;
}

TReqDataInfo* TJsonExchange::FindReqDataInfo(std::int32_t tag, std::int32_t id) {
    // Requests can share a tag, so the id must match too. The pointer leads into pending_ itself,
    // and the caller advances the entry through it.
    for (auto& e : pending_)
        if (e.Tag == tag && e.RequestId >= 0 && e.RequestId == id) return &e;
    return nullptr;
}

void TJsonExchange::RemoveReqDataInfos(std::int32_t tag) {
    // Walking backwards keeps the iterator valid across erase: it then points behind the gap, and
    // the next step down reaches the entry before it. Tag 5 on entries 5, 7, 5 leaves 7; tag 0
    // empties the list.
    for (auto it = pending_.end(); it != pending_.begin();) {
        --it;
        if (tag == 0 || it->Tag == tag) it = pending_.erase(it);
    }
}

std::int32_t TJsonExchange::ExchangeFetchData(std::int32_t tag, ComPtr<INetInfo>& out, std::int32_t wait) {
    out = nullptr;
    try {
        auto client = ExchangeClient();
        if (!client) throw std::runtime_error("创建网络通信接口失败！");
        std::string response;
        std::int32_t id = 0;
        // The client fills in id, which tells which of the requests under this tag the answer
        // belongs to.
        if (!client->FetchAsynResult(tag, response, wait, id, 0)) {
            SetError(1, kSystemBusy);
            LogError("异步请求等待反馈数据时超时!");
            return -1;
        }
        TReqDataInfo* entry = FindReqDataInfo(tag, id);
        if (!entry) {
            SetError(1, kSystemBusy);
            LogError("异步请求时，原始请求丢失!");
            return -1;
        }
        // Handed out before the answer is judged, so the caller has the record and its error
        // fields even when -1 is returned. The entry stays in pending_ as collected until
        // ExchangeCancel removes it.
        out = entry->NetInfo;
        entry->Collected = true;
        // A request that never reached the server comes back empty: a network failure, not a
        // malformed answer.
        if (response.empty() && client->GetConnectState() != HTTP_OK) {
            std::string why;
            client->GetLastErrorText(why);
            SetError(1, kSystemBusy);
            LogError("POST请求失败:" + why);
            return -1;
        }
        if (ParseResponse(out.get(), response) != 0) return -1;
        if (entry->Stage == 0) return 0;
        // The first post was accepted, so its feedback query goes out under the same tag. The
        // entry takes the new id, without which FindReqDataInfo could not match the next answer,
        // and the method calls itself to wait for it.
        if (entry->Stage == 1) {
            std::int32_t next = 0;
            if (PostAsynRequest(tag, out.get(), next, JsonMode::Feedback) != 0) return -1;
            entry->RequestId = next;
            entry->Stage = 2;
            entry->Collected = false;  // its final answer is still to come
            return ExchangeFetchData(tag, out, wait);
        }
        copyAnswerFields(out.get());
        const std::string code = infoText(out.get(), &INetInfo::GetErrorCode);
        const std::string message = infoText(out.get(), &INetInfo::GetErrorMessage);
        if (code.empty() || code == "null") {
            entry->RemainTimes = 0;
            if (auto* e = ExchangeErrorInfo()) e->Reset();
            return 0;
        }
        if (code == "10042") {
            // RemainTimes starts at YBQQCS - 1. With 3 it is 2: the first "10042" leaves 1 and
            // sends another query, the second leaves 0 and ends with the text that the request is
            // still being processed.
            entry->RemainTimes -= 1;
            if (entry->RemainTimes > 0) {
                std::int32_t next = 0;
                if (PostAsynRequest(tag, out.get(), next, JsonMode::Feedback) != 0) return -1;
                entry->RequestId = next;
                entry->Collected = false;
                return ExchangeFetchData(tag, out, wait);
            }
            SetError(1, ServerRefusalText(code, message));
            LogWarning(names_.fetchPending + message);
            return -1;
        }
        if (isTokenInvalidCode(code)) {
            SetError(1, ServerRefusalText(code, message));
            std::string sbmmToken;
            if (auto sbmm = GetSBMMManager()) {
                // The token is read before it is cleared, because the comparison below still needs
                // it.
                sbmm->GetSBMMToken(sbmmToken);
                sbmm->ClearSBMMToken();
            }
            std::string loginToken;
            if (auto identity = GetIdentityManager()) identity->GetLoginToken(loginToken);
            // When the refused token is the login token as well, the login itself has run out, and
            // a global value marks this. The IndexOf test keeps the mark from being added twice.
            if (sameText(sbmmToken, loginToken)) {
                ComPtr<INamedStringList> values;
                if (auto factory = GetServiceFactory()) factory->GetGlobalValues(values);
                if (values && values->IndexOf(globalvalue::LoginTokenTimeout) < 0) {
                    const std::string zero = "0";
                    values->Add(globalvalue::LoginTokenTimeout, &zero, 1);
                }
            }
            return -1;
        }
        SetError(1, ServerRefusalText(code, message));
        LogWarning("[" + names_.inner + ".HttpPost]异步请求反馈错误：" + message);
        return -1;
    } catch (const std::exception& e) {
        const std::string text = "[" + names_.cls + ".FetchData]" + e.what();
        LogError(text);
        SetError(-1, text);
        return -1;
    }
}

std::int32_t TJsonExchange::ExchangeFetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more,
                                                 std::int32_t wait) {
    const std::int32_t result = ExchangeFetchData(tag, out, wait);
    // Of three plain requests under one tag, the first two successful fetches give true and the
    // third false, as no entry is left uncollected. After a failed fetch it is false, whatever is
    // still waiting.
    more = result == 0 && std::any_of(pending_.begin(), pending_.end(),
                                      [tag](const TReqDataInfo& e) { return e.Tag == tag && !e.Collected; });
    return result;
}

void TJsonExchange::ExchangeCancel(std::int32_t tag) {
    if (auto client = ExchangeClient()) {
        client->CancelAsyn(tag);
        // Tag 0 drops every pending entry, so the client forgets all of their requests too.
        if (tag == 0)
            for (const auto& e : pending_)
                if (e.Tag != 0) client->CancelAsyn(e.Tag);
    }
    // Comes last because the loop above reads the tags from the entries that this call removes.
    RemoveReqDataInfos(tag);
}

std::int32_t TJsonExchange::ExchangeAsynCount() {
    auto client = ExchangeClient();
    return client ? client->GetAsynCount() : 0;
}

std::int32_t TJsonExchange::PrepareClient() {
    auto client = ExchangeClient();
    if (!client) throw std::runtime_error("创建网络通信接口失败！");
    // The settings below are made only on a client that is ready; a refusal returns -1 without
    // setting the error information here.
    if (!client->Prepare(false)) return -1;
    client->SetDeleteNetFile(!TNetManager::KeepNetFiles());
    client->SetClientInfo(Format("TaxId=%s", "06") + "\r\nVersion=");
    return 0;
}

void TJsonExchange::ApplyServer(const std::string& host, int port, int timeout) {
    auto client = ExchangeClient();
    if (!client) throw std::runtime_error("创建网络通信接口失败！");
    // The host is trimmed once, so that the SSL choice and the server address are made from the
    // same text. Host "srv" with port 8080 is passed on as "srv:8080".
    const std::string address = trim(host);
    ApplySSL(client.get(), address);
    client->SetServer(0, address + ":" + intToStr(port), port, timeout, 0, 0);
}

}  // namespace qwt
