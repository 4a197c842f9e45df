/*
 * Carries the work shared by items that keep their records in a detail table of their own, driven
 * by the constants in facts_. A save starts in SaveThroughList or DoGetSaveSQL; the latter reads
 * the record's SAVETYPE and calls the derived class's statement builder, which can take its key
 * values from PeriodKey. The month totals query the result table for the current agent and month,
 * narrowed by GetSDXMCondition. Payees pass the base's checks first and then the derived class's
 * employment rule. Failures are caught in the overrides and turned into an error with -1 or an
 * empty amount, while the protected helpers may raise.
 */
#include "wagetax/core/managers/owntable_manager.h"

#include <exception>
#include <stdexcept>
#include <unordered_map>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

// Both employment rules report this one code; only the message text tells them apart.
constexpr std::int32_t kPayeeTypeRefused = 2002027;

ComPtr<IRZSGCYLXCodeDict> employmentTypes() { return GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict); }

}  // namespace

// The code is trimmed before parsing, so " 3 " gives 3, while "A1" gives 10. Both sides of a
// comparison with a payee's RZSGLX must be numbers, which is why the dictionary's text codes pass
// through here.
std::int32_t EmploymentTypeNumber(const std::string& code) {
    long long value = 0;
    return tryParseInt(trim(code), value) ? static_cast<std::int32_t>(value) : 10;
}

// ---- the item and its totals --------------------------------------------------------------------

void TQWT_YKYJ_OwnTableItemManager::GetSDXMCondition(std::string& sql, BoundValues& values) {
    // The code is appended behind the values already in the list, so the condition must stand
    // after the placeholders those values belong to. The caller's format supplies the blank in
    // front of AND.
    sql = "AND SDXM=?";
    values.emplace_back(SDXM);
}

Currency TQWT_YKYJ_OwnTableItemManager::GetTotalLJSRE() {
    TraceScope trace(TraceName("GetTotalLJSRE"));
    try {
        std::string condition;
        // The order is that of the question marks below: agent, month, then the item code that
        // GetSDXMCondition appends.
        BoundValues values{std::int64_t{RequiredAgentId()}, CurrentMonth()};
        GetSDXMCondition(condition, values);
        // The join to the results leaves out records that have not been calculated. Both tables
        // have an SDXM column, so the condition is qualified before use: "AND SDXM=?" becomes "AND
        // A.SDXM=?". The text replacement touches every SDXM in the condition, which matters if an
        // override returns a longer one.
        const std::string sql = Format("SELECT SUM(%s + 0.00) + 0.00 AS SRE FROM %s A, %s B  WHERE A.KJYWRID = B.KJYWRID "
                                       "AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID  AND A.SDXM = B.SDXM AND "
                                       "A.KJYWRID = ? AND A.SDYF =? %s ",
                                       facts_.incomeSum, facts_.resultTable, facts_.table,
                                       replaceAllText(condition, "SDXM", "A.SDXM"));
        return FirstAmount("GetTotalLJSRE", sql, values);
    } catch (const std::exception& e) {
        Fail("GetTotalLJSRE", e.what());
        return {};
    }
}

// The column name is written into the SQL text twice, as the summed column and as its alias,
// because a name cannot be bound as a value. Pass only fixed column names, as the three totals
// below do.
Currency TQWT_YKYJ_OwnTableItemManager::ResultSum(const char* operation, const char* column) {
    TraceScope trace(TraceName(operation));
    try {
        std::string condition;
        BoundValues values{std::int64_t{RequiredAgentId()}, CurrentMonth()};
        GetSDXMCondition(condition, values);
        const std::string sql = Format("SELECT sum(%s + 0.00) + 0.00 AS %s FROM %s WHERE KJYWRID=? AND SDYF =? %s",
                                       column, column, facts_.resultTable, condition);
        return FirstAmount(operation, sql, values);
    } catch (const std::exception& e) {
        Fail(operation, e.what());
        return {};
    }
}

Currency TQWT_YKYJ_OwnTableItemManager::GetTotalYingKJSE() { return ResultSum("GetTotalYingKJSE", "YINGKJSE"); }
Currency TQWT_YKYJ_OwnTableItemManager::GetTotalYBTSE() { return ResultSum("GetTotalYBTSE", "YBTSE"); }
Currency TQWT_YKYJ_OwnTableItemManager::GetTotalYNSE() { return ResultSum("GetTotalYNSE", "YNSE"); }

// ---- payees ---------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_OwnTableItemManager::DoFilterNsr(INsrItem* payee, std::string& field,
                                                        IQWT_YKYJ_TaxItem* item) {
    // The base's refusal ends the check at once, so the field and error it set are not replaced by
    // those of the employment rule.
    if (TQWT_YKYJ_TaxItemManager::DoFilterNsr(payee, field, item) != 0) return -1;
    try {
        ComPtr<ISystemBusinessInfo> period = GetGlobalSystemBusinessInfo();
        if (!period) throw ServiceError("创建全局访问接口失败！");
        std::string sdyf, kjyf;
        period->GetSDYF(sdyf);
        period->GetKJYF(kjyf);
        // A month past its withholding month is amended as it was declared.
        if (sdyf < kjyf) return 0;
        return FilterPayeeType(payee, field);
    } catch (const std::exception& e) {
        Fail("DoFilterNsr", e.what());
        return -1;
    }
}

// Compares numbers, not the dictionary's text, so a code with surrounding blanks still matches. On
// refusal the field names the column at fault and the payee's id goes along as the error's
// argument.
std::int32_t TQWT_YKYJ_OwnTableItemManager::RequireEmployee(INsrItem* payee, std::string& field) {
    std::string code;
    employmentTypes()->GetEmployeeCode(code);
    if (payee->GetRZSGLX() == EmploymentTypeNumber(code)) return 0;
    std::string nsrid;
    payee->GetNSRID(nsrid);
    field = "SFGY";
    ErrorInfo->SetErrorFmt(kPayeeTypeRefused, "纳税人需为[雇员]。", {nsrid});
    return -1;
}

// The message starts with the dictionary's name for the payee's own type, looked up by its number
// as plain text; the caller supplies only the words that follow.
std::int32_t TQWT_YKYJ_OwnTableItemManager::RefuseIntern(INsrItem* payee, std::string& field,
                                                         const std::string& refusal) {
    auto dict = employmentTypes();
    std::string code;
    dict->GetInternCode(code);
    const std::int32_t type = payee->GetRZSGLX();
    if (type != EmploymentTypeNumber(code)) return 0;
    std::string name, nsrid;
    dict->GetNameByCode(intToStr(type), name);
    payee->GetNSRID(nsrid);
    field = "SFGY";
    ErrorInfo->SetErrorFmt(kPayeeTypeRefused, name + refusal, {nsrid});
    return -1;
}

// ---- saving ---------------------------------------------------------------------------------------

bool TQWT_YKYJ_OwnTableItemManager::SupportsRecord(IQWT_YKYJ_TaxItem* item) {
    return facts_.isOwnRecord(item);
}

// The order is a contract with the SQL of the derived classes: KJYWRID, NSRID, QSRQ, ZZRQ, SDYF,
// SDXM. Changing it here without changing their column lists and WHERE clauses would bind values
// to the wrong columns. The two dates are bound as text.
BoundValues TQWT_YKYJ_OwnTableItemManager::PeriodKey(IQWT_YKYJ_TaxItem* item) {
    std::string nsrid, sdyf, sdxm;
    item->GetNSRID(nsrid);
    item->GetSDYF(sdyf);
    item->GetSDXM(sdxm);
    return {std::int64_t{item->GetKJYWRID()}, nsrid, dateToStr(item->GetQSRQ()), dateToStr(item->GetZZRQ()), sdyf,
            sdxm};
}

// The result says whether the column was recognised, not whether a value was set. A derived reader
// can therefore stop on true and look at its own columns on false.
bool TQWT_YKYJ_OwnTableItemManager::ReadCommonField(const std::string& field, IDBValue* value,
                                                    IQWT_YKYJ_TaxItem* item) {
    enum Column { KJYWRID, SJLY, GXBZ, QSRQ, ZZRQ, SDYF, KJYF, BZ, SRE, MSSD, JMSE, YKJSE, ZYKCDJZE };
    // Built once, on the first call, and shared by all later reads. A new column needs an entry
    // here as well as a case in the switch.
    static const std::unordered_map<std::string, Column> columns = {
        {"KJYWRID", KJYWRID}, {"SJLY", SJLY}, {"GXBZ", GXBZ}, {"QSRQ", QSRQ},   {"ZZRQ", ZZRQ},
        {"SDYF", SDYF},       {"KJYF", KJYF}, {"BZ", BZ},     {"SRE", SRE},     {"MSSD", MSSD},
        {"JMSE", JMSE},       {"YKJSE", YKJSE}, {"ZYKCDJZE", ZYKCDJZE}};
    const auto it = columns.find(field);
    if (it == columns.end()) return false;
    TDateTime date;
    switch (it->second) {
        case KJYWRID: item->SetKJYWRID(StoredInteger(value)); break;
        case SJLY: item->SetSJLY(StoredInteger(value)); break;
        case GXBZ: item->SetGXBZ(StoredInteger(value)); break;
        case QSRQ:
            // When the stored value gives no date, the record keeps the date it had, and the
            // column still counts as read.
            if (StoredDate(value, date)) item->SetQSRQ(date);
            break;
        case ZZRQ:
            if (StoredDate(value, date)) item->SetZZRQ(date);
            break;
        case SDYF: item->SetSDYF(StoredText(value)); break;
        case KJYF: item->SetKJYF(StoredText(value)); break;
        case BZ: item->SetBZ(StoredText(value)); break;
        case SRE: item->SetSRE(StoredAmount(value)); break;
        case MSSD: item->SetMSSD(StoredAmount(value)); break;
        case JMSE: item->SetJMSE(StoredAmount(value)); break;
        case YKJSE: item->SetYKJSE(StoredAmount(value)); break;
        case ZYKCDJZE: item->SetZYKCDJZE(StoredAmount(value)); break;
    }
    return true;
}

// The step is recognised by its text, so the names compared here must stay spelled as DoGetSaveSQL
// sets them.
void TQWT_YKYJ_OwnTableItemManager::SaveFault(const char* operation, const char* what) {
    const std::string step = operation;
    if (LogOnlySaveFaults && (step == "DoGetSaveSQL" || step == "GetDeleteSQL"))
        LogError("[" + TraceName(operation) + "]" + what);
    else
        Fail(operation, what);
}

// The step variable follows the progress, so that a failure is logged under the builder that
// raised it and SaveFault can tell a delete from an insert or update. A record of another item is
// refused before its SAVETYPE is read.
std::int32_t TQWT_YKYJ_OwnTableItemManager::DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) {
    TraceScope trace(ClassName(), "DoGetSaveSQL");
    const char* step = "DoGetSaveSQL";
    try {
        if (!SupportsRecord(item)) {
            ErrorInfo->SetError(1, facts_.foreignRecordMsg);
            return -1;
        }
        std::string saveType;
        item->GetTagValue("SAVETYPE", saveType);
        if (saveType == "INSERT") {
            step = "GetInsertSQL";
            GetInsertSQL(item, out);
        } else if (saveType == "DELETE") {
            step = "GetDeleteSQL";
            GetDeleteSQL(item, out);
        } else if (saveType == "UPDATE") {
            step = "GetUpdateSQL";
            GetUpdateSQL(item, out);
        }
        // A SAVETYPE other than the three also ends here: the result is 0 and out is as the caller
        // passed it, so 0 alone does not prove that there is a statement.
        return 0;
    } catch (const std::exception& e) {
        // A builder that failed leaves no statement; its own name tags the failure.
        out = {};
        SaveFault(step, e.what());
        return -1;
    }
}

// Raises when no list can be made, so the caller needs a handler of its own. The result is that of
// the list save.
std::int32_t TQWT_YKYJ_OwnTableItemManager::SaveThroughList(IQWT_YKYJ_TaxItem* item, std::string& options) {
    ComPtr<IQWT_YKYJ_TaxItems> items;
    NewTaxItems(items);
    if (!items) throw std::runtime_error("创建数据列表失败！");
    items->AddTaxItem(item);
    // The caller's own text: it learns that the record went through the list save.
    SetParam(options, "SingleSave", "1");
    return SaveObjects(items.get(), options, DefaultProgressView().get());
}

}  // namespace qwt::wagetax
