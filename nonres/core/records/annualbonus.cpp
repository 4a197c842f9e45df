/*
 * Calculates and checks a non-resident's annual bonus with the help of the payee's wage records. A
 * process-wide slot holds the wage query; both the calculation and the check reach it through
 * loadWages. CalcTax_HS first has CalcJCFY turn the wage into a shortfall, takes that and the
 * other deductions off the bonus, and finds the rate from a twelfth of the rest. Verify lets the
 * base rules run only when a wage record exists. The wage query therefore has to be set before a
 * record is calculated or verified.
 */
#include "nonres/core/records/annualbonus.h"

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "kernel/rules/itemrules.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/nonresitems.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "nonres/core/records/typecalc.h"

namespace qwt::nonres {

namespace {

constexpr const char* kQnjClass = "TQWT_FJM_TaxItemQNJ";
constexpr const char* qnjNoWagesMsg = "检测到该人员不存在工资薪金数据，请先填写。";

// A static inside a function is built on first use, so the lock and the slot work even when called
// during another file's static initialisation.
std::mutex& qnjQueryMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<WageQuery>& qnjQuerySlot() {
    static std::shared_ptr<WageQuery> slot;
    return slot;
}



}  // namespace

void SetWageQuery(std::shared_ptr<WageQuery> query) {
    std::lock_guard<std::mutex> lock(qnjQueryMutex());
    qnjQuerySlot() = std::move(query);
}

// Returns a shared copy, so a query already in use stays alive if SetWageQuery replaces or clears
// the slot meanwhile.
std::shared_ptr<WageQuery> GetWageQuery() {
    std::lock_guard<std::mutex> lock(qnjQueryMutex());
    return qnjQuerySlot();
}

std::int32_t TQWT_FJM_TaxItemQNJ::loadWages(bool withItemCode, ComPtr<IQWT_FJM_TaxItems>& items,
                                           std::string& error) {
    auto query = GetWageQuery();
    // A query that was never set is reported by an exception, not by a return code, and error
    // stays as it was.
    if (!query) throw ServiceError("创建外籍人正常工资薪金管理接口失败！");
    std::string nsrid;
    GetNSRID(nsrid);  // a linked payee's id wins
    return query->LoadPayeeWages(nsrid, withItemCode, items, error);
}

std::int32_t TQWT_FJM_TaxItemQNJ::CalcJCFY() {
    TraceScope trace("TQWT_FJM_TaxItemQNJ.CalcJCFY");
    try {
        ComPtr<IQWT_FJM_TaxItems> wages;
        std::string error;
        if (loadWages(false, wages, error) != 0) {
            AddError("YGZXJSDYJCFYECE", error, "", false);
            return -1;
        }
        // No wage record is not a failure here: the amounts are cleared, so no old shortfall
        // remains, and the calculation goes on. Refusing such a record is left to Verify.
        if (!wages || wages->GetCount() == 0) {
            dygz_ = dygzjcfy_ = jcfy_ = shortfall_ = Currency();
            return 0;
        }
        ComPtr<IQWT_FJM_TaxItem> wage;
        wages->GetTaxItem(0, wage);
        // The query was made without an item code, so the record's type is checked before its
        // figures are used as regular wages.
        if (wage && wage.as<IQWT_FJM_TaxItemWJRZCGZXJ>()) {
            dygz_ = wage->GetSRE();
            dygzjcfy_ = wage->GetJCFY();
            // The wage's exempt income and pre-tax deductions raise the shortfall. A wage of 4000
            // with a deduction of 5000 and 500 of such items gives 5000 - 4000 + 500 = 1500; a
            // wage of 8000 gives 0.
            shortfall_ = Max0(dygzjcfy_ - dygz_ + wage->GetMSSD() + wage->GetSQKCXMHJ());
            jcfy_ = shortfall_;
        }
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kQnjClass, "CalcJCFY", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemQNJ::CalcTax_HS(const std::string&) {
    TraceScope trace("TQWT_FJM_TaxItemQNJ.CalcTax_HS");
    try {
        srehs_ = sre_;
        // Must come before the deductions are summed, because it sets shortfall_, which is part of
        // msxmhj_.
        if (CalcJCFY() == -1) return -1;
        sqkcxmhj_ = qt_ + yxkcsf_;
        msxmhj_ = shortfall_ + zykcdjze_ + mssd_ + sqkcxmhj_;
        ynssde_ = Max0(srehs_ - msxmhj_);
        // A twelfth of the bonus picks the bracket of the monthly wage table.
        const Currency twelfth = ynssde_.divInt(12);
        const std::string wageItem = ItemCode(&ISDXMCodeDict::Get0101DM);
        Currency rate, quick, tax;
        if (FormulaTax(wageItem, sdyf_, twelfth, tax, rate, quick) == 0) {
            sl_ = rate.mulInt(100);
            sskcs_ = quick;
            ynse_ = tax;
        } else {
            // When the table gives no tax for the twelfth, the item's own rate is used without a
            // quick deduction.
            sl_ = FormulaItemRate(wageItem, sdyf_).mulInt(100);
            sskcs_ = Currency();
            ynse_ = Currency();
        }
        // Replaces the tax found above, which was for a twelfth only. With 60000 taxable, a rate
        // of 10 and a quick deduction of 210, the tax is 6000 - 210 = 5790; the quick deduction is
        // taken once, not twelve times.
        ynse_ = Round2(Max0(PercentOf(ynssde_, sl_) - sskcs_));
        yingkjse_ = ynse_ - jmse_;
        ybtse_ = Max0(ynse_ - jmse_) - ykjse_;
        sre_ = srehs_;
        kcjjcxmhj_ = msxmhj_ - mssd_;
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kQnjClass, "CalcTax_HS", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemQNJ::CheckGzxjExist(std::string& msg) {
    TraceScope trace("TQWT_FJM_TaxItemQNJ.CheckGzxjExist");
    msg.clear();
    try {
        ComPtr<IQWT_FJM_TaxItems> wages;
        std::string error;
        // Asks with the wage manager's item code, unlike CalcJCFY, so records of other income
        // items do not count as wages.
        if (loadWages(true, wages, error) == -1) {
            msg = error;
            return -1;
        }
        if (wages && wages->GetCount() > 0) return 0;
        msg = qnjNoWagesMsg;
        return -1;
    } catch (const std::exception& e) {
        LogTypeFailure(kQnjClass, "CheckGzxjExist", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemQNJ::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItemQNJ.Verify");
    try {
        std::string msg;
        // A failed query and a month without wages both give -1, so either one refuses the record.
        if (CheckGzxjExist(msg) == -1) {
            AddError("", qnjNoWagesMsg, "", false);
            return -1;
        }
        return TQWT_FJM_TaxItem::Verify(rowId);
    } catch (const std::exception& e) {
        LogTypeFailure(kQnjClass, "Verify", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemQNJ::GetSLList(std::string& list, std::int32_t& index) {
    TraceScope trace("TQWT_FJM_TaxItemQNJ.GetSLList");
    try {
        list = FormulaRateList(ItemCode(&ISDXMCodeDict::Get0101DM), formatDateTime("yyyymm", qsrq_));
        FormatSLList(list);
        index = 0;
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kQnjClass, "GetSLList", e);
        return -1;
    }
}

}  // namespace qwt::nonres
