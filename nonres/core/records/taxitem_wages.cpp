#include "nonres/core/records/taxitem_wages.h"

#include <algorithm>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "nonres/core/access.h"
#include "nonres/core/schema.h"

namespace qwt::nonres {

namespace {

Currency atLeastZero(Currency v) { return std::max(v, Currency()); }

// The slot of the wage records' monthly deduction in a run of records.
constexpr char kDeductionSlot = 0;

// The monthly deduction of expenses of the comprehensive parameters, once for a run of records
// (RecordRun); 0 while the dictionary cannot be had (the record is then refused by the standard
// check or recalculated later), and not kept.
Currency monthlyDeduction() {
    try {
        // The month's standard holds even before the parameter rules are first downloaded.
        return RecordRun::once(&kDeductionSlot, [] {
            return GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(FJMIncomeMonth());
        });
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemWJRZCGZXJ.Create]") + e.what());
        return Currency();
    }
}

}  // namespace

// ---- regular wage ---------------------------------------------------------------------------

TQWT_FJM_TaxItemWJRZCGZXJ::TQWT_FJM_TaxItemWJRZCGZXJ() { jcfy_ = monthlyDeduction(); }

std::int32_t TQWT_FJM_TaxItemWJRZCGZXJ::CalcTax_HS(const std::string& /*text*/) {
    calcTaxSRE("TQWT_FJM_TaxItemWJRZCGZXJ");
    try {
        srehs_ = sre_;
        sqkcxmhj_ = qt_;
        // jcfy_ counts here but not in the bonus calculation. Income of 8000 with jcfy_ 5000 and
        // qt_ 200 leaves 2800 taxable.
        msxmhj_ = sqkcxmhj_ + mssd_ + jcfy_ + zykcdjze_;
        ynssde_ = atLeastZero(sre_ - msxmhj_);
        Currency rate;
        // The formula's answer goes straight into sskcs_ and ynse_, so the other branch has to
        // clear both, or amounts of an earlier calculation could remain.
        if (formulaTax(ynssde_, "1", rate, sskcs_, ynse_)) {
            sl_ = rate.mul(Currency::fromInt(100));
        } else {
            sl_ = itemRatePercent();
            sskcs_ = ynse_ = Currency();
        }
        // Not held at zero: a reduction above the tax is refused by the checks instead.
        yingkjse_ = ynse_ - jmse_;
        // Held at zero even when yingkjse_ is negative: tax 84 with a reduction of 100 gives
        // yingkjse_ -16 and ybtse_ 0.
        ybtse_ = atLeastZero(ynse_ - jmse_ - ykjse_);
        kcjjcxmhj_ = msxmhj_ - mssd_;
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemWJRZCGZXJ.CalcTax_HS]") + e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemWJRZCGZXJ::Verify(const std::string& rowIdIn) {
    TraceScope trace("TQWT_FJM_TaxItemWJRZCGZXJ.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowIdIn);
    const std::string rowId = messageRowId(rowIdIn);
    try {
        checkDays(rowId, result);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemWJRZCGZXJ.Verify]") + e.what());
    }
    return result;
}

// ---- several months' bonus ------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemWJRYSYJJ::CalcTax_HS(const std::string& /*text*/) {
    calcTaxSRE("TQWT_FJM_TaxItemWJRYSYJJ");
    try {
        srehs_ = sre_;
        sqkcxmhj_ = qt_ + yxkcsf_;
        msxmhj_ = sqkcxmhj_ + mssd_ + zykcdjze_;
        ynssde_ = atLeastZero(sre_ - msxmhj_);
        // The sixth is looked up; its tax, on the unrounded sixth, is taken six times.
        Currency rate, tax;
        // A taxable 60000 is looked up as 10000; at a rate of 0.1 and a quick deduction of 210 the
        // tax is (1000 - 210) x 6 = 4740. The variable tax holds the dictionary's answer for one
        // sixth and is not used.
        if (formulaTax(SixthForBracket(ynssde_), "1", rate, sskcs_, tax)) {
            ynse_ = SixTimesTaxOfSixth(ynssde_, rate, sskcs_);
            sl_ = rate.mul(Currency::fromInt(100));
        } else {
            sl_ = itemRatePercent();
            sskcs_ = ynse_ = Currency();
        }
        yingkjse_ = atLeastZero(ynse_ - jmse_);
        ybtse_ = atLeastZero(ynse_ - jmse_ - ykjse_);
        kcjjcxmhj_ = msxmhj_ - mssd_;
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemWJRYSYJJ.CalcTax_HS]") + e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemWJRYSYJJ::Verify(const std::string& rowIdIn) {
    TraceScope trace("TQWT_FJM_TaxItemWJRYSYJJ.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowIdIn);
    const std::string rowId = messageRowId(rowIdIn);
    try {
        if (yxkcsf_ < Currency()) fail("YXKCSF", Format(kNegativeMsg, "允许扣除的税费"), rowId, result);
        if (qt_ < Currency()) fail("QT", Format(kNegativeMsg, "其他"), rowId, result);
        if (ApportionChecked(sygs_)) {
            checkTotalWage(rowId, result);
            checkDays(rowId, result);
        }
        if (sre_ <= Currency()) fail("SRE", "项目[当月取得数月奖金额]不能小于等于零，请检查。", rowId, result);
        std::string saveType, message;
        GetTagValue("SAVETYPE", saveType);
        // Only a record tagged as an insert is looked up; the && keeps other saves from querying
        // the database here.
        if (saveType == "INSERT" && CheckDataExist(message) == -1) fail("XM", message, rowId, result);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemWJRYSYJJ.Verify]") + e.what());
    }
    return result;
}

// Returns 0 when no other month of the year holds this item for the same payee and agent, and -1
// when one does or the lookup fails.
std::int32_t TQWT_FJM_TaxItemWJRYSYJJ::CheckDataExist(std::string& message) {
    TraceScope trace("TQWT_FJM_TaxItemWJRYSYJJ.CheckDataExist");
    try {
        const std::string year = sdyf_.substr(0, 4);
        const std::string code = ItemCode(&ISDXMCodeDict::Get0104DM);
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw std::runtime_error("无法取得扣缴义务人信息。");
        ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
        if (!db) throw std::runtime_error("数据库连接不可用。");
        EnsureNonresSchema(db.get());
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!query) throw std::runtime_error("无法创建数据库查询。");
        const std::string sql = std::string("SELECT 1, SDYF FROM ") + kLabourTable +
                                " WHERE KJYWRID=? AND NSRID=? AND SDYF<>? AND SDYF>=? AND SDYF<=? AND SDXM=? ";
        std::string error;
        // The values are bound in the order of the question marks. For 202405 the range is 202401
        // to 202412 without 202405, so a record of the same month is not counted.
        if (!OpenQuery(query.get(), sql,
                       {std::int64_t{agent->GetKJYWRID()}, nsrid_, sdyf_, year + "01", year + "12", code}, error)) {
            message = "查询数据库信息失败。";
            LogError(Format("[TQWT_FJM_TaxItemWJRYSYJJ.CheckDataExist]执行SQL【%s】异常，原因：%s。", sql, error));
            return -1;
        }
        if (query->Eof()) return 0;
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        ComPtr<IDBValue> value;
        std::string month;
        if (row && row->GetValueByName("SDYF", value) && value) value->AsUTF8(month);
        std::string name;
        IncomeItemDict()->GetNameByCode(code, name);
        // 202403 gives 03; a text under six characters gives an empty month, since substr raises
        // an exception when its start lies past the end.
        message = Format("该人员在[%s]年[%s]月已填写[%s]信息，一个人一个税款所属年度内只允许填写一次。", year,
                         month.size() >= 6 ? month.substr(4, 2) : std::string(), name);
        return -1;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemWJRYSYJJ.CheckDataExist]") + e.what());
        return -1;
    }
}

}  // namespace qwt::nonres
