/*
 * Sends one JSON request at a time through the global JSON network manager and unwraps the answer
 * into a JsonReply. PostServiceJson prepares the path and body, posts, wipes the request text and
 * then parses; a stage that fails returns early with ok still false and a message set. The helpers
 * read loosely typed members of an answer and overwrite secrets.
 */
#include "appsvc/identity_net.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/net.h"
#include "kernel/log.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"

namespace qwt::appsvc {

namespace {

std::mutex& postMutex() {
    // Constructed on first use and shared by all callers, whichever service they belong to.
    static std::mutex m;
    return m;
}

constexpr const char* kNoManager = "创建网络通信接口失败！";
constexpr const char* kBadAnswer = "局端返回信息有误，请稍后重试。";

// Gives "" when the manager has no error object, which lets the caller fall back to another text.
std::string managerError(INetManager* manager) {
    ComPtr<IErrorInfo> e;
    manager->GetErrorInfo(e);
    std::string msg;
    if (e) e->GetErrorMsg(msg);
    return msg;
}

}  // namespace

std::string JsonText(const nlohmann::ordered_json& object, const char* member) {
    if (!object.is_object()) return {};
    auto it = object.find(member);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // A number sent unquoted stays usable as text: 1024 gives "1024", while true or an array falls
    // through to "".
    if (it->is_number()) return it->dump();
    return {};
}

void WipeSecret(std::string& secret) {
    // Writing through volatile keeps the compiler from dropping the zeros as dead stores. The loop
    // must run before clear(), after which size() is 0.
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

JsonReply PostServiceJson(const std::string& code, nlohmann::ordered_json body, IProgressView* progress) {
    JsonReply reply;
    // Held until the reply is complete and not recursive: nothing called from here may post again
    // on the same thread.
    std::lock_guard postGuard(postMutex());
    try {
        auto gv = GetGlobalVars();
        ComPtr<INetManager> manager;
        if (gv) gv->GetGlobalNetManagerJson(manager);
        if (!manager) {
            reply.message = kNoManager;
            return reply;
        }
        ComPtr<INetInfo> info;
        manager->NewNetInfo(code, info);
        if (!info) {
            reply.message = managerError(manager.get());
            if (reply.message.empty()) reply.message = kNoManager;
            return reply;
        }
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        if (head) {
            // Without a path of its own in "Action.ini" a code goes to the JSON service under its name.
            std::string url;
            head->GetJSONUrl(url);
            if (trim(url).empty()) head->SetJSONUrl("/doza/json/" + code);
        }
        // Set last, so it overrides a "serviceCode" the caller may have put in.
        body["serviceCode"] = code;
        // The replace handler substitutes invalid UTF-8 instead of letting dump() throw.
        info->SetRequestData(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        if (progress) progress->SetText("正在与税务局端通信，请稍候……");
        reply.code = manager->HttpPost(info.get());
        // The request text held the secrets of some requests: it is not kept past the post.
        std::string request;
        info->GetRequestData(request);
        WipeSecret(request);
        info->SetRequestData("");
        if (reply.code != 0) {
            info->GetErrorCode(reply.errorCode);
            reply.message = managerError(manager.get());
            if (reply.message.empty()) info->GetErrorMessage(reply.message);
            if (reply.message.empty()) reply.message = "请求失败（" + code + "）。";
            return reply;
        }
        std::string response;
        info->GetResponseData(response);
        bool tooDeep = false;
        auto answer = ParseBoundedJson<nlohmann::ordered_json>(response, &tooDeep);
        if (answer.is_discarded() || !answer.is_object()) {
            reply.code = -1;
            reply.message = JsonRefusedText(kBadAnswer, tooDeep);
            return reply;
        }
        auto data = answer.find("data");
        // An answer without "data" still succeeds; reply.data stays null and JsonText then yields
        // "".
        if (data != answer.end()) reply.data = *data;
        reply.ok = true;
        return reply;
    } catch (const std::exception& e) {
        LogError("[PostServiceJson]" + code + " " + e.what());
        reply.code = -1;
        reply.message = e.what();
        return reply;
    }
}

}  // namespace qwt::appsvc
