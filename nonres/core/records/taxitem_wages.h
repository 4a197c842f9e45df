#pragma once
// The wage records of individuals without domicile: the regular monthly wage (0102) and the
// bonus of several months received in one month (0104). Their income is apportioned from the
// wage paid inside and outside the country by the working days there, by the formula the record
// names (SYGS); the regular wage is taxed by the tax-formula dictionary, the bonus by the
// one-sixth rule. The equity-incentive record (taxitem_once.h) shares the apportionment.
#include <string>

#include "kernel/rules/apportioned.h"
#include "kernel/rules/itemrules.h"
#include "kernel/log.h"
#include "kernel/intf/nonresitems.h"
#include "nonres/core/records/taxitem.h"

namespace qwt::nonres {

// The apportioned wage (kernel/rules/apportioned.h) on the non-resident record base, with the
// calculation of SRE and the rules of the days and payments.
template <class I>
class TFJMApportionedItem : public TApportionedPay<TQWT_FJM_TaxItem, I> {
protected:
    // SRE by the formula of SYGS; formula (5), an empty or unknown code keep the typed income. A
    // failure is logged under the class's name and leaves SRE as it was.
    void calcTaxSRE(const char* className) {
        TraceScope trace(std::string(className) + ".CalcTax_SRE");
        try {
            this->sre_ = this->apportionedIncome(this->sre_);
        } catch (const std::exception& e) {
            LogError("[" + std::string(className) + ".CalcTax_SRE]" + e.what());
        }
    }
    // The day rules, when the formula needs days (a code other than empty, "7" and "8").
    void checkDays(const std::string& rowId, std::int32_t& result) {
        this->checkApportionedDays(
            [&](const char* prop, const char* message) { this->fail(prop, message, rowId, result); });
    }
    // Total wage 0 or below, named on both payments.
    void checkTotalWage(const std::string& rowId, std::int32_t& result) {
        if (this->srze() > Currency()) return;
        this->fail("JNZF", "项目[收入总额]不能小于等于零，请检查。", rowId, result);
        this->fail("JWZF", "项目[收入总额]不能小于等于零，请检查。", rowId, result);
    }
};

class TQWT_FJM_TaxItemWJRZCGZXJ : public TFJMApportionedItem<IQWT_FJM_TaxItemWJRZCGZXJ> {
public:
    // JCFY starts at the monthly deduction of expenses.
    TQWT_FJM_TaxItemWJRZCGZXJ();
    std::int32_t Verify(const std::string& rowId) override;

protected:
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    QWT_PROPERTIES(TQWT_FJM_TaxItemWJRZCGZXJ, TQWT_FJM_TaxItem, prop("SYGS", &TQWT_FJM_TaxItemWJRZCGZXJ::sygs_),
                   prop("JNTS", &TQWT_FJM_TaxItemWJRZCGZXJ::jnts_), prop("JWTS", &TQWT_FJM_TaxItemWJRZCGZXJ::jwts_),
                   prop("JNZF", &TQWT_FJM_TaxItemWJRZCGZXJ::jnzf_), prop("JWZF", &TQWT_FJM_TaxItemWJRZCGZXJ::jwzf_),
                   readonlyProp("GZTS", &TQWT_FJM_TaxItemWJRZCGZXJ::gzts),
                   readonlyProp("SRZE", &TQWT_FJM_TaxItemWJRZCGZXJ::srze))
};

class TQWT_FJM_TaxItemWJRYSYJJ : public TFJMApportionedItem<IQWT_FJM_TaxItemWJRYSYJJ> {
public:
    std::int32_t Verify(const std::string& rowId) override;
    void GetSRECaption(std::string& out) override { out = "当月取得数月奖金额"; }
    // One bonus per payee and tax year: 0 when no other month of the year holds one, else -1
    // with the reason in message (left untouched when the look-up itself fails).
    std::int32_t CheckDataExist(std::string& message);

protected:
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    Currency yxkcsf_;

    QWT_PROPERTIES(TQWT_FJM_TaxItemWJRYSYJJ, TQWT_FJM_TaxItem, prop("YXKCSF", &TQWT_FJM_TaxItemWJRYSYJJ::yxkcsf_),
                   prop("SYGS", &TQWT_FJM_TaxItemWJRYSYJJ::sygs_), prop("JNTS", &TQWT_FJM_TaxItemWJRYSYJJ::jnts_),
                   prop("JWTS", &TQWT_FJM_TaxItemWJRYSYJJ::jwts_), prop("JNZF", &TQWT_FJM_TaxItemWJRYSYJJ::jnzf_),
                   prop("JWZF", &TQWT_FJM_TaxItemWJRYSYJJ::jwzf_),
                   readonlyProp("GZTS", &TQWT_FJM_TaxItemWJRYSYJJ::gzts),
                   readonlyProp("SRZE", &TQWT_FJM_TaxItemWJRYSYJJ::srze))
};

}  // namespace qwt::nonres
