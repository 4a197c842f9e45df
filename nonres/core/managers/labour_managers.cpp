// The labour-remuneration, author's-remuneration and royalty managers.
#include "nonres/core/managers/labour_managers.h"

#include <exception>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::nonres {

// ---- labour remuneration --------------------------------------------------------------------------

TQWT_FJM_TaxItemManagerLWBC::TQWT_FJM_TaxItemManagerLWBC()
    : ComImplements(ManagerKind::LWBC, &ISDXMCodeDict::Get0400DM, "劳务报酬所得") {
    // The manager is constructed with the 0400 group code, but its records carry one of these four
    // item codes. DoFilterLoadedList and DoFilterNsr treat 0402 and 0403 apart from 0401 and 0499,
    // so a fifth code would need a decision in both.
    CodeReaders = {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM,
                   &ISDXMCodeDict::Get0499DM};
}

// Normalises the code in place: an empty code or the group's own SDXM becomes the 0401 code, and
// other text stays as it came. The result is true in every case, so an unknown code is not refused
// here but in DoFilterLoadedList, through IsSupportSDXM.
bool TQWT_FJM_TaxItemManagerLWBC::CheckSDXM(std::string& sdxm) {
    // Labour remuneration as a whole is entered as general labour remuneration.
    if (sdxm.empty() || sameText(sdxm, SDXM)) sdxm = ItemCode(&ISDXMCodeDict::Get0401DM);
    return true;
}

// Finding no match is not a failure: the result is 0 with found false, so callers have to look at
// both. -1 means a missing item or an unsupported code, with ErrorInfo set. An empty loaded list
// returns before these checks, so then even a null item gives 0.
std::int32_t TQWT_FJM_TaxItemManagerLWBC::DoFilterLoadedList(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded,
                                                             bool& found) {
    found = false;
    if (!loaded || loaded->GetCount() == 0) return 0;
    if (!item) {
        ErrorInfo->SetError(1, "未指定待查询数据的所得项目代码。");
        return -1;
    }
    std::string sdxm, wyid;
    item->GetSDXM(sdxm);
    if (!IsSupportSDXM(sdxm)) {
        ErrorInfo->SetError(1, Format("【%s】不是有效的劳务报酬所得代码。", sdxm));
        return -1;
    }
    item->GetPropValueByName("WYID", wyid);
    // Commissions have one row per payee and period, general and other labour one per WYID.
    const bool byCode = IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM});
    for (int i = 0; i < loaded->GetCount(); ++i) {
        ComPtr<IQWT_FJM_TaxItem> candidate;
        loaded->GetTaxItem(i, candidate);
        if (!candidate) continue;
        std::string code, id;
        candidate->GetSDXM(code);
        candidate->GetPropValueByName("WYID", id);
        // Only the code or only the WYID is compared, not payee or period, so the loaded list must
        // already be narrowed to those. The first match is copied into the caller's item and ends
        // the search.
        if (byCode ? sameText(code, sdxm) : sameText(id, wyid)) {
            item->CopyFrom(candidate.get());
            found = true;
            return 0;
        }
    }
    return 0;
}

// The lambda adds the labour rules to the shared rule, working on the payee's employment type. 0
// accepts; -1 refuses, with ErrorInfo set and propName naming the field at fault: SFGY for an
// employee, SDXM where the type clashes with the item code.
std::int32_t TQWT_FJM_TaxItemManagerLWBC::DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item) {
    return PayeeRuleFromWithholdingMonth(payee, propName, item, [&](std::int32_t type) {
        if (payee && type == EmploymentTypeCode(&IRZSGCYLXCodeDict::GetEmployeeCode)) {
            propName = "SFGY";
            ErrorInfo->SetError(kItemMgrPayeeRefused, "雇员不允许填写劳务报酬所得");
            return -1;
        }
        // The employee check stands before this line because it needs no record; the commission
        // checks read the record's code and are skipped without one.
        if (!item || !payee) return 0;
        std::string sdxm;
        item->GetSDXM(sdxm);
        // Each commission belongs to its own trade.
        const bool refused =
            (IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM}) &&
             type == EmploymentTypeCode(&IRZSGCYLXCodeDict::GetSecuritiesBrokerCode)) ||
            (IsItemCode(sdxm, {&ISDXMCodeDict::Get0403DM}) &&
             type == EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInsuranceAgentCode));
        if (!refused) return 0;
        std::string typeName;
        GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict)->GetNameByCode(intToStr(type), typeName);
        propName = "SDXM";
        ErrorInfo->SetError(kItemMgrPayeeRefused,
                            Format("【人员信息采集】中人员的任职受雇从业类型为[%s]不允许填写该所得项目", typeName));
        return -1;
    });
}

std::int32_t TQWT_FJM_TaxItemManagerLWBC::DoLoadNsrUnNormal(ComPtr<INsrItems>& list, bool clear,
                                                            IQWT_FJM_TaxItems* records, IProgressView* progress,
                                                            const std::string& month) {
    TraceScope trace(TraceName("DoLoadNsrUnNormal"));
    try {
        // Declared outside the if so that it keeps the default view alive for as long as the raw
        // progress pointer is used.
        ComPtr<IProgressView> fallback;
        if (!progress) {
            fallback = DefaultProgressView();
            progress = fallback.get();
        }
        if (!list) GetTaxNsrManager()->NewNsrItems(list);
        if (clear) list->Clear();
        std::string name;
        GetSDXMMC(name);
        ProgressRun run(progress);
        run.start("查询[" + name + "]纳税人非正常数据", 100, "进度");
        // The rule depends on each record's code, so every record is checked, not every payee.
        ComPtr<IQWT_FJM_TaxItems> items(records);
        // Records passed in are checked as they are and month is then ignored. Without them they
        // are loaded here, and an empty month sets no month limit on the query.
        if (!items) {
            ComPtr<IQWT_FJM_TaxQueryCondition> condition;
            NewQueryCondition(0, condition);
            if (!month.empty()) {
                condition->SetPropValueByName("SDYF_Q", month);
                condition->SetPropValueByName("SDYF_Z", month);
            }
            if (LoadObjects(items, true, nullptr, progress, condition.get(), false) != 0) return -1;
        }
        const int n = items ? items->GetCount() : 0;
        for (int i = 0; i < n; ++i) {
            ComPtr<IQWT_FJM_TaxItem> item;
            items->GetTaxItem(i, item);
            ComPtr<INsrItem> payee;
            if (item) item->GetNsr(payee);
            std::string field, nsrid;
            if (payee && DoFilterNsr(payee.get(), field, item.get()) != 0) {
                payee->GetNSRID(nsrid);
                // A payee with several refused records is listed once; with clear false, payees
                // already in the list count too.
                if (list->IndexOfNSRID(nsrid) < 0) list->AddNsr(payee.get());
            }
            // Checking takes the second half of the bar: four records give 62, 75, 87 and 100.
            // With 1000 records twenty share each step, and the comparison below skips the
            // repeated positions.
            const int percent = 50 + (i + 1) * 50 / std::max(n, 1);
            if (percent != progress->GetPosition()) progress->SetPosition(percent);
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoLoadNsrUnNormal", e.what());
        return -1;
    }
}

// ---- author's remuneration and royalties -----------------------------------------------------

TQWT_FJM_TaxItemManagerGCSD::TQWT_FJM_TaxItemManagerGCSD()
    : ComImplements(ManagerKind::GCSD, &ISDXMCodeDict::Get0500DM, "稿酬所得") {}

TQWT_FJM_TaxItemManagerTXQSYFSD::TQWT_FJM_TaxItemManagerTXQSYFSD()
    : ComImplements(ManagerKind::TXQSYFSD, &ISDXMCodeDict::Get0600DM, "特许权使用费所得") {}

void TQWT_FJM_TaxItemManagerTXQSYFSD::DoGetTextByColumn(const std::string& value, IColumnInfo* column,
                                                        std::string& out) {
    // The treaty text gets the first try; the base formats only what TreatyRateText did not take.
    // DoSetTextByColumn keeps the same order, so both directions agree on the special rate.
    if (!TreatyRateText(value, column, out)) TFJMTypedManager::DoGetTextByColumn(value, column, out);
}

bool TQWT_FJM_TaxItemManagerTXQSYFSD::DoSetTextByColumn(IQWT_FJM_TaxItem* item, IColumnInfo* column,
                                                        const std::string& text) {
    return TreatyRateFromText(item, column, text) || TFJMTypedManager::DoSetTextByColumn(item, column, text);
}

}  // namespace qwt::nonres
