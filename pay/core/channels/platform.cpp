/*
 * Fetches a taxpayer's arrears from a cloud service, requests a payment page for the chosen ones,
 * and later asks the matching declaration families how payment went. The list filled by the
 * download has the type the other two public methods take, so the serials and voucher kinds stored
 * there drive the later steps. Those methods return 0 or -1 and share one error object, which each
 * resets on entry, so a caller must read the error before its next call.
 */
#include "pay/core/channels/platform.h"

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "pay/core/channels/cloudcall.h"
#include "kernel/intf/paydeclare.h"
#include "pay/core/access.h"
#include "pay/core/money.h"
#include "kernel/rtl/format.h"

namespace qwt::pay {

namespace {

// The family that owns a levy voucher kind.
std::string familyOfLevyKind(const std::string& code) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"BDA0611062", "SB0701"}, {"BDA0611065", "SB0702"}, {"BDA0611068", "SB0703"}, {"BDA0610137", "SB0636"}};
    for (const auto& [levy, family] : kinds)
        if (sameText(code, levy)) return family;
    // An empty family means the kind is not in the table; doGetTaxPaymentResult turns that into
    // -1.
    return {};
}

}  // namespace

// Flattens arrears and their late fees into one JSON array, so an item with two fees gives three
// entries. A null list, or one without usable items, gives "[]".
std::string PlatformPageRequest(ITaxPayThirdQsxxItems* chosen) {
    cjson entries = cjson::array();
    for (int i = 0; chosen && i < chosen->GetCount(); ++i) {
        ComPtr<ITaxPayThirdQsxxItem> item;
        chosen->GetItem(i, item);
        if (!item) continue;
        std::string sbxh, swjg;
        item->GetSBXH(sbxh);
        item->GetSKSSSWJGDM(swjg);
        entries.push_back({{"sbxh", sbxh},
                           {"se", item->GetYBTYE().toString(2)},
                           {"znj", item->GetXNZNJ().toString(2)},
                           {"skssswjgDm", swjg}});
        ComPtr<ITaxPayThirdQsxxSTZNJItems> late;
        item->GetSTZNJItems(late);
        for (int j = 0; late && j < late->GetCount(); ++j) {
            ComPtr<ITaxPayThirdQsxxSTZNJItem> fee;
            late->GetItem(j, fee);
            if (!fee) continue;
            std::string serial;
            fee->GetZNJSBXH(serial);
            // A late fee is sent as an entry of its own: its amount goes into "se", "znj" is fixed
            // at 0.00, and the office code comes from the parent item. An item with 100.00 and
            // 5.00 plus a fee of 2.50 becomes 100.00/5.00 followed by 2.50/0.00.
            entries.push_back(
                {{"sbxh", serial}, {"se", fee->GetDJZNJSE().toString(2)}, {"znj", "0.00"}, {"skssswjgDm", swjg}});
        }
    }
    return entries.dump();
}

// Created once here because the methods use error_ without a null check.
TTaxPayThirdManager::TTaxPayThirdManager() : error_(makeCom<TErrorInfo>()) {}

// Creates the list if the caller passes none, otherwise empties it first, so earlier contents are
// lost even when the download fails. A return of 0 means at least one record was added.
std::int32_t TTaxPayThirdManager::DownloadQsxxThird(ComPtr<ITaxPayThirdQsxxItems>& list, IProgressView* progress) {
    TraceScope trace("TTaxPayThirdManager.DownloadQsxxThird");
    error_->Reset();
    if (!list) CreateQsxxItems(list);
    list->Clear();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    try {
        view->Start("正在获取欠税明细信息", 100, "进度");
        view->SetPosition(40);
        view->ProcessMessages();
        ProgressCloser end(view.get(), true);
        // The serial array is empty, so the request names no particular arrears.
        const CloudAnswer answer = PostCloud("NM016", cjson{{"sbxhs", cjson::array()}}.dump());
        if (answer.result != 0) {
            const std::string message = trim(answer.errorMessage);
            error_->SetError(1, message.empty() ? "欠税信息查询失败，请稍后再试。"
                                                : "欠税信息查询失败，【" + message + "】，请稍后再试。");
            return -1;
        }
        const cjson body = ParseAnswer(answer.body);
        // The order of these tests matters: body is const, so reading "data" with [] is valid only
        // once contains has confirmed the key.
        if (!body.is_object() || !body.contains("data") || !body["data"].is_array()) {
            error_->SetError(1, "下载欠税信息非标准格式，请联系主管税务机关。");
            LogError("TTaxPayThirdManager.DownloadQsxxThird 下载欠税信息非标准格式，请联系主管税务机关。");
            return -1;
        }
        // A well-formed answer without records still counts as a failure, with its own message.
        if (body["data"].empty()) {
            error_->SetError(1, "未查询到欠税信息。");
            LogError("TTaxPayThirdManager.DownloadQsxxThird 未查询到欠税信息。");
            return -1;
        }
        view->SetPosition(80);
        view->ProcessMessages();
        int number = 0;
        for (const auto& entry : body["data"]) {
            // Counted before the check so that messages number records from 1.
            ++number;
            // Throwing, rather than returning, leads to the handler that clears records already
            // added; a bad third record also discards the first two.
            if (!entry.is_object())
                throw PayRefusal(Format("局端返回信息有误：第%d条欠税信息不是有效的记录。", number));
            auto item = makeCom<TTaxPayThirdQsxxItem>();
            item->SetSKSSQQ(JsonText(entry, "skssqq"));
            item->SetSKSSQZ(JsonText(entry, "skssqz"));
            item->SetYZPZZLMC(JsonText(entry, "yzpzzlmc"));
            item->SetYBTSE(JsonArrears(entry, "ybtse"));
            item->SetYBTYE(JsonArrears(entry, "ybtye"));
            item->SetXNZNJ(JsonArrears(entry, "xnZnj"));
            item->SetJKQX(JsonText(entry, "jkqx"));
            item->SetSKSSSWJGDM(JsonText(entry, "skssswjgDm"));
            item->SetSKSSSWJGMC(JsonText(entry, "skssswjgmc"));
            item->SetSKGKDM(JsonText(entry, "skgkDm"));
            item->SetSKGKMC(JsonText(entry, "skgkmc"));
            item->SetDJZCLXDM(JsonText(entry, "djzclxDm"));
            item->SetDJZCLXMC(JsonText(entry, "djzclxmc"));
            item->SetSBXH(JsonText(entry, "sbxh"));
            item->SetYZPZZLDM(JsonText(entry, "yzpzzlDm"));
            // The total starts from the item's own late fee and grows by each separate fee: 5.00
            // with fees of 2.50 and 1.00 gives 8.50. If the fee array is absent, it stays at 5.00.
            Currency total = item->GetXNZNJ();
            ComPtr<ITaxPayThirdQsxxSTZNJItems> late;
            item->GetSTZNJItems(late);
            const auto fees = entry.find("sbbStZnjDjskDTOs");
            if (fees != entry.end() && fees->is_array())
                for (const auto& f : *fees) {
                    auto fee = makeCom<TTaxPayThirdQsxxSTZNJItem>();
                    fee->SetZSSBXH(JsonText(f, "zsSbxh"));
                    fee->SetZNJSBXH(JsonText(f, "znjSbxh"));
                    fee->SetDJZNJSE(JsonArrears(f, "djznjse"));
                    total = PayAdd(total, fee->GetDJZNJSE(), Format("第%d条欠税信息的滞纳金", number));
                    // The collection is never set back on the item, so this relies on
                    // GetSTZNJItems handing out the item's own collection.
                    late->Add(fee.get());
                }
            item->SetZNJHJ(total);
            list->Add(item.get());
        }
        return 0;
    } catch (const std::exception& e) {
        // Nothing of a refused answer is kept, and the clerk is told why.
        list->Clear();
        LogError(std::string("[TTaxPayThirdManager.DownloadQsxxThird]") + e.what());
        // Only a PayRefusal carries text meant for the clerk; other exceptions show a general
        // message and leave their detail in the log.
        error_->SetError(1, dynamic_cast<const PayRefusal*>(&e) ? std::string(e.what())
                                                                 : "获取欠税信息失败，请稍后再试。");
        return -1;
    }
}

std::int32_t TTaxPayThirdManager::GetPayTaxThirdUrl(ITaxPayThirdQsxxItems* chosen, ComPtr<ITaxPayThirdUrlItem>& page,
                                                     IProgressView* progress) {
    TraceScope trace("TTaxPayThirdManager.GetPayTaxThirdUrl");
    error_->Reset();
    // Stops before any cloud call, so an empty selection never requests a page.
    if (!chosen || chosen->GetCount() == 0) return -1;
    // A page supplied by the caller is reused, and its fields stay untouched until the answer has
    // passed the checks below.
    if (!page) page = makeCom<TTaxPayThirdUrlItem>();
    ComPtr<IProgressView> view = ViewOrDefault(progress);
    try {
        view->Start("正在处理中", 100, "进度");
        ProgressCloser end(view.get(), true);
        view->SetPosition(30);
        view->ProcessMessages();
        const std::string request = PlatformPageRequest(chosen);
        view->SetPosition(60);
        view->ProcessMessages();
        const CloudAnswer answer = PostCloud("NM018", request);
        if (answer.result != 0) {
            // The service's own error is passed on as it is, whereas the download wraps it in a
            // sentence.
            answer.copyErrorTo(error_.get());
            return -1;
        }
        const cjson body = ParseAnswer(answer.body);
        if (!body.is_object() || !body.contains("data") || !body["data"].is_object()) {
            error_->SetError(1, "局端返回信息有误：未返回缴款页面信息。");
            return -1;
        }
        const cjson& data = body["data"];
        page->SetDATAID(JsonText(data, "dataId"));
        page->SetAPPID(JsonText(data, "appId"));
        page->SetSIGN(JsonText(data, "sign"));
        page->SetURL(JsonText(data, "url"));
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxPayThirdManager.GetPayTaxThirdUrl]") + e.what());
        error_->SetError(1, "获取缴款页面失败，请稍后再试。");
        return -1;
    }
}

// Checks items in order and stops at the first null or failing one, so later items are not asked
// about.
std::int32_t TTaxPayThirdManager::GetTaxPaymentResult(ITaxPayThirdQsxxItems* items) {
    TraceScope trace("TTaxPayThirdManager.GetTaxPaymentResult");
    error_->Reset();
    if (!items || items->GetCount() == 0) return -1;
    try {
        ComPtr<IProgressView> none = DefaultProgressView();
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<ITaxPayThirdQsxxItem> item;
            items->GetItem(i, item);
            if (!item || doGetTaxPaymentResult(item.get(), none.get()) == -1) return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxPayThirdManager.GetTaxPaymentResult]") + e.what());
        error_->SetError(1, dynamic_cast<const PayRefusal*>(&e) ? std::string(e.what())
                                                                 : "获取缴款结果失败，请稍后再试。");
        return -1;
    }
}

// Goes from voucher kind to family, then searches that family's declarations for the item's
// serial. Kind BDA0611065, for example, leads to family SB0702.
std::int32_t TTaxPayThirdManager::doGetTaxPaymentResult(ITaxPayThirdQsxxItem* item, IProgressView* progress) {
    std::string levy, sbxh;
    item->GetYZPZZLDM(levy);
    item->GetSBXH(sbxh);
    const std::string family = familyOfLevyKind(levy);
    // Unlike a family that is not installed, an unknown kind fails and ends the caller's loop.
    if (family.empty()) return -1;
    ComPtr<IPayDeclareFamily> declarations = GetPayFamily(family);
    // A family that is not installed has no declaration to ask about.
    if (!declarations) return 0;
    ComPtr<IQWT_DeclareInfos> list;
    if (declarations->LoadDataList(0, list) == -1) {
        ComPtr<IErrorInfo> source;
        declarations->GetErrorInfo(source);
        // Copies the family's error so the caller finds it in this manager's error object.
        if (source) error_->Assign(source.get());
        return -1;
    }
    for (int i = 0; list && i < list->GetCount(); ++i) {
        ComPtr<IQWT_DeclareInfo> d;
        list->GetItem(i, d);
        if (!d) continue;
        std::string serial;
        d->GetSBXH(serial);
        // Serial and both flags must match; a declaration with the right serial but other flags is
        // passed over and the search continues.
        if (!sameText(serial, sbxh) || d->GetSBBZ() != 2 || d->GetSBFKBZ() != 3) continue;
        declarations->GetTaxPaymentResult(d.get(), progress);
        break;
    }
    // Also reached when no declaration matched, so 0 does not prove that a result was requested.
    return 0;
}

}  // namespace qwt::pay
