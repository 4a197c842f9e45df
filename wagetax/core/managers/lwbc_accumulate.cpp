// The cumulative labour-remuneration manager: what it changes against the labour manager.
#include "wagetax/core/managers/lwbc_accumulate.h"
#include "wagetax/core/managers/storedvalues.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

// Labour income of three kinds of payee is served here by one mapping between employment types and
// income items. DoFilterNsr uses it to accept or refuse a payee, and the zero-income generation
// uses it to choose the item of each new record. The generation checks each record with
// VerifyObject, gathers the accepted ones together with the reasons for the others, and hands both
// over in one call at the end. The cumulative totals come from the results table named here, while
// GetMonthAmounts reads one payee's month from the manager's own table.
constexpr const char* kContinuousResults = "QWT_YKYJ_FGZXJLJJSB";
constexpr const char* kContinuousCaption = "劳务报酬(保险营销员、证券经纪人、其他连续劳务)";

ComPtr<IRZSGCYLXCodeDict> continuousEmploymentTypes() { return GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict); }

std::string continuousTypeName(const std::string& code) {
    std::string name;
    continuousEmploymentTypes()->GetNameByCode(code, name);
    return name;
}

// The employment-type codes of the three kinds of payee this item serves, as the dictionary
// writes them, and the item each one may have.
struct ContinuousKinds {
    // Each type pairs with the item of the same kind; intern is the one that goes with otherItem.
    // Both lookups below depend on this pairing, so a new kind needs a line in each.
    std::string salesperson, broker, intern;
    std::string salespersonItem, brokerItem, otherItem;

    // Every construction asks the dictionaries again, which is why callers build one object per
    // call and reuse it, also across the payee loop.
    ContinuousKinds() {
        auto types = continuousEmploymentTypes();
        types->GetInsuranceAgentCode(salesperson);
        types->GetSecuritiesBrokerCode(broker);
        types->GetInternCode(intern);
        salespersonItem = ItemCode(&ISDXMCodeDict::Get0402DM);
        brokerItem = ItemCode(&ISDXMCodeDict::Get0403DM);
        otherItem = ItemCode(&ISDXMCodeDict::Get0489DM);
    }
    // The item of a payee's employment type; empty for a type without one.
    std::string itemOf(const std::string& type) const {
        if (sameText(type, salesperson)) return salespersonItem;
        if (sameText(type, broker)) return brokerItem;
        if (sameText(type, intern)) return otherItem;
        return {};
    }
    // The employment type an item requires; empty for another item.
    std::string typeFor(const std::string& item) const {
        if (sameText(item, salespersonItem)) return salesperson;
        if (sameText(item, brokerItem)) return broker;
        if (sameText(item, otherItem)) return intern;
        return {};
    }
};

// "yyyyMM" of a date.
std::string hireMonthOf(TDateTime date) {
    // Year first and zero-padded, so comparing two such texts as strings orders them by time: 15
    // March 2024 gives "202403", which is below "202404".
    return formatDateTime("yyyymm", date);
}

// The messages of the record's error entries; none when it has only hints.
std::vector<std::string> recordErrorTexts(IQWT_YKYJ_TaxItem* record) {
    std::string text;
    record->GetErrorMsg(text);
    std::vector<std::string> out;
    for (const auto& entry : CheckEntries(text))
        if (entry.error) out.push_back(entry.message);
    return out;
}

}  // namespace

// With NoWYID set, CreateSaveFilter leaves the WYID column out of its query and recognises stored
// rows by agent, payee, month and item.
TQWT_YKYJ_TaxItemManagerAccumulateLWBC::TQWT_YKYJ_TaxItemManagerAccumulateLWBC() {
    // One record per payee and item: no record id of its own.
    NoWYID = true;
    Codes = {ItemCode(&ISDXMCodeDict::Get0402DM), ItemCode(&ISDXMCodeDict::Get0403DM),
             ItemCode(&ISDXMCodeDict::Get0489DM)};
    // The manager covers all the codes above, but SDXM holds one value, and it starts with the
    // first of them.
    SDXM = ItemCode(&ISDXMCodeDict::Get0402DM);
    TempletName = "劳务报酬所得（保险营销员、证券经纪人、其他连续劳务）";
}

void TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GetSDXMMC(std::string& out) { out = kContinuousCaption; }

// This total and the four after it differ only in the column they sum; all use the same results
// table and pass false as the last argument.
Currency TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GetTotalLJSRE() {
    return ResultTotal("GetTotalLJSRE", "SRE", kContinuousResults, false);
}

Currency TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GetTotalYingKJSE() {
    return ResultTotal("GetTotalYingKJSE", "YINGKJSE", kContinuousResults, false);
}

Currency TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GetTotalYKJSE() {
    return ResultTotal("GetTotalYKJSE", "YKJSE", kContinuousResults, false);
}

Currency TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GetTotalYBTSE() {
    return ResultTotal("GetTotalYBTSE", "YBTSE", kContinuousResults, false);
}

Currency TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GetTotalYNSE() {
    return ResultTotal("GetTotalYNSE", "YNSE", kContinuousResults, false);
}

// The first rule that matches decides; the record (when given) is the one the payee is to have.
std::int32_t TQWT_YKYJ_TaxItemManagerAccumulateLWBC::DoFilterNsr(INsrItem* payee, std::string& field,
                                                                 IQWT_YKYJ_TaxItem* item) {
    try {
        // A null payee is refused without a field name or message, unlike the refusals below.
        if (!payee) return -1;
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        // Months are compared as text: with sdyf "202311" and kjyf "202401" the month counts as
        // past, which switches off the status rule and the later type rules.
        const bool past = sdyf < kjyf;
        const std::string type = std::to_string(payee->GetRZSGLX());
        const ContinuousKinds kinds;
        std::string itemCode;
        if (item) item->GetSDXM(itemCode);
        const bool otherLabour = item && sameText(itemCode, kinds.otherItem);
        // Names the offending field for the caller, records the message and yields -1, so that a
        // rule can refuse in a single return.
        auto refuse = [&](const char* name, std::int32_t code, const std::string& message) {
            field = name;
            ErrorInfo->SetError(code, message);
            return -1;
        };

        if (!past && payee->GetNSRZT() != 0) return refuse("NSRZT", kItemMgrPayeeAbnormal, "状态不能为[非正常]。");
        if (sdyf < "202007" && otherLabour)
            return refuse("XM", 1, "2020年7月之前的税款所属期不能申报其他连续劳务报酬。");
        // From July 2020 the intern type and the other-labour item must occur together or not at
        // all. An intern with the broker item gives true against false and is refused, as is a
        // broker with the other-labour item; an intern with the other-labour item passes. This
        // stands before the past-month exit, so it holds for past months too.
        if (sdyf >= "202007" && item && sameText(type, kinds.intern) != otherLabour) {
            std::string itemName;
            IncomeItemDict()->GetNameByCode(itemCode, itemName);
            return refuse("XM", 1, Format("任职受雇从业类型[%s]不允许填写[%s]", continuousTypeName(type), itemName));
        }
        // For a past month the checks end here, so a payee whose present type has no item here can
        // still be accepted.
        if (past) return 0;
        if (kinds.itemOf(type).empty())
            return refuse("XM", 1,
                          Format("任职受雇从业类型[%s]不允许填写劳务报酬(保险营销员、证券经纪人、其他连续劳务)",
                                 continuousTypeName(type)));
        // Without a record there is no item to compare, and a type that has some item is enough.
        if (!item) return 0;
        // Catches a mismatch that the intern rule lets through, such as a salesperson with the
        // broker item. An item outside the three yields an empty type and sets no condition.
        const std::string required = kinds.typeFor(itemCode);
        if (!required.empty() && !sameText(type, required))
            return refuse("XM", 1,
                          Format("【人员信息采集】中人员的任职受雇从业类型为[%s]才允许填写该所得项目。",
                                 continuousTypeName(required)));
        return 0;
    } catch (const std::exception& e) {
        Fail("DoFilterNsr", e.what());
        return -1;
    }
}

void TQWT_YKYJ_TaxItemManagerAccumulateLWBC::DoReadField(const std::string& field, IDBValue* value,
                                                         IQWT_YKYJ_TaxItem* item) {
    auto record = queryAs<IQWT_YKYJ_TaxItemLWBC>(item);
    if (!record || !value) return;
    // These two amounts belong to the record's BQQTKC object and JCFY to the record itself. Any
    // other field goes to the labour manager's reader, so a new special field has to be excluded
    // from that hand-over as well.
    const bool deduction = sameText(field, "YXKCDSF") || sameText(field, "ZYCB");
    if (!deduction && field != "JCFY") {
        TQWT_YKYJ_TaxItemManagerLWBC::DoReadField(field, value, item);
        return;
    }
    const Currency amount = StoredAmount(value);
    if (field == "JCFY") {
        record->SetJCFY(amount);
        return;
    }
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    record->GetBQQTKC(other);
    // Without a BQQTKC object there is nowhere to put the amount, and the field is skipped without
    // an error.
    if (!other) return;
    if (sameText(field, "YXKCDSF"))
        other->SetYXKCDSF(amount);
    else
        other->SetZYCB(amount);
}

// ---- the own operations ---------------------------------------------------------------------------

void TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GetHistorySBYFList(std::string& out) {
    TraceScope trace(TraceName("GetHistorySBYFList"));
    out.clear();
    try {
        auto declare = RequiredDeclareManager();
        ComPtr<IQWT_DeclareInfos> list;
        declare->NewDeclareInfos(list);
        if (declare->LoadDataList(0, list) != 0 || !list) return;
        ComPtr<IQWT_DeclareInfo> current;
        // The month of the current declaration takes precedence; the manager's own month is used
        // only when there is no such declaration.
        declare->GetDeclareInfo(current);
        std::string month;
        if (current)
            current->GetSDYF(month);
        else
            declare->GetSDYF(month);
        std::vector<std::string> months;
        std::string sdyf;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> info;
            list->GetItem(i, info);
            if (!info) continue;
            info->GetSDYF(sdyf);
            // Only a declaration that succeeded (SBBZ 2) counts as declared.
            if (sdyf >= month || info->GetSBBZ() != 2) continue;
            if (std::find(months.begin(), months.end(), sdyf) == months.end()) months.push_back(sdyf);
        }
        // The separator goes in front of every month but the first, so the text has no trailing
        // line break.
        for (std::size_t i = 0; i < months.size(); ++i) out += (i == 0 ? "" : "\r\n") + months[i];
    } catch (const std::exception& e) {
        LogError("[" + TraceName("GetHistorySBYFList") + "]" + e.what());
        out.clear();
    }
}

std::int32_t TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GenerateZeroSRObjects(INsrItems* payees,
                                                                           IQWT_YKYJ_TaxItems* target,
                                                                           IProgressView* progress,
                                                                           const std::string& options) {
    TraceScope trace("TTaxItemManager.GenerateZeroSRObjects");
    try {
        if (!Initialized && Init() != 0) return -1;
        return DoGenerateZeroSRObjects(payees, target, progress, options);
    } catch (const std::exception& e) {
        Fail("GenerateZeroSRObjects", e.what());
        return -1;
    }
}

// Payees end in one of three ways: a record in the made list, a line in the failure text, or a
// silent skip for those not due this month. One payee's refusal doesn't stop the others, but a
// record that can't be created ends the run with -1 before anything is stored.
std::int32_t TQWT_YKYJ_TaxItemManagerAccumulateLWBC::DoGenerateZeroSRObjects(INsrItems* payees,
                                                                             IQWT_YKYJ_TaxItems* target,
                                                                             IProgressView* progress,
                                                                             const std::string& options) {
    TraceScope trace(TraceName("DoGenerateZeroSRObjects"));
    try {
        // Checked before any other work, so a month that is already declared gets no new records.
        if (RequiredDeclareManager()->IsDeclared()) {
            ErrorInfo->SetError(2002004,
                                Format("发放月份[%s]的数据已经正常申报，不能再重新生成数据！", CurrentMonth()));
            return -1;
        }
        ComPtr<IProgressView> view(progress);
        // The caller may pass no progress view; the default then serves both the loop and the
        // storing step.
        if (!view) view = DefaultProgressView();
        const int count = payees ? payees->GetCount() : 0;
        ProgressRun run(view.get());
        run.start(Format("正在准备生成数据[%d/%d]，请稍等", 0, count), count, "进度");

        long long source = 0;
        const std::string sjlyText = trim(ParamOf(options, "SJLY"));
        // A missing or non-numeric SJLY gives 0, and the reset discards whatever a failed parse
        // may have left behind.
        if (!sjlyText.empty() && !tryParseInt(sjlyText, source)) source = 0;
        std::string sdyf, kjyf, caption;
        SystemMonths(sdyf, kjyf);
        GetSDXMMC(caption);
        const ContinuousKinds kinds;
        auto documentTypes = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);

        // New records are gathered in a list of their own, so the target stays untouched until the
        // whole loop has succeeded.
        ComPtr<IQWT_YKYJ_TaxItems> made;
        NewTaxItems(made);
        std::string failures;
        NewItemDefaults defaults(*this);
        for (int i = 0; i < count; ++i) {
            run->SetPosition(i);
            run->SetText(Format("正在准备生成数据[%d/%d]，请稍等", i + 1, count));
            run->ProcessMessages();
            ComPtr<INsrItem> payee;
            payees->GetNsrItem(i, payee);
            if (!payee) continue;
            const std::string type = std::to_string(payee->GetRZSGLX());
            const std::string itemCode = kinds.itemOf(type);
            // A type without an item is reported with the payee's name, document and type, so the
            // user can tell whose entry to correct, and the loop goes on.
            if (itemCode.empty()) {
                std::string xm, zzlx, zzlxName, zzhm;
                payee->GetXM(xm);
                payee->GetZZLX(zzlx);
                payee->GetZZHM(zzhm);
                documentTypes->GetNameByCode(zzlx, zzlxName);
                failures += "\r\n" + Format("姓名【%s】证件类型【%s】证件号码【%s】任职受雇从业类型【%s】不可填写%s。", xm,
                                            zzlxName, zzhm, continuousTypeName(type), caption);
                continue;
            }
            // A past month takes every payee that has an item. Otherwise the status must be 0 and
            // the hire month not later than sdyf: for 202403, someone hired on 20 March 2024 is
            // included and someone hired on 1 April is left out without a message.
            const bool wanted = sdyf < kjyf || (payee->GetNSRZT() == 0 && hireMonthOf(payee->GetRZSGRQ()) <= sdyf);
            if (!wanted) continue;
            ComPtr<IQWT_YKYJ_TaxItem> record = NewZeroIncomeRecord(payee.get(), itemCode);
            if (!record) return -1;
            if (VerifyObject(record.get(), "") != 0) {
                // The record's own reasons tell the user why the payee got no record.
                const auto reasons = recordErrorTexts(record.get());
                for (const auto& reason : reasons) failures += "\r\n" + reason;
                // A payee is dropped only if the check left real error entries. When it left only
                // hints, control falls through and the record is kept.
                if (!reasons.empty()) continue;
            }
            record->SetSJLY(static_cast<std::int32_t>(source));
            made->AddTaxItem(record.get());
        }
        run.finish();

        // Gets the accepted records and the collected reasons together. Each reason begins with a
        // line break, so the text can follow a heading directly.
        return StoreZeroIncomeRecords(made.get(), target, failures, view.get());
    } catch (const std::exception& e) {
        Fail("DoGenerateZeroSRObjects", e.what());
        return -1;
    }
}

// Refuses whatever the arguments are, and leaves the target list as it was.
std::int32_t TQWT_YKYJ_TaxItemManagerAccumulateLWBC::ImportFromPreMonth(const std::string&, std::int32_t,
                                                                        IProgressView*, IQWT_YKYJ_TaxItems*) {
    ErrorInfo->SetError(1, "暂不支持该功能。");
    return -1;
}

// Returns 1 with the figures when exactly one row matches, 0 with empty text for no row or
// several, and -1 on failure. The text is a run of name=value; pairs in the order of kFields,
// beginning with SRE and MSSD.
std::int32_t TQWT_YKYJ_TaxItemManagerAccumulateLWBC::GetMonthAmounts(const std::string& sdyf, const std::string& sdxm,
                                                                   const std::string& nsrid, std::string& amounts) {
    TraceScope trace(TraceName("GetMonthAmounts"));
    amounts.clear();
    // This order drives both the SELECT list and the reading by index, so a name added or moved
    // here stays matched to its column.
    static constexpr const char* kFields[] = {"SRE", "MSSD", "FY",       "NJ",   "SYJKBX",   "SYYLBX", "ZYCB",
                                              "YXKCDSF", "QT", "BQQTKCHJ", "JCFY", "ZYKCDJZE", "JMSE"};
    try {
        std::string table, columns, reason;
        GetTableName(table);
        for (const char* field : kFields) columns += std::string(columns.empty() ? "" : ", ") + field;
        ComPtr<IDBQuery> query;
        WagetaxDatabase()->NewQuery(0, query);
        if (!OpenQuery(query.get(),
                       "SELECT " + columns + " FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ? AND NSRID = ?",
                       {std::int64_t{RequiredAgentId()}, sdyf, sdxm, nsrid}, reason)) {
            LogError("[" + TraceName("GetMonthAmounts") + "]" + reason);
            if (ErrorInfo) ErrorInfo->SetError(1, "查询数据失败，请联系主管税务机关。");
            return -1;
        }
        int rows = 0;
        std::string text;
        while (!query->Eof()) {
            // All rows are counted, while the text is rebuilt for each; what the last row leaves
            // is used only if it was the sole one.
            ++rows;
            ComPtr<IDBRecord> record;
            query->GetRecord(record);
            text.clear();
            for (int i = 0; record && i < static_cast<int>(std::size(kFields)); ++i) {
                ComPtr<IDBValue> value;
                record->GetValueByIndex(i, value);
                text += std::string(kFields[i]) + "=" + StoredAmount(value.get()).toString(4) + ";";
            }
            query->Next();
        }
        query->Close();
        // Several rows of one payee, item and month are not one month's figures.
        if (rows != 1) return 0;
        // The output is set only at this point, so on every earlier exit it keeps the empty text
        // given at the start.
        amounts = std::move(text);
        return 1;
    } catch (const std::exception& e) {
        Fail("GetMonthAmounts", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
