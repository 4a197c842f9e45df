/*
 * Works out the tax of the tax-deferred pension in one pass, from the exempt quarter through the
 * deductions to the tax and the amounts due. CalcMSSD offers the quarter by itself and stores
 * nothing, whereas the calculation writes it to MSSD.
 */
#include "nonres/core/records/pension.h"

#include <algorithm>
#include <exception>
#include <string>

#include "kernel/rules/itemrules.h"
#include "kernel/log.h"
#include "nonres/core/records/typecalc.h"

namespace qwt::nonres {

namespace {
constexpr const char* kPensionClass = "TQWT_FJM_TaxItemSSDYXSYYLJ";
const Currency pensionRate = Currency::fromInt(10);
}  // namespace

Currency TQWT_FJM_TaxItemSSDYXSYYLJ::CalcMSSD() {
    try {
        return exemptQuarter();
    } catch (const std::exception& e) {
        LogTypeFailure(kPensionClass, "CalcMSSD", e);
        return Currency();
    }
}

std::int32_t TQWT_FJM_TaxItemSSDYXSYYLJ::CalcTax_HS(const std::string&) {
    try {
        ComPtr<INsrItem> payee;
        GetNsr(payee);
        if (!payee) return -1;
        srehs_ = sre_;
        // An entered exemption above the quarter stands. SRE 10000 with QT 500 gives MSSD 2500,
        // MSXMHJ 3000, YNSSDE 7000 and YNSE 700.
        mssd_ = std::max(mssd_, exemptQuarter());
        sqkcxmhj_ = qt_;
        msxmhj_ = sqkcxmhj_ + mssd_ + zykcdjze_;
        kcjjcxmhj_ = msxmhj_ - mssd_;
        ynssde_ = Max0(sre_ - msxmhj_);
        sl_ = pensionRate;
        sskcs_ = Currency();
        ynse_ = Round2(PercentOf(ynssde_, sl_) - sskcs_);
        yingkjse_ = Max0(ynse_ - jmse_);
        // Cut off at zero, unlike in settleTax: tax already paid beyond the amount due shows as 0,
        // not as a negative amount.
        ybtse_ = Max0(ynse_ - jmse_ - ykjse_);
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kPensionClass, "CalcTax_HS", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemSSDYXSYYLJ::GetSLList(std::string& list, std::int32_t& index) {
    TraceScope trace("TQWT_FJM_TaxItemSSDYXSYYLJ.GetSLList");
    try {
        list = "10";
        FormatSLList(list);
        index = 0;
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kPensionClass, "GetSLList", e);
        return -1;
    }
}

}  // namespace qwt::nonres
