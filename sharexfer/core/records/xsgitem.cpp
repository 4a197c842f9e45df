// The restricted-share transfer record: calculation, checks and the payee it carries.
#include "sharexfer/core/records/xsgitem.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "kernel/getters.h"
#include "kernel/db/declarestore.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::sharexfer {

namespace {

// Bounds of the checks: thirteen digits for the amounts, eleven for the price per share.
constexpr double kMaxPrice = 99999999999.9999;
// A percentage, not a fraction: PercentOf takes 20 to mean a fifth, and the same figure is stored
// as the record's rate.
const Currency kRateTwenty = Currency::fromInt(20);

// ASCII letters and digits only, tested byte by byte, so a multi-byte UTF-8 character fails. An
// empty text passes, which is why Verify tests for blank fields first.
bool alphanumeric(const std::string& text) {
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

std::string staffField(INsrItem* payee, void (INsrItem::*reader)(std::string&)) {
    std::string out;
    (payee->*reader)(out);
    return out;
}

}  // namespace

// A failed name request is logged and leaves wyid_ empty; the record still comes into being. The
// error information is created outside the try, so an exception from there reaches the caller.
TQWT_FLSD_XSGItem::TQWT_FLSD_XSGItem() {
    try {
        RequireBaseFuncs()->NewUniqueName(wyid_);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_XSGItem.Create]") + e.what());
    }
    errorInfo_ = CreateErrorInfo();
}

// The payee link and the Excel text stand outside the property table, so they are carried over by
// hand after the base copy. A source of another type gets the base copy alone.
void TQWT_FLSD_XSGItem::CopyFrom(IBusinessObject* source) {
    TBusinessObject::CopyFrom(source);
    auto other = queryAs<IQWT_FLSD_XSGItem>(source);
    if (!other) return;
    ComPtr<INsrItem> payee;
    other->GetNsrItem(payee);
    payee_.hold(payee.get());
    other->GetExcelContent(excelContent_);
}

// The staff fields become a snapshot, which Verify later compares with the payee's own. A null
// payee reaches the link only; fields copied earlier keep their values.
void TQWT_FLSD_XSGItem::SetNsrItem(INsrItem* payee) {
    payee_.set(payee);
    if (!payee) return;
    payee->GetGH(gh_);
    payee->GetGJ(gj_);
    payee->GetXM(xm_);
    payee->GetZZHM(zzhm_);
    payee->GetZZLX(zzlx_);
    payee->GetNSRID(nsrid_);
    try {
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx_, zzlxmc_);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_XSGItem.SetNsrItem]") + e.what());
    }
}

void TQWT_FLSD_XSGItem::GetContentValue(const std::string& key, std::string& out) { out = ParamOf(excelContent_, key); }

void TQWT_FLSD_XSGItem::SetContentValue(const std::string& key, const std::string& value) {
    SetParam(excelContent_, key, value);
}

// The general decimal form of the price, up to 15 significant digits.
std::string TQWT_FLSD_XSGItem::mgjsjgText() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", mgjsjg_);
    return buf;
}

// A typed price keeps six decimals, rounded by the host's rule.
void TQWT_FLSD_XSGItem::setMgjsjgText(const std::string& text) {
    double v = 0.0;
    // Raises before the assignment, so a text that is no number leaves the old price in place.
    // 12.3456784 is kept as 12.345678.
    if (!tryParseFloat(trim(text), v)) throw std::invalid_argument("[" + text + "]不是有效的数值。");
    mgjsjg_ = RequireBaseFuncs()->RoundTo(v, 6);
}

std::int32_t TQWT_FLSD_XSGItem::CalcTax_HS() {
    try {
        sreCj_ = SharesTimesPrice(zrgs_, mgjsjg_);
        sre_ = sreCj_;  // the income always comes from shares times price
        // Either figure alone turns the flat 15 % off: an original value of 0 with fees of 5
        // deducts 5, whatever the income.
        if (xsgyz_ != Currency() || hlsf_ != Currency())
            yzsfhj_ = xsgyz_ + hlsf_;
        else
            yzsfhj_ = RoundedPercent(sre_, 15);  // no cost basis known: 15 % of the income
        msxmhj_ = mssd_ + yzsfhj_;
        // A loss counts as nothing taxable: income 100 against costs of 120 gives 0, and the tax
        // below is then 0 too.
        ynssde_ = Max0(sre_ - yzsfhj_ - mssd_);
        sl_ = kRateTwenty;
        ynse_ = Round2(PercentOf(ynssde_, sl_));
        sjynse_ = Max0(ynse_ - jmse_);
        // Equals yzsfhj_, as the exempt income added into msxmhj_ is taken out again.
        kcjjcxmhj_ = msxmhj_ - mssd_;
        return 0;
    } catch (const std::overflow_error& e) {
        // Shares times price past the range of money: the clerk is told what to check.
        LogError(std::string("[TTaxItemXSG.CalcTax_HS]") + e.what());
        errorInfo_->SetError(1000001, "项目[转让收入额]数据超过了最大范围，请检查转让股数和每股计税价格！");
        return -1;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxItemXSG.CalcTax_HS]") + e.what());
        errorInfo_->SetError(1000001, std::string("[TTaxItemXSG.CalcTax_HS]") + e.what());
        return -1;
    }
}

void TQWT_FLSD_XSGItem::fail(std::int32_t code, const std::string& message, const char* field, std::string& fieldName) {
    errorInfo_->SetError(code, message);
    fieldName = field;
}

// The checks in their order; the first that fails decides.
std::int32_t TQWT_FLSD_XSGItem::Verify(std::string& fieldName) {
    // 0 means every check passed; fieldName is then left as the caller passed it, and an exception
    // names no field either.
    TraceScope trace("TQWT_FLSD_XSGItem.Verify");
    try {
        auto bad = [&](std::int32_t code, const std::string& message, const char* field) {
            fail(code, message, field, fieldName);
            return -1;
        };
        auto negative = [&](const char* label, const char* field) {
            return bad(2000000, Format(kNegativeMsg, label), field);
        };
        auto tooLarge = [&](const char* label, const char* field) {
            return bad(2000001, Format(kTooLargeMsg, label), field);
        };
        if (nsrid_.empty()) return bad(1, "纳税人信息不全，系统不能进行保存，请检查！", "NSRID");
        ComPtr<INsrItem> payee = payee_.get(nsrid_);
        if (!payee) return bad(1, "纳税人信息在系统中不存在！", "NSRID");
        const char* differs = "您输入的%s[%s]与系统中信息[%s]不一致，请检查！";
        // The comparisons are exact, blanks included, so a payee whose name now differs from the
        // copied one fails until the record takes the payee again.
        const std::string gh = staffField(payee.get(), &INsrItem::GetGH);
        if (gh != gh_) return bad(1, Format(differs, "工号", gh_, gh), "GH");
        const std::string xm = staffField(payee.get(), &INsrItem::GetXM);
        if (xm != xm_) return bad(1, Format(differs, "姓名", xm_, xm), "XM");
        const std::string zzhm = staffField(payee.get(), &INsrItem::GetZZHM);
        if (zzhm != zzhm_) return bad(1, Format(differs, "证件号码", zzhm_, zzhm), "ZZHM");
        const std::string zqzh = trim(zqzh_);
        if (zqzh.empty()) return bad(1, "证券账户号不能为空！", "ZQZH");
        if (u8Length(zqzh) > 20) return bad(1, "证券账户号长度不能超过20位！", "ZQZH");
        const std::string gpmc = trim(gpmc_);
        if (gpmc.empty()) return bad(1, "股票名称不能为空！", "GPMC");
        if (u8Length(gpmc) > 10) return bad(1, "股票名称长度不能超过10个字！", "GPMC");
        if (trim(gpdm_).empty()) return bad(1, "股票代码不能为空，且长度必须为6位！", "GPDM");
        // Length and characters are tested on the untrimmed code: five digits and a blank make six
        // characters, pass here and fail the letter-and-digit test next.
        if (u8Length(gpdm_) != 6) return bad(1, "股票代码长度必须为6位！", "GPDM");
        if (!alphanumeric(gpdm_)) return bad(1, "股票代码不能含有除英文字母和数字外的字符！", "GPDM");
        if (!alphanumeric(zqzh_)) return bad(1, "证券账户号不能含有除英文字母和数字外的字符！", "ZQZH");
        if (zrgs_ < 0) return negative("转让股数", "ZRGS");
        if (xsgyz_ > MaxRecordAmount) return tooLarge("限售股原值", "XSGYZ");
        if (xsgyz_ < Currency()) return negative("限售股原值", "XSGYZ");
        if (mgjsjg_ > kMaxPrice) return tooLarge("每股计税价格", "MGJSJG");
        if (mgjsjg_ < 0.0) return negative("每股计税价格", "MGJSJG");
        if (hlsf_ > MaxRecordAmount) return tooLarge("合理税费", "HLSF");
        if (hlsf_ < Currency()) return negative("合理税费", "HLSF");
        // The subtotal needs its own bound: two parts that each pass can still exceed
        // MaxRecordAmount together.
        if (yzsfhj_ > MaxRecordAmount) return tooLarge("小计", "YZSFHJ");
        if (yzsfhj_ < Currency()) return negative("小计", "YZSFHJ");
        // Incomes from -0.001 to 0.001 count as zero and get code 2000004; a lower one gets
        // 2000000 with the same text. So 0.0005 is refused and 0.01 passes.
        const Currency tenth = Currency::fromRaw(10);  // 0.001
        if (sre_ <= tenth && sre_ >= -tenth) return bad(2000004, Format("项目[%s]不能小于等于0！", "转让收入额"), "SRE");
        if (sre_ < Currency()) return bad(2000000, Format("项目[%s]不能小于等于0！", "转让收入额"), "SRE");
        if (mssd_ < Currency()) return negative("免税收入", "MSSD");
        // CalcTax_HS yields no negative for these two taxes; the tests catch amounts written
        // through the published properties.
        if (sjynse_ < Currency()) return negative("应扣缴税额", "SJYNSE");
        if (ynse_ < Currency()) return bad(1, "应纳税额不能小于0。", "YNSE");
        // Equal dates pass, so a one-day period is valid.
        if (zzrq_.value < qsrq_.value) return bad(1, "所得起始日期不能大于所得终止日期。", "QSRQ");
        if (jmse_ > ynse_) return bad(1, "减免税额不能大于应纳税额。", "JMSE");
        if (jmse_ < Currency()) return negative("减免税额", "JMSE");
        if (kcjjcxmhj_ > MaxRecordAmount) return tooLarge("扣除及减除项目合计", "KCJJCXMHJ");
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_XSGItem.Verify]") + e.what());
        errorInfo_->SetError(1000001, std::string("[TQWT_FLSD_XSGItem.Verify]") + e.what());
        return -1;
    }
}

std::int32_t SBStatus(std::int32_t sbbz, std::int32_t sbfkbz, std::int32_t kkfkbz) {
    LogInfo(Format("SBStatus,SBBZ:%d, SBFKBZ:%d, KKFKBZ:%d", sbbz, sbfkbz, kkfkbz));
    const std::int32_t code = DeclareStatusCode(sbbz, sbfkbz, kkfkbz);
    LogInfo(Format("SBStatus,Result:%d", code));
    return code;
}

// A null declaration gives -1 without a log line.
std::int32_t SBStatus(IQWT_DeclareInfo* info) {
    if (!info) return -1;
    return SBStatus(info->GetSBBZ(), info->GetSBFKBZ(), info->GetKKFKBZ());
}

}  // namespace qwt::sharexfer
