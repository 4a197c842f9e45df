#include "wagetax/core/records/taxitem_others.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

Currency threeAnnualAverageWages() { return GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetDDZGNDPJGZ().mulInt(3); }

// The tax-free part of a contract-termination compensation: at most three annual average wages.
Currency freeOfTaxOnTermination(Currency income) {
    const Currency cap = threeAnnualAverageWages();
    return income < cap ? income : cap;
}

// Runs an operation of a record's interface: a failure of a dictionary or of the host's base
// functions is logged under the operation's tag and answers the fallback, for nothing may leave
// the interface.
template <class R, class F>
R guardedItemCall(const char* tag, R fallback, F&& f) {
    try {
        return f();
    } catch (const std::exception& e) {
        LogError(std::string("[") + tag + "]" + e.what());
        return fallback;
    }
}

// The shared checks of the other deductions, by name in each item's order.
using enum OtherCheck;

// One Verify of an item: the common checks first, then the item's, traced under its name. An
// exception of the item's checks is logged and the result reached so far answers.
template <class F>
std::int32_t verifyItem(TQWT_YKYJ_TaxItem& record, const char* tag, const std::string& rowId, F&& itemChecks) {
    TraceScope trace(tag);
    RecordChecks checks(&record, rowId, record.TQWT_YKYJ_TaxItem::Verify(rowId));
    try {
        itemChecks(checks);
    } catch (const std::exception& e) {
        LogError(std::string("[") + tag + "]" + e.what());
    }
    return checks.result();
}

std::int32_t integerFromText(const std::string& text) {
    long long value = 0;
    const std::string trimmed = trim(text);
    if (!tryParseInt(trimmed, value) || value < INT32_MIN || value > INT32_MAX)
        throw std::invalid_argument("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

}  // namespace

void CopyOtherDeductions(IBusinessObject* source, IBusinessObject* target) {
    CopyNestedAmounts(source, target, {"BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX", "BQQTKC.QT", "BQQTKC.JCFY"});
}

// ---- contract termination ----------------------------------------------------------------------

Currency TQWT_YKYJ_TaxItemJCLDHTYCXBC::CalcMSSD() {
    return guardedItemCall("TQWT_YKYJ_TaxItemJCLDHTYCXBC.CalcMSSD", Currency(),
                   [this] { return freeOfTaxOnTermination(GetSRE()); });
}

void TQWT_YKYJ_TaxItemJCLDHTYCXBC::Calc(const std::string& params) {
    guardedItemCall("TQWT_YKYJ_TaxItemJCLDHTYCXBC.Calc", 0, [&] {
        // Not through CalcMSSD: a failed dictionary leaves MSSD as it was.
        if (ParamOf(params, "SAVETYPE") == "IMPORT_EXCEL" && GetMSSD().isZero())
            SetMSSD(freeOfTaxOnTermination(GetSRE()));
        return 0;
    });
}

std::int32_t TQWT_YKYJ_TaxItemJCLDHTYCXBC::Verify(const std::string& rowId) {
    return verifyItem(*this, "TQWT_YKYJ_TaxItemJCLDHTYCXBC.Verify", rowId, [this](RecordChecks& checks) {
        CheckOtherDeductions(checks, *this, *bqqtkc_, {OverIncome}, "本期其他扣除不能大于一次性补偿收入，请检查。");
        if (GetMSSD() > threeAnnualAverageWages()) checks.error("MSSD", "免税收入不能大于本地年平均工资的3倍");
        CheckOtherDeductions(checks, *this, *bqqtkc_,
                             {NjNotAllowed, SyjkbxNotAllowed, SyylbxNotAllowed, QtNegative, QtTooLarge, QtRemark,
                              JcfyNegative, YxkcdsfNotAllowed, ZycbNotAllowed});
    });
}

// ---- early retirement --------------------------------------------------------------------------

TQWT_YKYJ_TaxItemTQTX::TQWT_YKYJ_TaxItemTQTX() : TQWT_YKYJ_BQQTKCItem(true), njjcfy_(Currency::fromInt(60000)) {
    bqqtkc_->SetJCFY(jcfy_);
}

void TQWT_YKYJ_TaxItemTQTX::CopyFrom(IBusinessObject* source) {
    TQWT_YKYJ_TaxItem::CopyFrom(source);
    if (!source) return;
    std::string text;
    source->GetPropValueByName("YearNum", text);
    yearNum_ = integerFromText(text);
    source->GetPropValueByName("JCFY", text);
    jcfy_ = AmountFromText(text);
    CopyNestedAmounts(source, this, {"BQQTKC.QT"});
    bqqtkc_->SetJCFY(jcfy_);
}

void TQWT_YKYJ_TaxItemTQTX::Calc(const std::string&) {
    guardedItemCall("TQWT_YKYJ_TaxItemTQTX.Calc", 0, [this] {
        // The product is exact in ten-thousandths; only one beyond any amount is refused.
        std::int64_t product = 0;
        if (__builtin_mul_overflow(njjcfy_.raw(), static_cast<std::int64_t>(yearNum_), &product))
            throw std::overflow_error(Format("分摊年度数[%d]与年减除费用的乘积超出范围", yearNum_));
        jcfy_ = RoundMoney(Currency::fromRaw(product), 2);
        bqqtkc_->SetJCFY(jcfy_);
        return 0;
    });
}

std::int32_t TQWT_YKYJ_TaxItemTQTX::Verify(const std::string& rowId) {
    return verifyItem(*this, "TQWT_YKYJ_TaxItemTQTX.Verify", rowId, [this](RecordChecks& checks) {
        if (GetSRE() <= Currency()) return checks.error("SRE", "一次性补贴收入不能小于等于0");
        if (yearNum_ <= 0) return checks.error("YEARNUM", "分摊年度数不能小于等于0");
        if (yearNum_ > 99) return checks.error("YEARNUM", "分摊年度数不能大于99");
        // Here the deduction comes before the remark.
        CheckOtherDeductions(checks, *this, *bqqtkc_,
                             {NjNotAllowed, SyjkbxNotAllowed, SyylbxNotAllowed, QtNegative, QtTooLarge, JcfyNegative,
                              QtRemark, YxkcdsfNotAllowed, ZycbNotAllowed});
    });
}

// ---- heads of central state enterprises, housing below cost ------------------------------------

std::int32_t TQWT_YKYJ_TaxItemYQFZRSR::Verify(const std::string& rowId) {
    return verifyItem(*this, "TQWT_YKYJ_TaxItemYQFZRSR.Verify", rowId, [this](RecordChecks& checks) {
        CheckOtherDeductions(checks, *this, *bqqtkc_,
                             {OverIncome, NjNotAllowed, SyjkbxNotAllowed, SyylbxNotAllowed, QtNegative, QtTooLarge,
                              QtRemark, JcfyNegative, YxkcdsfNotAllowed, ZycbNotAllowed});
    });
}

std::int32_t TQWT_YKYJ_TaxItemDWDJXZGSF::Verify(const std::string& rowId) {
    return verifyItem(*this, "TQWT_YKYJ_TaxItemDWDJXZGSF.Verify", rowId, [this](RecordChecks& checks) {
        CheckOtherDeductions(checks, *this, *bqqtkc_,
                             {OverIncome, NjNotAllowed, SyjkbxNotAllowed, SyylbxNotAllowed, QtNegative, QtTooLarge,
                              QtRemark, JcfyNotAllowed, YxkcdsfNotAllowed, ZycbNotAllowed});
    });
}

// ---- internal retirement -----------------------------------------------------------------------

TQWT_YKYJ_TaxItemNTBC::TQWT_YKYJ_TaxItemNTBC() : TQWT_YKYJ_OtherItem(false) {
    try {
        bqqtkc_->SetJCFY(GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(DeclarationMonth()));
    } catch (const std::exception& e) {
        // Left at 0, which the record's check then reports as an incorrect deduction.
        LogError(std::string("[TQWT_YKYJ_TaxItemNTBC.Create]") + e.what());
    }
}

Currency TQWT_YKYJ_TaxItemNTBC::ftysre() const {
    if (ftyfs_ == 0) return Currency();
    // A quotient kept as Currency: a half ten-thousandth goes to the even neighbour, as the
    // platform's Currency arithmetic does.
    return const_cast<TQWT_YKYJ_TaxItemNTBC*>(this)->GetSRE().divInt(ftyfs_, RoundMode::HalfEven);
}

std::int32_t TQWT_YKYJ_TaxItemNTBC::Verify(const std::string& rowId) {
    return verifyItem(*this, "TQWT_YKYJ_TaxItemNTBC.Verify", rowId, [this](RecordChecks& checks) {
        if (ftyfs_ <= 0) checks.error("FTYFS", Format("项目[%s]不能小于等于0！", "分摊月份数"));
        if (ftyfs_ >= 1000) checks.error("FTYFS", Format("%s不能大于999", "分摊月份数"));
        CheckOtherDeductions(checks, *this, *bqqtkc_, {QtNegative, QtTooLarge});
        if (bqqtkc_->GetQT() > GetSRE()) checks.error("SRE", "其他不能大于收入，请检查。");
        CheckOtherDeductions(checks, *this, *bqqtkc_, {QtRemark});
        std::string month;
        GetSDYF(month);
        if (bqqtkc_->GetJCFY() != GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(month))
            checks.error("BQQTKC.JCFY", "减除费用不正确。");
    });
}

// ---- tax-deferred commercial pension -----------------------------------------------------------

Currency TQWT_YKYJ_TaxItemSSDYXSYYLJ::CalcMSSD() {
    return guardedItemCall("TQWT_YKYJ_TaxItemSSDYXSYYLJ.CalcMSSD", Currency(),
                   [this] { return ExemptQuarter(GetSRE()); });
}

void TQWT_YKYJ_TaxItemSSDYXSYYLJ::Calc(const std::string&) {
    guardedItemCall("TQWT_YKYJ_TaxItemSSDYXSYYLJ.Calc", 0, [this] {
        const Currency quarter = ExemptQuarter(GetSRE());
        if (quarter > GetMSSD()) SetMSSD(quarter);
        return 0;
    });
}

std::int32_t TQWT_YKYJ_TaxItemSSDYXSYYLJ::Verify(const std::string& rowId) {
    return verifyItem(*this, "TQWT_YKYJ_TaxItemSSDYXSYYLJ.Verify", rowId, [this](RecordChecks& checks) {
        CheckOtherDeductions(checks, *this, *bqqtkc_,
                             {OverIncome, NjNotAllowed, SyjkbxNotAllowed, SyylbxNotAllowed, QtNegative, QtTooLarge,
                              QtRemark, JcfyNotAllowed, YxkcdsfNotAllowed, ZycbNotAllowed});
    });
}

}  // namespace qwt::wagetax
