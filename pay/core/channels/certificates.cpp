/*
 * Fetches tax payment certificates from the cloud service and turns the answer into list items.
 * The period is sent with the request, while payment state and payment method are filtered here on
 * the returned entries. One table of form kinds serves both sides: the listing uses it to drop
 * unknown forms, and items use it later to turn their stored codes into names.
 */
#include "pay/core/channels/certificates.h"

#include <algorithm>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "pay/core/channels/cloudcall.h"

namespace qwt::pay {

namespace {

// Adding a kind here also makes the listing accept certificates that carry only that form.
constexpr std::pair<const char*, const char*> kFormKinds[] = {
    {"BDA0610137", "限售股转让所得扣缴表"}, {"BDA0611062", "综合所得预扣预缴表"},
    {"BDA0611065", "分类所得代扣代缴表"},   {"BDA0611068", "非居民代扣代缴表"},
    {"BDA0010003", "加收滞纳金通知书"},
};

}  // namespace

std::string CertificateFormName(const std::string& code) {
    for (const auto& [known, name] : kFormKinds)
        if (code == known) return name;
    return {};
}

void TTaxPayJSPZItem::GetJKZTMC(std::string& out) {
    // Codes are matched as two-character texts, so "1" gets no name although "01" does.
    if (jkzt_ == "01") out = "未缴款";
    else if (jkzt_ == "02") out = "已缴款";
    else if (jkzt_ == "03") out = "已作废";
    else if (jkzt_ == "04") out = "处理中";
    else out.clear();
}

// Builds the names from the comma-separated codes, keeping first-seen order and naming each kind
// once: "BDA0611062,BDA0611065,BDA0611062" gives "综合所得预扣预缴表,分类所得代扣代缴表".
void TTaxPayJSPZItem::GetBBMC(std::string& out) {
    out.clear();
    std::vector<std::string> names;
    for (const auto& code : split(yzpzzldm_, ",")) {
        const std::string name = CertificateFormName(code);
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
        if (!out.empty()) out += ",";
        out += name;
    }
}

std::int32_t DownLoadJSPZItems(ComPtr<ITaxPayJSPZItems>& list, const CertificateFilter& filter,
                               IProgressView* progress, IErrorInfo* error) {
    if (!list) list = makeCom<TTaxPayJSPZItems>();
    // Emptied before the request, so a failed call leaves an empty list instead of earlier
    // results.
    list->Clear();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    view->Start("正在查询，请稍等", 100, "进度");
    // On every way out the view reaches its end, the interface catches up, and the view closes.
    ProgressCloser end(view.get(), true);
    std::string djxh;
    // Without a current agent the number stays empty and the request is still sent.
    if (auto agent = GetGlobalKjywrInfo()) agent->GetDJXH(djxh);
    const cjson request{{"nsrlxDm", "1"},        {"nsrdah", djxh},         {"dzsphm", ""}, {"kjrqq", ""},
                        {"kjrqz", ""},           {"skssqq", filter.sdyfQ}, {"skssqz", filter.sdyfZ},
                        {"jkrqq", ""},           {"jkrqz", ""}};
    view->SetPosition(20);
    view->ProcessMessages();
    const CloudAnswer answer = PostCloud("NA012", request.dump());
    if (answer.result != 0) {
        answer.copyErrorTo(error);
        LogError("[TTaxPayJSPZManager.DownLoadJSPZItems]" + answer.errorMessage);
        return -1;
    }
    const cjson body = ParseAnswer(answer.body);
    // The text test runs first, so the array test is reached only when data has some content. Both
    // failures give the same error, and error must not be null here.
    if (IsEmptyOrNull(JsonText(body, "data")) || !body["data"].is_array()) {
        error->SetError(1, "没有返回信息。");
        LogError("[TTaxPayJSPZManager.DownLoadJSPZItems]没有返回信息。");
        return -1;
    }
    view->SetPosition(70);
    view->ProcessMessages();
    // State 2 becomes "02", the form the entries use. For -1 the text stays empty and is not
    // compared.
    const std::string wanted = filter.jkzt == -1 ? std::string() : "0" + std::to_string(filter.jkzt);
    for (const auto& entry : body["data"]) {
        if (filter.jkzt != -1 && JsonText(entry, "jkzt") != wanted) continue;
        if (!filter.skjnfs.empty() && JsonText(entry, "skjnfs") != filter.skjnfs) continue;
        // Collects the entry's known form codes. An entry with BDA0611062 and one unlisted code
        // keeps just "BDA0611062"; repeated codes stay, since GetBBMC removes repeats when naming
        // them.
        std::string kinds;
        const auto forms = entry.find("yzpzzlDTOS");
        if (forms != entry.end() && forms->is_array())
            for (const auto& form : *forms) {
                const std::string code = JsonText(form, "yzpzzlDm");
                if (CertificateFormName(code).empty()) continue;
                if (!kinds.empty()) kinds += ",";
                kinds += code;
            }
        // A certificate with no known form kind is left out of the list altogether.
        if (kinds.empty()) continue;
        auto item = makeCom<TTaxPayJSPZItem>();
        item->SetDZSPHM(JsonText(entry, "dzsphm"));
        item->SetXJQX(JsonText(entry, "spXjqx"));
        item->SetSJZJE(JsonMoney(entry, "sjzje"));
        item->SetJKZT(JsonText(entry, "jkzt"));
        item->SetYZPZZLDM(kinds);
        const std::string kjrq = JsonText(entry, "kjrq"), jkrq = JsonText(entry, "jkrq");
        // A missing date can arrive as the word null; skipping it leaves the field empty instead
        // of showing that word.
        if (!sameText(kjrq, "null")) item->SetKJRQ(kjrq);
        if (!sameText(jkrq, "null")) item->SetJKRQ(jkrq);
        list->Add(item.get());
    }
    return 0;
}

}  // namespace qwt::pay
