/*
 * Answers the deduction service's three interfaces from one object. Questions about payees go from
 * the current agent and a year through a query of the deduction table, and the report check then
 * compares the ids found with the staff register. The duplicate check, the recalculation and the
 * table repairs are handed on to functions of their own. Results travel as return codes, with the
 * explanation in one shared error information object. The operations that have a body here reset
 * it first and turn exceptions into a logged error, so a caller reads it before the next call.
 */
#include "platform/hostsvc/zxfjkc/register.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/db/sqlbind.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/zxfjkc/prefill.h"
#include "platform/hostsvc/zxfjkc/repairs.h"

namespace qwt {

namespace zxfjkc_service {

constexpr const char* kTable = "QWT_ZXFJKC_KCJEB";
constexpr std::int32_t kSubmitted = 2;       // the staff register's report state "submitted"
constexpr std::size_t kListedPayees = 50;    // names a result lists before it counts the rest
// The error code for a caught exception; refusals and findings set 1 instead.
constexpr std::int32_t kCaught = 1000001;

// Needs exactly four characters that read as a number from 1900 on: "2019" passes, "1899" and
// "219" don't.
bool IsYear(const std::string& year) {
    long long n = 0;
    return year.size() == 4 && tryParseInt(year, n) && n >= 1900;
}

// Throws when no agent is set or its id isn't positive, so a query is never bound to such an id.
std::int32_t CurrentAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent || agent->GetKJYWRID() <= 0) throw std::invalid_argument("未设置当前扣缴义务人。");
    return agent->GetKJYWRID();
}

// Throws instead of returning null, so callers use the result without a check of their own.
ComPtr<IDBMechanism> Database() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    return db;
}

// The current agent's payees with deduction data of the year, in id order; none when the
// deduction collection never made its table.
std::vector<std::string> PayeesWithDeductions(const std::string& year, bool firstOnly) {
    // The table is looked for before the agent is asked for, so a missing table gives an empty
    // list even when no agent is set.
    ComPtr<IDBMechanism> db = Database();
    std::vector<std::string> out;
    if (!db->TableExists(kTable)) return out;
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string error;
    const std::string sql = std::string("SELECT DISTINCT nsrid FROM ") + kTable +
                            " WHERE kjywrid = ? AND bsnd = ? ORDER BY nsrid" + (firstOnly ? " LIMIT 1" : "");
    // The values are bound in the order of the marks, agent and then year.
    if (!OpenQuery(query.get(), sql, {std::int64_t{CurrentAgent()}, year}, error))
        throw std::runtime_error("读取专项附加扣除信息失败：" + error);
    ComPtr<IDBRecord> record;
    // Fetched once, before the loop: the reading below relies on this record following the query
    // as it moves on.
    query->GetRecord(record);
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBValue> value;
        std::string nsrid;
        // A value that can't be fetched leaves the id empty, and the empty id still goes into the
        // list.
        if (record->GetValueByIndex(0, value) && value) value->AsText(nsrid);
        out.push_back(nsrid);
    }
    query->Close();
    return out;
}

// Each interface is reached from the others by QueryInterface, and they share error_.
class TZXFJKCCategoryManager : public ComObject<IQWT_ZXFJKC_CategoryManager, IZXFJKCPrefill, IZXFJKCRepairs> {
public:
    TZXFJKCCategoryManager() : error_(makeCom<TErrorInfo>()) {}

    // Hands out the shared object itself, so what a holder sees changes with the next operation.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }

    bool HasDeductionData(const std::string& year) override {
        TraceScope trace("TZXFJKCCategoryManager.HasDeductionData");
        error_->Reset();
        try {
            // The year is tested first, so a malformed one gives false without a query or an
            // error. A failed query gives false too, but leaves its reason in the error
            // information.
            return IsYear(year) && !PayeesWithDeductions(year, true).empty();
        } catch (const std::exception& e) {
            caught("HasDeductionData", e.what());
            return false;
        }
    }

    // The payees of the income month's year who hold deduction data but whose register entry is
    // missing or not reported: their deductions cannot be declared.
    std::int32_t CheckReportStatus(const std::string&, IProgressView* progress) override {
        // Returns 0 when nobody is unreported, 1 when the error information lists such payees, and
        // -1 when the check couldn't be made.
        TraceScope trace("TZXFJKCCategoryManager.CheckReportStatus");
        error_->Reset();
        try {
            ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
            if (!periods) throw std::runtime_error("无法取得所属期信息。");
            std::string month;
            periods->GetSDYF(month);
            // The first four characters are the year: "201903" gives "2019". A shorter or empty
            // month is taken whole and then refused by IsYear.
            const std::string year = month.substr(0, 4);
            if (!IsYear(year)) return refuse("所得月份【" + month + "】无效。");
            ComPtr<ITaxNsrManager> payees = TryGetTaxNsrManager();
            if (!payees) return refuse("创建纳税人管理接口失败！");
            // The register is loaded only if nobody has done so yet.
            if (!payees->IsInitialized() && payees->Init("", 0) != 0) return refuse("纳税人信息加载失败。");
            const std::vector<std::string> ids = PayeesWithDeductions(year, false);
            if (progress) progress->Start("正在检查专项附加扣除报送状态", static_cast<std::int32_t>(ids.size()), "进度");
            std::vector<std::string> lines;
            std::size_t unreported = 0;
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (progress) {
                    progress->SetPosition(static_cast<std::int32_t>(i));
                    progress->ProcessMessages();
                }
                ComPtr<INsrItem> payee;
                // The pointer is new in each round, so a payee the register doesn't find stays
                // null and counts as unreported.
                payees->GetNsrItemByNsrid(ids[i], payee);
                if (payee && payee->GetSBZT() == kSubmitted) continue;
                ++unreported;
                // Counting goes on after the list is full, so the total stays right while the text
                // stays short.
                if (lines.size() >= kListedPayees) continue;
                std::string name, number;
                if (payee) {
                    payee->GetXM(name);
                    payee->GetZZHM(number);
                }
                // Without a register entry there is no name to show, so the id from the deduction
                // table stands in for it.
                lines.push_back(payee ? Format("%s【%s】", name, number) : Format("人员编号【%s】（人员信息已删除）", ids[i]));
            }
            if (progress) progress->Finish();
            if (unreported == 0) return 0;
            std::string text = Format("以下%d名人员有%s年专项附加扣除信息，但人员信息尚未报送成功，请先报送人员信息：",
                                      static_cast<int>(unreported), year);
            for (const auto& line : lines) text += "\r\n" + line;
            // Gives the total and not the remainder: with 53 unreported, 50 lines are followed by
            // a count of 53.
            if (unreported > lines.size()) text += Format("\r\n等共%d人。", static_cast<int>(unreported));
            error_->SetError(1, text);
            return 1;
        } catch (const std::exception& e) {
            return caught("CheckReportStatus", e.what());
        }
    }

    // Passes the shared error information along, so the findings are read from this object like
    // those of the other operations.
    std::int32_t CheckZXFJKC(std::int32_t kjywrid, const std::string& year, INsrItems* payees, std::int32_t& result,
                             IProgressView* progress) override {
        return CheckCollectedTwice(error_.get(), kjywrid, year, payees, result, progress);
    }

    std::int32_t RecalcDeductions(INsrItems* payees, IProgressView* progress) override {
        return RecalcPayeeDeductions(error_.get(), payees, progress);
    }

    std::int32_t CopySpousesOf2019(const std::string& spouseCode, std::int32_t& copied) override {
        TraceScope trace("TZXFJKCCategoryManager.CopySpousesOf2019");
        error_->Reset();
        // Set before the work, so a failed run reports 0 and not what the caller had in the
        // variable.
        copied = 0;
        try {
            // The namespace is needed: inside the class the bare name would find this member
            // function and not the free one.
            copied = zxfjkc::CopySpousesOf2019(Database().get(), spouseCode);
            return 0;
        } catch (const std::exception& e) {
            return caught("CopySpousesOf2019", e.what());
        }
    }

    std::int32_t RepairChildRelationships(const std::string& cardCode) override {
        TraceScope trace("TZXFJKCCategoryManager.RepairChildRelationships");
        error_->Reset();
        try {
            zxfjkc::RepairChildRelationships(Database().get(), cardCode);
            return 0;
        } catch (const std::exception& e) {
            return caught("RepairChildRelationships", e.what());
        }
    }

private:
    // For an expected obstacle: sets the text and gives -1 without a log entry.
    std::int32_t refuse(const std::string& text) {
        error_->SetError(1, text);
        return -1;
    }
    // For an exception: puts the operation's name before the reason and also writes it to the log.
    std::int32_t caught(const char* operation, const std::string& what) {
        const std::string text = std::string("[TZXFJKCCategoryManager.") + operation + "]" + what;
        LogError(text);
        error_->SetError(kCaught, text);
        return -1;
    }

    ComPtr<TErrorInfo> error_;
};

}  // namespace zxfjkc_service

// Makes a separate object on each call, with error information of its own.
ComPtr<IQWT_ZXFJKC_CategoryManager> NewZXFJKCCategoryManager() {
    return makeCom<zxfjkc_service::TZXFJKCCategoryManager>();
}

// A null factory is ignored. The local reference ends with this function, so the registered
// service lives on only by a reference the factory holds.
void RegisterZXFJKCCategoryManager(IServiceFactory* factory) {
    if (!factory) return;
    ComPtr<IQWT_ZXFJKC_CategoryManager> manager = NewZXFJKCCategoryManager();
    factory->RegisterService(IQWT_ZXFJKC_CategoryManager::IID, manager.get());
}

}  // namespace qwt
