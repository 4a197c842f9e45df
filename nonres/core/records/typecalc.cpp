/*
 * Fetches rates from the tax-formula and treaty-rate dictionaries and judges a claimed treaty rate
 * against the record's own list. The number -1 and its text stand for the same choice:
 * TreatyRateChoices puts the text ahead of the dictionary's lines, TreatyRateListed turns it back
 * into the number before comparing, and TreatyRelief gives nothing for it. Nothing is kept between
 * calls.
 */
#include "nonres/core/records/typecalc.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::nonres {

void MonthlyTableRate(const std::string& month, Currency taxable, Currency& ratePercent, Currency& quickDeduction) {
    GetCodeDict(&ICodeDictService::GetJSGSCodeDict)
        ->GetMonthTaxRate(3, month, taxable.toDouble(), ratePercent, quickDeduction);
}

Currency FormulaItemRate(const std::string& itemCode, const std::string& month) {
    return GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetItemTaxRate(itemCode, month);
}

std::string FormulaRateList(const std::string& itemCode, const std::string& month) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetTaxRateList(itemCode, month, out);
    return out;
}

std::string TreatyRateLines(const std::string& sdxm, const std::string& sdyf) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetXDSLCodeDict)->GetXDSLLines(sdxm, sdyf, out);
    return out;
}

std::string TreatyRateChoices(const std::string& sdxm, const std::string& sdyf) {
    return std::string(kNoTreatyRateText) + "\r\n" + TreatyRateLines(sdxm, sdyf);
}

bool TreatyRateListed(const std::string& list, Currency rate) {
    // Without this replacement the text would fail to parse and count as 0, so a record claiming
    // no treaty rate would not match its own choice.
    const std::string text = replaceAll(list, kNoTreatyRateText, kNoTreatyRate.toPlainString());
    for (const std::string& line : splitLines(text)) {
        const Currency value = Currency::parse(line).value_or(Currency());
        if (value == rate) return true;
    }
    return false;
}

Currency TreatyRelief(Currency tax, Currency taxable, Currency treatyRate) {
    if (treatyRate == kNoTreatyRate) return Currency();
    // Tax 2000 on a taxable 10000 at a treaty rate of 10 gives 2000 - 1000 = 1000; at 25 the
    // difference is -500 and the relief is 0.
    return Round2(Max0(tax - PercentOf(taxable, treatyRate)));
}

void CheckTreatyRate(IQWT_FJM_TaxItem& record, Currency xdsl, const std::string& rowId, std::int32_t& result) {
    // The string carries the mode into GetSLList and the rates back out. The result is only ever
    // set to -1, so a failure found by an earlier rule stays.
    std::string list = "XDSL";
    std::int32_t code = 0;
    if (record.GetSLList(list, code) != 0) {
        // The load failure is the reason: a list that never loaded is not read for the rate.
        record.AddError("XDSL", "加载协定税率列表异常。", rowId, false);
        result = -1;
        return;
    }
    if (list.empty()) return;
    if (!TreatyRateListed(list, xdsl)) {
        record.AddError("XDSL", Format("【%s】不是有效的协定税率。", xdsl.toPlainString()), rowId, false);
        result = -1;
    }
}

}  // namespace qwt::nonres
