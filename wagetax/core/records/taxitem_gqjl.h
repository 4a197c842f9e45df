#pragma once
// The month record of one payee's equity-incentive income (item code 0109 of the income-item
// dictionary). Besides the month's income it carries the income and the other deductions
// accumulated earlier in the year and, for a payee without domicile, the apportionment data
// from which Calc derives the month's income. KCJJCHJ and QTJE stay those of the base (0).
#include <string>

#include "kernel/rules/apportioned.h"
#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

class RecordChecks;

// The detail table of the equity-incentive item when no item manager names one.
inline constexpr const char* kGqjlDetailTable = "QWT_YKYJ_GRGQJLSRMXB";
// The equity-incentive results of the calculation engine.
inline constexpr const char* kGqjlResultTable = "QWT_YKYJ_GRGQJLSRJSB";

class TQWT_YKYJ_TaxItemGQJL : public TApportionedPay<TQWT_YKYJ_TaxItem, IQWT_YKYJ_TaxItemGQJL> {
public:
    // SRE from the apportionment data by the rule of SYGS; left as entered when no rule applies.
    void Calc(const std::string& params) override;
    // The base checks, then the accumulated amounts and, under a formula that apportions, the
    // days and payments. 0 when nothing was found, -1 when an entry was added.
    std::int32_t Verify(const std::string& rowId) override;

    Currency GetLJSRE() override { return ljsre_; }
    void SetLJSRE(Currency v) override { ljsre_ = v; }
    Currency GetQT() override { return qt_; }
    void SetQT(Currency v) override { qt_ = v; }
    // LJSRE := LJSRE + SRE of the payee's latest earlier record of the year; unchanged when there
    // is none or the query fails.
    void LoadPreMonthLJSRE() override;
    // YKJSE := YBTSE + YKJSE of the payee's latest earlier result of the year; unchanged when
    // there is none or the query fails.
    void LoadPreMonthYKJSE() override;

private:
    void verifyOwn(RecordChecks& checks);
    void loadLjsre();
    void loadYkjse();

    Currency ljsre_, qt_;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemGQJL, TQWT_YKYJ_TaxItem, prop("LJSRE", &TQWT_YKYJ_TaxItemGQJL::ljsre_),
                   prop("QT", &TQWT_YKYJ_TaxItemGQJL::qt_), prop("SYGS", &TQWT_YKYJ_TaxItemGQJL::sygs_),
                   prop("JNTS", &TQWT_YKYJ_TaxItemGQJL::jnts_), prop("JWTS", &TQWT_YKYJ_TaxItemGQJL::jwts_),
                   prop("JNZF", &TQWT_YKYJ_TaxItemGQJL::jnzf_), prop("JWZF", &TQWT_YKYJ_TaxItemGQJL::jwzf_),
                   readonlyProp("GZTS", &TQWT_YKYJ_TaxItemGQJL::gzts),
                   readonlyProp("SRZE", &TQWT_YKYJ_TaxItemGQJL::srze))
};

}  // namespace qwt::wagetax
