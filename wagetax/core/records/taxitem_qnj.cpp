/*
 * Implements a bonus record that may be entered for one month of a year per payee. Verify runs the
 * base checks, then on an insert asks the database through CheckQnjExist whether the year already
 * holds a bonus, and afterwards checks the deductions in the owned BQQTKC object. CheckGzxjExist
 * is a separate question, put to the wage manager, and Verify does not call it. Both questions
 * answer 0 for go ahead and -1 with a message for refusal, and both log exceptions instead of
 * passing them on.
 */
#include "wagetax/core/records/taxitem_qnj.h"

#include <stdexcept>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kQueryFailedMsg = "查询数据库信息失败。";
constexpr const char* kNoManagerMsg = "创建所得项目管理接口失败！";

// Every category manager of the library hands out the same managers; a local one reaches them
// without a trip through the factory.
ComPtr<IQWT_YKYJ_CategoryManager> categoryManager() { return makeCom<TQWT_YKYJ_CategoryManager>(); }

// The table name goes into the statement as text, so it must be a plain name.
bool isPlainName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace

TQWT_YKYJ_TaxItemQNJ::TQWT_YKYJ_TaxItemQNJ() : bqqtkc_(makeCom<TQWT_YKYJ_BQQTKC>()) {
    // The basic deduction of a bonus is not one of its other deductions.
    bqqtkc_->SetTJJCFY(false);
}

Currency TQWT_YKYJ_TaxItemQNJ::GetKCJJCHJ() { return bqqtkc_->total(); }

// JCFY is added here although total() leaves it out: with JCFY 100 and QT 50 the answer is 150, so
// the two sums must not be taken for parts of one another.
Currency TQWT_YKYJ_TaxItemQNJ::GetQTJE() { return bqqtkc_->GetJCFY() + bqqtkc_->GetQT(); }

// The base fields and the entered deductions are emptied together; Clear leaves JCFY and the
// TJJCFY setting of the constructor in place.
void TQWT_YKYJ_TaxItemQNJ::Reset() {
    TQWT_YKYJ_TaxItem::Reset();
    bqqtkc_->Clear();
}

void TQWT_YKYJ_TaxItemQNJ::CopyFrom(IBusinessObject* source) {
    TQWT_YKYJ_TaxItem::CopyFrom(source);
    // JCFY, YXKCDSF and ZYCB belong to the bonus's own derivation and are not taken over.
    CopyNestedAmounts(source, this, {"BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX", "BQQTKC.QT"});
}

void TQWT_YKYJ_TaxItemQNJ::Calc(const std::string&) {
    TraceScope trace("TQWT_YKYJ_TaxItemQNJ.Calc");
    try {
        // The bonus's tax is the calculation engine's; nothing is derived on the record.
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItemQNJ.Calc]") + e.what());
    }
}

// Answers 0 when at least one wage record is found for the payee. The sense is the reverse of
// CheckQnjExist, where a found row means refusal. A missing manager, a failed load and an empty
// list all give -1, told apart by the message.
std::int32_t TQWT_YKYJ_TaxItemQNJ::CheckGzxjExist(std::string& message) {
    TraceScope trace("TQWT_YKYJ_TaxItemQNJ.CheckGzxjExist");
    std::int32_t result = -1;
    message.clear();
    try {
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
        if (auto category = categoryManager()) category->GetGZXJManager(wages);
        if (!wages) {
            message = kNoManagerMsg;
            return result;
        }
        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        wages->NewQueryCondition(condition);
        ComPtr<IQWT_YKYJ_TaxItems> items;
        wages->NewTaxItems(items);
        if (!condition || !items) throw ServiceError(kNoManagerMsg);
        std::string nsrid;
        GetNSRID(nsrid);
        // The filter set here is the payee and the wage item code; no month is set on the
        // condition.
        condition->SetNSRID(nsrid);
        condition->SetSDXM(ItemCode(&ISDXMCodeDict::Get0101DM));
        condition->SetPreciseQuery(true);
        // Only a clean load may tell that the payee has wages; a partial one is no proof either way.
        if (wages->LoadObjects(items, true, nullptr, nullptr, condition.get(), false) != 0) {
            ComPtr<IErrorInfo> error;
            wages->GetErrorInfo(error);
            if (error) error->GetErrorMsg(message);
            return result;
        }
        if (items->GetCount() > 0) {
            result = 0;
        } else {
            message = "检测到该人员不存在工资薪金数据，请先填写。";
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItemQNJ.CheckGzxjExist]") + e.what());
        // A text already set is kept, so the exception's own words fill in just where there would
        // be none.
        if (message.empty()) message = e.what();
    }
    return result;
}

// Looks for a bonus of the same payee and withholding agent in another month of the same year. A
// failure also answers -1, so an unanswered query blocks the insert just as a found row does, and
// every -1 leaves with a message.
std::int32_t TQWT_YKYJ_TaxItemQNJ::CheckQnjExist(std::string& message) {
    TraceScope trace("TQWT_YKYJ_TaxItemQNJ.CheckQnjExist");
    std::int32_t result = -1;
    message.clear();
    try {
        std::string sdyf;
        GetSDYF(sdyf);
        // SDYF is year and month as six digits, so comparing it as text follows the calendar. For
        // 202403 the query spans 202401 to 202412 without 202403 itself; a row of 202407 then
        // yields a message naming year 2024 and month 07.
        const std::string year = sdyf.substr(0, 4);

        // These defaults stand when no bonus manager can be had; otherwise the manager's table
        // name and caption replace them.
        std::string table = kQnjTableName;
        std::string caption = kQnjCaption;
        ComPtr<IQWT_YKYJ_TaxItemManagerQNJ> bonuses;
        if (auto category = categoryManager()) category->GetQNJManager(bonuses);
        if (bonuses) {
            bonuses->GetTableName(table);
            bonuses->GetSDXMMC(caption);
        }
        // Must come before the statement is built, since the name is joined into it unquoted.
        if (!isPlainName(table)) throw std::runtime_error("表名无效：" + table);

        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        if (!agent) throw std::runtime_error("取不到当前扣缴义务人。");
        ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
        if (!db) throw std::runtime_error("数据库连接不可用。");
        // Runs before the query so that the statement meets a prepared schema.
        EnsureWagetaxSchema(db.get());

        std::string nsrid;
        GetNSRID(nsrid);
        // The bound values further down must keep the order of these placeholders: agent, payee,
        // own month, first month, last month.
        const std::string sql = "SELECT 1, SDYF FROM " + table +
                                " WHERE KJYWRID=? AND NSRID=? AND SDYF<>? AND SDYF>=? AND SDYF<=?";
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!query) throw std::runtime_error("数据库查询对象不可用。");
        std::string error;
        if (!OpenQuery(query.get(), sql,
                       {std::int64_t{agent->GetKJYWRID()}, nsrid, sdyf, year + "01", year + "12"}, error)) {
            // The statement and the cause go to the log; the user gets the general message.
            LogError(Format("[TQWT_YKYJ_TaxItemQNJ.CheckQnjExist]执行SQL【%s】异常，原因：%s。", sql, error));
            message = kQueryFailedMsg;
            return result;
        }
        if (query->Eof()) {
            result = 0;
        } else {
            std::string found;
            ComPtr<IDBRecord> row;
            query->GetRecord(row);
            ComPtr<IDBValue> value;
            // One row is enough for a refusal. The statement sets no order, so with several rows
            // the month named may be that of any of them.
            if (row && row->GetValueByName("SDYF", value) && value) value->AsText(found);
            const std::string month = found.size() > 4 ? found.substr(4, 2) : std::string();
            message = Format("人员在[%s]年[%s]月已填写[%s]信息。", year, month, caption);
        }
        query->Close();
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItemQNJ.CheckQnjExist]") + e.what());
        // The refusal must tell the user something; the cause stays in the log.
        if (message.empty()) message = kQueryFailedMsg;
    }
    return result;
}

std::int32_t TQWT_YKYJ_TaxItemQNJ::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_YKYJ_TaxItemQNJ.Verify");
    RecordChecks checks(this, rowId, TQWT_YKYJ_TaxItem::Verify(rowId));
    try {
        std::string saveType;
        GetTagValue("SAVETYPE", saveType);
        // The yearly question is put for inserts alone; a record saved under another SAVETYPE goes
        // straight to the amount checks.
        if (saveType == "INSERT") {
            std::string message;
            if (CheckQnjExist(message) == -1) {
                // A second bonus of the year is refused outright: its other values do not matter.
                checks.error("SRE", message);
                return checks.result();
            }
        }

        // The total leaves JCFY out, so a basic deduction above the income does not trigger this
        // error.
        if (bqqtkc_->total() > GetSRE()) checks.error("SRE", kOverIncomeMsg);
        using enum OtherCheck;
        // Split from the list below so that a negative JCFY is reported ahead of the
        // health-insurance cap.
        CheckOtherDeductions(checks, *this, *bqqtkc_, {JcfyNegative});
        CheckHealthInsuranceCap(checks, bqqtkc_->GetSYJKBX());
        CheckOtherDeductions(checks, *this, *bqqtkc_,
                             {NjNotAllowed, SyjkbxNotAllowed, SyylbxNotAllowed, QtNegative, QtTooLarge, QtRemark,
                              YxkcdsfNotAllowed, ZycbNotAllowed});
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItemQNJ.Verify]") + e.what());
    }
    return checks.result();
}

}  // namespace qwt::wagetax
