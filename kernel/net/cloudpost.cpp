/*
 * One request passes through fixed stages: login mode, network objects, agent fields, posting,
 * size limit, parsing, and unwrapping of "data". The first stage that fails ends the call by
 * throwing, and nothing is retried.
 */
#include "kernel/net/cloudpost.h"

#include "kernel/getters.h"
#include "kernel/net/netfailure.h"
#include "kernel/intf/company.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/net.h"
#include "kernel/rtl/json.h"

namespace qwt {

namespace {

std::string agentText(void (IKjywrInfo::*getter)(std::string&)) {
    std::string out;
    if (auto agent = GetGlobalKjywrInfo()) (agent.get()->*getter)(out);
    return out;
}

}  // namespace

nlohmann::ordered_json PostCloudData(const char* serviceCode, nlohmann::ordered_json request,
                                     const CloudPostTexts& texts, std::size_t maxAnswerBytes) {
    using json = nlohmann::ordered_json;
    auto company = GetDOZACompanyManager();
    // A missing company manager refuses only when needsCompany is set; otherwise the request goes
    // on without a login check.
    if ((!company && texts.needsCompany) || (company && company->GetIdentifyMethod() == TIdentifyMethod::imOffline))
        throw CloudRefusal(texts.offline);
    ComPtr<INetManager> net = GetGlobalNetManagerCloud();
    if (!net) throw CloudRefusal("创建网络通信接口失败！");
    ComPtr<INetInfo> info;
    net->NewNetInfo(serviceCode, info);
    if (!info) throw CloudRefusal("创建网络请求失败！");
    // These two replace values the caller put under the same names, and are empty texts when there
    // is no current agent.
    request["djxh"] = agentText(&IKjywrInfo::GetDJXH);
    request["bmbh"] = agentText(&IKjywrInfo::GetBMBH);
    info->SetRequestData(request.dump());
    if (net->HttpPost(info.get()) != 0) throw CloudRefusal(texts.failed + NetFailureText(net.get(), info.get()));
    std::string response;
    info->GetResponseData(response);
    // Checked before parsing, so an oversized answer is never built into a tree. The shift turns
    // bytes into whole megabytes: 33554432 reads as 32.
    if (response.size() > maxAnswerBytes)
        throw CloudRefusal("税务局端返回的" + texts.subject + "超过" + std::to_string(maxAnswerBytes >> 20) + "MB，未予接收。");
    bool tooDeep = false;
    const auto answer = ParseBoundedJson<json>(response, &tooDeep);
    const std::string badFormat = "税务局端返回的" + texts.subject + "格式不正确。";
    if (answer.is_discarded() || !answer.is_object()) throw CloudRefusal(JsonRefusedText(badFormat, tooDeep));
    // An answer without "data" is no refusal: the caller gets a JSON null and must allow for it.
    json data = answer.contains("data") ? answer["data"] : json();
    // A text such as "{\"a\":1}" is parsed a second time and returned as the object.
    if (data.is_string()) data = ParseBoundedJson<json>(data.get<std::string>(), &tooDeep);
    if (data.is_discarded()) throw CloudRefusal(JsonRefusedText(badFormat, tooDeep));
    return data;
}

}  // namespace qwt
