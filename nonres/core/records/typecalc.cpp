#include "nonres/core/records/typecalc.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/info/hostfuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::nonres {

namespace {
__extension__ typedef __int128 TypecalcWide;
}  // namespace

void LogTypeFailure(const char* className, const char* method, const std::exception& e) {
    LogError(std::string("[") + className + "." + method + "]" + e.what());
}

Currency PercentOf(Currency amount, Currency percent) {
    // raw x raw carries eight decimals and the percent two more: one division back to four.
    const TypecalcWide product = static_cast<TypecalcWide>(amount.raw()) * percent.raw();
    const TypecalcWide den = static_cast<TypecalcWide>(100) * Currency::Scale;
    TypecalcWide q = product / den;
    const TypecalcWide r = product % den;
    const TypecalcWide twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && (q % 2 != 0))) q += product < 0 ? -1 : 1;
    if (q > INT64_MAX || q < INT64_MIN) throw std::overflow_error("金额超出范围。");
    return Currency::fromRaw(static_cast<std::int64_t>(q));
}

Currency Round2(Currency amount) { return RoundMoney(amount, 2); }

void MonthlyTableRate(const std::string& month, Currency taxable, Currency& ratePercent, Currency& quickDeduction) {
    GetCodeDict(&ICodeDictService::GetJSGSCodeDict)
        ->GetMonthTaxRate(3, month, taxable.toDouble(), ratePercent, quickDeduction);
}

std::int32_t FormulaTax(const std::string& itemCode, const std::string& month, Currency amount, Currency& tax,
                        Currency& rate, Currency& quickDeduction) {
    return GetCodeDict(&ICodeDictService::GetJSGSCodeDict)
        ->GetSeSlSskcs(itemCode, tax, amount, rate, quickDeduction, month, "1", "");
}

Currency FormulaItemRate(const std::string& itemCode, const std::string& month) {
    return GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetItemTaxRate(itemCode, month);
}

std::string FormulaRateList(const std::string& itemCode, const std::string& month) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetTaxRateList(itemCode, month, out);
    return out;
}

std::string IncomeItemName(const std::string& sdxm) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, out);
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
    const std::string text = replaceAll(list, kNoTreatyRateText, kNoTreatyRate.toPlainString());
    for (const std::string& line : splitLines(text)) {
        const Currency value = Currency::parse(line).value_or(Currency());
        if (value == rate) return true;
    }
    return false;
}

Currency TreatyRelief(Currency tax, Currency taxable, Currency treatyRate) {
    if (treatyRate == kNoTreatyRate) return Currency();
    return Round2(Max0(tax - PercentOf(taxable, treatyRate)));
}

void CheckTreatyRate(IQWT_FJM_TaxItem& record, Currency xdsl, const std::string& rowId, std::int32_t& result) {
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
