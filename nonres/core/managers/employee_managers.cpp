// The managers of the employee-only income types and of the tax-deferred pension.
#include "nonres/core/managers/employee_managers.h"

#include <exception>

#include "kernel/db/transaction.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/storedvalues.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/nonresincome.h"
#include "kernel/intf/nonresitems.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/records/annualbonus.h"

namespace qwt::nonres {

namespace {

// The annual-bonus manager, asked of the factory; raises when it cannot be had.
ComPtr<IQWT_FJM_TaxItemManager> bonusManager() {
    ComPtr<IQWT_FJM_TaxItemManager> manager = queryAs<IQWT_FJM_TaxItemManager>(GetFJMTaxItemManager(ManagerKind::QNJ).get());
    if (!manager) throw ServiceError("创建全年一次性奖金管理接口失败！");
    return manager;
}

// Each manager reports through its own error info, so the bonus manager's message has to be copied
// over before the wage manager returns -1. When the source manager hands out no error info, the
// target keeps what it had.
void copyManagerError(IQWT_FJM_TaxItemManager* from, IErrorInfo* to) {
    ComPtr<IErrorInfo> error;
    from->GetErrorInfo(error);
    if (error) to->Assign(error.get());
}

// "姓名[..] 证件类型[..] 证件号码[..]" parts of a payee: its name, its document type's name, its number.
struct PayeeNames {
    std::string xm, zzlx, zzhm;
};

// The record holds the document type as a code, so its readable name comes from the code
// dictionary. A null payee gives three empty strings, which still leaves a usable message line.
PayeeNames payeeNamesOf(INsrItem* payee) {
    PayeeNames n;
    if (!payee) return n;
    std::string code;
    payee->GetXM(n.xm);
    payee->GetZZLX(code);
    payee->GetZZHM(n.zzhm);
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(code, n.zzlx);
    return n;
}

constexpr const char* kBonusLineEnd = "\r\n";

}  // namespace

// ---- wages of individuals without domicile -----------------------------------------------------

TQWT_FJM_TaxItemManagerWJRZCGZXJ::TQWT_FJM_TaxItemManagerWJRZCGZXJ()
    : ComImplements(ManagerKind::WJRZCGZXJ, &ISDXMCodeDict::Get0102DM, "") {}

// The name is read from the code dictionary at each call, where several sibling managers hand a
// fixed text to their constructor.
void TQWT_FJM_TaxItemManagerWJRZCGZXJ::GetSDXMMC(std::string& out) { out = ItemCode(&ISDXMCodeDict::Get0102MC); }

// Marks the save types through the base class, loads the month's bonuses into bonusCache_, and for
// a deletion refuses the list if a payee in it still has a bonus. DoSaveObjects writes no record
// of the list once this returns nonzero, so one such payee holds back the whole list.
std::int32_t TQWT_FJM_TaxItemManagerWJRZCGZXJ::DoBeforeSaveObjects(const std::string& saveType,
                                                                  IQWT_FJM_TaxItems* items, std::string& command,
                                                                  IProgressView* progress) {
    TraceScope trace(TraceName("DoBeforeSaveObjects"));
    try {
        if (TFJMTypedManager::DoBeforeSaveObjects(saveType, items, command, progress) == -1) return -1;
        // The month's annual bonuses as they stand before the save: what the deletion guard and
        // the recalculation after the save read.
        auto bonus = bonusManager();
        // A fresh list is put in the field for each save, not in a local, because
        // DoAfterSaveObjects looks up the same rows once the wages are written.
        bonus->NewTaxItems(bonusCache_);
        ComPtr<IQWT_FJM_TaxQueryCondition> condition;
        bonus->GetQueryCondition(condition);
        if (bonus->LoadObjects(bonusCache_, true, nullptr, progress, condition.get(), false) != 0) {
            copyManagerError(bonus.get(), ErrorInfo.get());
            return -1;
        }
        // Only a deletion needs the guard below; for the other save types the filled cache is all
        // that is wanted from this step.
        if (saveType != "DELETE") return 0;
        std::string lines;
        for (int i = 0; items && i < items->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> item;
            items->GetTaxItem(i, item);
            std::string nsrid;
            if (item) item->GetNSRID(nsrid);
            // A negative index means the payee has no bonus in the cache, so the wage row may go.
            // The loop goes on after a hit, so the message lists the blocking payees together
            // instead of stopping at the first.
            if (!item || bonusCache_->IndexOfNSRID(nsrid) < 0) continue;
            ComPtr<INsrItem> payee;
            item->GetNsr(payee);
            const auto n = payeeNamesOf(payee.get());
            lines += Format("人员 [姓名]：[%s]， [证件类型]：[%s]， [证件号码]：[%s] 存在全年一次性奖金数据，请先删除。", n.xm,
                            n.zzlx, n.zzhm) +
                     kBonusLineEnd;
        }
        if (lines.empty()) return 0;
        ErrorInfo->SetError(1, lines);
        return -1;
    } catch (const std::exception& e) {
        Fail("DoBeforeSaveObjects", e.what());
        return -1;
    }
}

// Runs after the wage rows are written: finds the cached bonus of each saved payee, recalculates
// it and saves the changed bonuses through their own manager. It depends on DoBeforeSaveObjects
// having filled bonusCache_ in the same save.
std::int32_t TQWT_FJM_TaxItemManagerWJRZCGZXJ::DoAfterSaveObjects(IQWT_FJM_TaxItems* items, std::string&,
                                                                 IProgressView* progress) {
    TraceScope trace(TraceName("DoAfterSaveObjects"));
    try {
        if (!bonusCache_ || bonusCache_->GetCount() == 0 || !items) return 0;
        auto bonus = bonusManager();
        ComPtr<IQWT_FJM_TaxItems> changed;
        bonus->NewTaxItems(changed);
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> wage;
            items->GetTaxItem(i, wage);
            std::string nsrid;
            if (wage) wage->GetNSRID(nsrid);
            // A missing wage record gets -1 as well, so it is skipped just like a payee without a
            // bonus.
            const int at = wage ? bonusCache_->IndexOfNSRID(nsrid) : -1;
            if (at < 0) continue;
            ComPtr<IQWT_FJM_TaxItem> record;
            bonusCache_->GetTaxItem(at, record);
            // The bonus depends on the month's wage: it is worked out again with the new one.
            record->CalcTax("");
            // These rows were loaded from the table, so they are updated, not inserted. DoGetSQL
            // chooses the statement from this tag, and the command passed to SaveObjects below
            // names the same type.
            record->SetTagValue("SAVETYPE", "UPDATE");
            changed->AddTaxItem(record.get());
        }
        if (changed->GetCount() == 0) return 0;
        std::string command = "SAVETYPE=UPDATE;";
        // This save nests in the wage save as a savepoint. A failure returned from here also fails
        // the wage save, so new wages are not kept beside bonuses worked out from the old ones.
        if (bonus->SaveObjects(changed.get(), command, progress) == -1) {
            copyManagerError(bonus.get(), ErrorInfo.get());
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoAfterSaveObjects", e.what());
        return -1;
    }
}

TQWT_FJM_TaxItemManagerWJRYSYJJ::TQWT_FJM_TaxItemManagerWJRYSYJJ()
    : ComImplements(ManagerKind::WJRYSYJJ, &ISDXMCodeDict::Get0104DM, "无住所个人数月奖金") {}

// ---- compensation and equity incentive --------------------------------------------------------------

TQWT_FJM_TaxItemManagerJCLDHTYCXBC::TQWT_FJM_TaxItemManagerJCLDHTYCXBC()
    : ComImplements(ManagerKind::JCLDHTYCXBC, &ISDXMCodeDict::Get0108DM, "解除劳动合同一次性补偿金") {}

// Handles only the MSSD column itself and leaves the others to the base class. A nonzero amount
// that parses is passed back to the caller; empty, zero or unreadable text is replaced by the
// computed exemption.
bool TQWT_FJM_TaxItemManagerJCLDHTYCXBC::DoSetTextByColumn(IQWT_FJM_TaxItem* item, IColumnInfo* column,
                                                           const std::string& text) {
    std::string prop;
    if (column) column->GetPropName(prop);
    if (!sameText(prop, "MSSD")) return TFJMTypedManager::DoSetTextByColumn(item, column, text);
    Currency amount;
    const std::string given = trim(text);
    if (!given.empty()) {
        // Unreadable text is only logged: amount stays zero, so the computed figure below is used.
        if (const auto parsed = Currency::parse(given))
            amount = *parsed;
        else
            LogError("免税所得的数据格式不正确", given);
    }
    if (!given.empty() && amount != Currency()) return false;  // the caller stores the given text
    // The exempt part the law allows: the income up to three local annual average wages, so the
    // income must have been stored before.
    const Currency wage = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetDDZGNDPJGZ();
    const Currency cap = wage + wage + wage;
    const Currency sre = item->GetSRE();
    // With an average wage of 100000 the cap is 300000: an income of 450000 gets 300000 exempt, an
    // income of 120000 is exempt in full.
    item->SetMSSD(sre > cap ? cap : sre);
    return true;
}

TQWT_FJM_TaxItemManagerGPQQXQSR::TQWT_FJM_TaxItemManagerGPQQXQSR()
    : ComImplements(ManagerKind::GPQQXQSR, &ISDXMCodeDict::Get0109DM, "个人股权激励收入") {}

// After the base class has filled the record, carries forward the income and tax of the payee's
// earlier exercises in the same year.
std::int32_t TQWT_FJM_TaxItemManagerGPQQXQSR::DoUpdateTaxItemBasicData(IQWT_FJM_TaxItem* item, IInterface* reserved,
                                                                       bool flag) {
    TraceScope trace(ClassName(), "DoUpdateTaxItemBasicData");
    try {
        if (TFJMTypedManager::DoUpdateTaxItemBasicData(item, reserved, flag) != 0) return -1;
        auto equity = queryAs<IQWT_FJM_TaxItemGPQQXQSR>(item);
        if (!equity) throw std::runtime_error("记录不是个人股权激励收入数据。");
        // If either figure is already nonzero, both are kept and the table is not queried, so
        // present values are not overwritten.
        if (equity->GetLJXQSR() != Currency() || item->GetYKJSE() != Currency()) return 0;
        std::string sdyf, kjyf, nsrid, table;
        SystemMonths(sdyf, kjyf);
        item->GetNSRID(nsrid);
        GetTableName(table);
        // The latest earlier exercise of the year carries what came before it.
        ComPtr<IDBQuery> query;
        NonresDatabase()->NewQuery(0, query);
        std::string reason;
        // One row is enough because its LJXQSR already holds what came before it. With 100 in
        // January and 50 in March, the March row has SRE 50 and LJXQSR 100, so May receives 150.
        // For month 202405 the range runs from 202401 up to but not including 202405; for January
        // it is empty.
        if (!OpenQuery(query.get(),
                       "SELECT (SRE + LJXQSR) LJXQSR, (YBTSE + YKJSE) YKJSE FROM " + table +
                           " WHERE KJYWRID=? AND NSRID=? AND SDXM=? AND SDYF>=? AND SDYF<? ORDER BY SDYF DESC LIMIT 1",
                       {std::int64_t{RequiredAgentId()}, nsrid, SDXM, sdyf.substr(0, 4) + "01", sdyf}, reason)) {
            LogError(TraceName("DoUpdateTaxItemBasicData") + " " + reason);
            ErrorInfo->SetError(kItemMgrQueryFailed, DbFailureMessage("查询数据库信息失败！", reason));
            return -1;
        }
        // No earlier exercise this year: nothing came before.
        Currency earlierIncome, earlierTax;
        if (!query->Eof()) {
            ComPtr<IDBRecord> row;
            query->GetRecord(row);
            ComPtr<IDBValue> value;
            if (row && row->GetValueByIndex(0, value)) earlierIncome = StoredAmount(value.get());
            if (row && row->GetValueByIndex(1, value)) earlierTax = StoredAmount(value.get());
        }
        // Both figures are set only after the query has succeeded, so a failed read leaves them as
        // they were.
        equity->SetLJXQSR(earlierIncome);
        item->SetYKJSE(earlierTax);
        return 0;
    } catch (const std::exception& e) {
        Fail("DoUpdateTaxItemBasicData", e.what());
        return -1;
    }
}

// ---- annual bonus and pension -------------------------------------------------------------------

TQWT_FJM_TaxItemManagerQNJ::TQWT_FJM_TaxItemManagerQNJ()
    : ComImplements(ManagerKind::QNJ, &ISDXMCodeDict::Get0103DM, "全年一次性奖金收入") {}

TQWT_FJM_TaxItemManagerSSDYXSYYLJ::TQWT_FJM_TaxItemManagerSSDYXSYYLJ()
    : ComImplements(ManagerKind::SSDYXSYYLJ, &ISDXMCodeDict::Get0114DM, "") {}

void TQWT_FJM_TaxItemManagerSSDYXSYYLJ::GetSDXMMC(std::string& out) { out = ItemCode(&ISDXMCodeDict::Get0114MC); }

// A changed income always resets the exemption to the calculated figure, while an edited exemption
// is only raised to it. If CalcMSSD gives 250, an entered 200 becomes 250 and an entered 300
// stays. Records of another type are left alone.
void TQWT_FJM_TaxItemManagerSSDYXSYYLJ::DoAfterModifyColumn(IQWT_FJM_TaxItem* item, const std::string& field) {
    auto pension = queryAs<IQWT_FJM_TaxItemSSDYXSYYLJ>(item);
    if (!pension) return;
    const Currency quarter = pension->CalcMSSD();
    if (field == "SRE")
        item->SetMSSD(quarter);
    else if (field == "MSSD" && item->GetMSSD() < quarter)
        item->SetMSSD(quarter);
}

// ---- the wage query of the annual bonus ---------------------------------------------------------

namespace {

// Reads wages through the wage manager instead of its own SQL. It keeps no state: the manager and
// the income month are fetched anew at each call.
class ManagerWageQuery : public WageQuery {
public:
    std::int32_t LoadPayeeWages(const std::string& nsrid, bool withItemCode, ComPtr<IQWT_FJM_TaxItems>& items,
                                std::string& error) override {
        auto manager = queryAs<IQWT_FJM_TaxItemManager>(GetFJMTaxItemManager(ManagerKind::WJRZCGZXJ).get());
        if (!manager) {
            error = "创建外籍人正常工资薪金管理接口失败！";
            return -1;
        }
        ComPtr<IQWT_FJM_TaxQueryCondition> condition;
        manager->NewQueryCondition(0, condition);
        condition->SetNSRID(nsrid);
        condition->SetPreciseQuery(true);
        const std::string month = FJMIncomeMonth();
        condition->SetSDYF_Q(month);
        // Both ends of the range are the same month, which limits the result to the current income
        // month.
        condition->SetSDYF_Z(month);
        // With the flag set, the search is narrowed further to the wage manager's own item code.
        if (withItemCode) {
            std::string code;
            manager->GetSDXM(code);
            condition->SetSDXM(code);
        }
        manager->NewTaxItems(items);
        const std::int32_t result = manager->LoadObjects(items, true, nullptr, nullptr, condition.get(), false);
        // The manager's message is copied only on failure; on success error is left untouched, so
        // callers should go by the result.
        if (result != 0) {
            ComPtr<IErrorInfo> info;
            manager->GetErrorInfo(info);
            if (info) info->GetErrorMsg(error);
        }
        return result;
    }
};

}  // namespace

std::shared_ptr<WageQuery> NewManagerWageQuery() { return std::make_shared<ManagerWageQuery>(); }

}  // namespace qwt::nonres
