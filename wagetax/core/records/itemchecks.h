#pragma once
// What the per-item income records share: the check collector behind every Verify, the copy of
// nested deduction values, the apportionment of a payee without domicile, and the neighbours a
// record consults (income-item codes, the declaration month, the tax-deferred pension cap).
#include <cstdint>
#include <initializer_list>
#include <string>

#include "kernel/intf/dicts.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/rules/itemrules.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {


// Collects one Verify's entries into the record's ErrorMsg and keeps its result: 0 nothing
// found, 1 hints only, -1 an error.
class RecordChecks {
public:
    // `start` is the result of the checks that ran before (the base record's).
    RecordChecks(IQWT_YKYJ_TaxItem* record, const std::string& rowId, std::int32_t start);

    void error(const std::string& prop, const std::string& message);        // result -1
    void hint(const std::string& prop, const std::string& message);         // 1 unless already -1
    void confirmHint(const std::string& prop, const std::string& message);  // asks to confirm; 1 unless -1
    void hintAsError(const std::string& prop, const std::string& message);  // hint entry, result -1
    void tooLarge(const std::string& prop, const char* caption) { error(prop, format(kTooLargeMsg, caption)); }
    void negative(const std::string& prop, const char* caption) { error(prop, format(kNegativeMsg, caption)); }
    void notAllowed(const std::string& prop, const char* caption) { error(prop, format(kNotAllowedMsg, caption)); }

    std::int32_t result() const { return result_; }
    const std::string& rowId() const { return rowId_; }

private:
    static std::string format(const char* pattern, const char* caption);

    IQWT_YKYJ_TaxItem* record_;  // not owned
    std::string rowId_;
    std::int32_t result_;
};

// Copies nested amounts from `source` by dotted name ("BQQTKC.NJ"): each is read as text and
// written into the same path of `target`. A text that is no amount raises std::invalid_argument
// with the values before it copied.
void CopyNestedAmounts(IBusinessObject* source, IBusinessObject* target, std::initializer_list<const char*> paths);
// The text of a source value as an amount; raises std::invalid_argument when it is none.
Currency AmountFromText(const std::string& text);


// The routine traces "<class>.Calc Enter" and "<class>.Calc Leave" of a record's Calc, the second
// on every way out.
class CalcTrace {
public:
    explicit CalcTrace(const char* className);
    ~CalcTrace();
    CalcTrace(const CalcTrace&) = delete;
    CalcTrace& operator=(const CalcTrace&) = delete;

private:
    std::string name_;
};

// ---- the other deductions (BQQTKC) -------------------------------------------------------------

// The checks of the other deductions that several records share; each record runs them in its
// own order.
enum class OtherCheck {
    OverIncome,         // BQQTKCHJ above SRE
    NjNotAllowed,       // annuity
    SyjkbxNotAllowed,   // health insurance
    SyylbxNotAllowed,   // tax-deferred pension
    QtNegative,
    QtTooLarge,
    QtRemark,           // QT without a remark (BZ) naming it
    JcfyNegative,
    JcfyNotAllowed,
    YxkcdsfNotAllowed,  // deductible taxes
    ZycbNotAllowed,     // business-development cost
};
inline constexpr const char* kOverIncomeMsg = "本期其他扣除不能大于收入，请检查。";
void CheckOtherDeductions(RecordChecks& checks, IQWT_YKYJ_TaxItem& record, IQWT_YKYJ_BQQTKC& other,
                          std::initializer_list<OtherCheck> order, const char* overIncomeMsg = kOverIncomeMsg);
// Health insurance above its cap of 200.00: a hint that counts as an error.
void CheckHealthInsuranceCap(RecordChecks& checks, Currency syjkbx);
// The tax-deferred pension above the bound (an error), else above the schedule's monthly cap (a
// hint that counts as an error).
void CheckSyylbxCap(RecordChecks& checks, Currency syylbx);


// The checks of the days and payments shared by the wage and equity-incentive records, after
// their own (kernel/rules/itemrules.h).
void CheckApportionment(RecordChecks& checks, Currency jnts, Currency jwts, Currency jnzf, Currency jwzf);

// ---- neighbours ----------------------------------------------------------------------------

// The income month the declaration manager works on; the system's income month when there is
// no declaration manager; empty when neither can be had.
std::string DeclarationMonth();
// The monthly cap of the tax-deferred pension deduction as the schedule manager gives it with
// its fixed cap; 1,000.00 when there is no schedule manager.
Currency SyylbxMonthlyCap();


// WriteTempReport: the item managers' shared support (kernel/bo/itemmgr/support.h).

}  // namespace qwt::wagetax
