/*
 * Posts a request text under a service code and gathers the result, the answer's body and the
 * manager's error in one CloudAnswer. PostCloud and PostJson differ in the network manager they
 * fetch and share post for the rest. ParseAnswer turns a body into JSON, from which JsonText,
 * JsonMoney and JsonArrears read members, with absent and null treated alike. The progress helpers
 * let callers work with a view whether or not one was given.
 */
#include "kernel/rtl/json.h"
#include "pay/core/channels/cloudcall.h"

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/globalvars.h"
#include "kernel/rtl/text.h"
#include "pay/core/money.h"

namespace qwt::pay {

namespace {

CloudAnswer post(ComPtr<INetManager> net, const std::string& code, const std::string& request) {
    if (!net) throw ServiceError("创建网络通信接口失败！");
    ComPtr<INetInfo> info;
    net->NewNetInfo(code, info);
    if (!info) throw ServiceError("创建网络请求失败！");
    info->SetRequestData(request);
    CloudAnswer answer;
    answer.result = net->HttpPost(info.get());
    info->GetResponseData(answer.body);
    if (answer.result != 0) {
        ComPtr<IErrorInfo> error;
        net->GetErrorInfo(error);
        if (error) {
            answer.errorCode = error->GetErrorCode();
            error->GetErrorMsg(answer.errorMessage);
        }
    }
    return answer;
}

}  // namespace

CloudAnswer PostCloud(const std::string& code, const std::string& request) {
    return post(GetGlobalNetManagerCloud(), code, request);
}

CloudAnswer PostJson(const std::string& code, const std::string& request) {
    ComPtr<INetManager> net;
    if (auto vars = GetGlobalVars()) vars->GetGlobalNetManagerJson(net);
    return post(net, code, request);
}

bool IsTransportFailure(std::int32_t result) {
    // Other nonzero results count as answered, so downloadCloudVoucher still reads the body after
    // them.
    return result == -1 || result == 8001 || result == 9001 || result == 9002 || result == 9999;
}

cjson ParseAnswer(const std::string& body) {
    if (trim(body).empty()) return nullptr;
    // A discarded parse becomes null, so callers need no test beyond is_object().
    cjson parsed = ParseBoundedJson<cjson>(body);
    return parsed.is_discarded() ? cjson(nullptr) : parsed;
}

std::string JsonText(const cjson& obj, const char* member) {
    if (!obj.is_object()) return {};
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // The number 12 gives "12", true gives "true", and an object gives its whole JSON text.
    return it->dump();
}

bool IsEmptyOrNull(const std::string& text) { return text.empty() || sameText(text, "null"); }

Currency JsonMoney(const cjson& obj, const char* member) {
    if (!obj.is_object()) return {};
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    // A number is read from its own text, so that no binary fraction creeps in; 1e20 is no amount.
    if (it->is_number()) return AnswerMoney(it->dump(), member);
    if (it->is_string()) return AnswerMoney(it->get<std::string>(), member);
    return AnswerMoney(it->dump(), member);
}

Currency JsonArrears(const cjson& obj, const char* member) {
    const Currency value = JsonMoney(obj, member);
    // Zero passes, and so does an absent member, which JsonMoney reads as 0; -0.01 is refused.
    if (value < Currency())
        throw PayRefusal("局端返回信息有误：字段[" + std::string(member) + "]的金额[" + value.toPlainString() +
                         "]不能为负数。");
    return value;
}

ComPtr<IProgressView> ViewOrDefault(IProgressView* progress) {
    return progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
}

ProgressCloser::~ProgressCloser() {
    if (toEnd_) {
        // The maximum has to be set before Finish, while the view is still running.
        view_->SetPosition(view_->GetMax());
        view_->ProcessMessages();
    }
    view_->Finish();
}

std::string CurrentIncomeMonth() {
    std::string sdyf;
    if (auto info = GetGlobalSystemBusinessInfo()) info->GetSDYF(sdyf);
    return sdyf;
}

}  // namespace qwt::pay
