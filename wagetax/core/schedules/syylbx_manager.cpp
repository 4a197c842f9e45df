/*
 * Keeps the pension schedule of one declaration month in memory and in QWT_YKYJ_SYYLBXMXB. Init
 * first sums the month's pension amounts per payee into summaries_, then hangs the stored policy
 * rows on them; rows whose payee has no such amount go to others_, which ClearZeroList deletes
 * from the table. Saving replaces a payee's whole month in a transaction and updates summaries_
 * afterwards. VerifyObject checks rows, totals and cap, and is shared by the carry-forward, the
 * import and GetCanDeclare. Failures are left in error_, which many calls reset, so a message has
 * to be read before the next call.
 */
#include "wagetax/core/schedules/syylbx_manager.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/sched_io.h"
#include "wagetax/core/schedules/syylbx_records.h"
#include "wagetax/core/schedules/syylbx_support.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kSyylbxClass = "TQWT_YKYJ_SYYLBXManager";
// Stands for a caught exception and also for a failed batch save; the other database failures here
// use 1.
constexpr std::int32_t kSyylbxCaught = 1000001;
// Splits the payee query: QWT_YKYJ_FGZXJB records with this SDXM feed the labour columns, the rest
// the wage columns.
constexpr const char* kLabourItemCode = "0401";

// Per payee of the month: the pension amounts and incomes of the wage-like records and of labour
// remuneration, apart.
constexpr const char* kSelectPensionPayees =
    "SELECT NSRID, SUM(SYYLBX_GZXJ) + 0.00 AS SYYLBX_GZXJ,  SUM(SRE_GZXJ) + 0.00 AS SRE_GZXJ, "
    "SUM(SYYLBX_LWBC) + 0.00 AS SYYLBX_LWBC,  SUM(SRE_LWBC) + 0.00 AS SRE_LWBC FROM ("
    "SELECT NSRID, SYYLBX AS SYYLBX_GZXJ, SRE AS SRE_GZXJ,  0.0 AS SYYLBX_LWBC, 0.0 AS SRE_LWBC FROM QWT_YKYJ_FGZXJB "
    " WHERE KJYWRID = ? AND SDYF = ? AND SYYLBX <> 0 AND SDXM <> ? "
    " UNION ALL SELECT NSRID, 0.0 AS SYYLBX_GZXJ, 0.0 AS SRE_GZXJ,  SYYLBX AS SYYLBX_LWBC, SRE AS SRE_LWBC FROM "
    "QWT_YKYJ_FGZXJB  WHERE KJYWRID = ? AND SDYF = ? AND SYYLBX <> 0 AND SDXM = ? "
    " UNION ALL SELECT NSRID, SYYLBX AS SYYLBX_GZXJ, SRE AS SRE_GZXJ,  0.0 AS SYYLBX_LWBC, 0.0 AS SRE_LWBC FROM "
    "QWT_YKYJ_GZXJB  WHERE KJYWRID = ? AND SDYF = ? AND SYYLBX <> 0 "
    " UNION ALL SELECT NSRID, SYYLBX AS SYYLBX_GZXJ, SRE AS SRE_GZXJ,  0.0 AS SYYLBX_LWBC, 0.0 AS SRE_LWBC FROM "
    "QWT_YKYJ_QNJMXB  WHERE KJYWRID = ? AND SDYF = ? AND SYYLBX <> 0 "
    " UNION ALL SELECT NSRID, SYYLBX AS SYYLBX_GZXJ, SRE AS SRE_GZXJ,  0.0 AS SYYLBX_LWBC, 0.0 AS SRE_LWBC FROM "
    "QWT_YKYJ_JCLDHTYCXBCB  WHERE KJYWRID = ? AND SDYF = ? AND SYYLBX <> 0 "
    " UNION ALL SELECT NSRID, SYYLBX AS SYYLBX_GZXJ, SRE AS SRE_GZXJ,  0.0 AS SYYLBX_LWBC, 0.0 AS SRE_LWBC FROM "
    "QWT_YKYJ_NJLQMXB  WHERE KJYWRID = ? AND SDYF = ? AND SYYLBX <> 0 "
    ") GROUP BY NSRID ";
// The columns are read by name through syylbxRowReader, so their order in the table does not
// matter.
constexpr const char* kSelectMonthRows = " SELECT * FROM QWT_YKYJ_SYYLBXMXB WHERE KJYWRID = ? AND SDYF = ? ";
// The payee's rows of the latest month with rows among the eleven before the given one.
constexpr const char* kSelectRecentRows =
    "SELECT * FROM QWT_YKYJ_SYYLBXMXB WHERE KJYWRID = ? AND NSRID = ? AND  SDYF = (SELECT MAX(SDYF) FROM "
    "QWT_YKYJ_SYYLBXMXB WHERE KJYWRID = ? AND  NSRID = ? AND SDYF < ? AND SDYF > ?)";
constexpr const char* kSelectAnyRow = "SELECT 1 FROM QWT_YKYJ_SYYLBXMXB WHERE KJYWRID = ? AND SDYF = ? limit 0,1 ";
// Deletes are the agent's own: another agent's payee may have the same id and month.
constexpr const char* kDeletePayeeMonth = "DELETE FROM QWT_YKYJ_SYYLBXMXB WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ? ";
// The placeholders follow the column list, and doSaveObject binds its twelve values in that same
// order; a new column has to be added in all three places.
constexpr const char* kInsertRow =
    "INSERT INTO QWT_YKYJ_SYYLBXMXB (KJYWRID, NSRID, SDYF, SYYLZHBH, SBKCYF_Q, SBKCYF_Z, BSJYM, NDBF, YDBF, BQKCJE, "
    "SJLY, LSID)  values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* kDeleteFailed = "删除税延养老保险明细数据失败。";
constexpr const char* kInsertFailed = "新增税延养老保险明细数据失败。";
constexpr const char* kBatchSaveFailed = "批量修改税延养老保险保存时失败。";
constexpr const char* kCarryFailed = "保存结转的税延养老保险明细数据失败。";
constexpr const char* kCapExceeded = "【%s：%s】本月税延养老保险扣除上限为%s，您填写的值已超上限，请注意。";

std::string syylbxTagOf(const char* operation) { return std::string("[") + kSyylbxClass + "." + operation + "]"; }
std::string syylbxTraceOf(const char* operation) { return std::string(kSyylbxClass) + "." + operation; }

// Stored amounts have two decimals; a floating sum read back is taken to the nearest
// ten-thousandth from its decimal text.
Currency syylbxMoneyOf(IDBValue* value) {
    // A null column counts as zero. The float is the fallback for text that Currency cannot parse.
    if (!value || value->IsNull()) return Currency();
    std::string text;
    value->AsText(text);
    if (auto parsed = Currency::parse(text)) return *parsed;
    return Currency::fromDouble(value->AsFloat());
}

// Half a cent goes up, so 12.345 is stored as 12.35; the amount held in memory is not changed by
// this.
BoundValue syylbxStoredAmount(Currency c) { return c.round2(RoundMode::HalfUp).toDouble(); }

// Reads the current row by column name. The record is taken in the constructor, so a new reader is
// needed after each Next; a missing record or column throws, which the public methods turn into an
// error through caught.
class syylbxRowReader {
public:
    explicit syylbxRowReader(IDBQuery* query) { query->GetRecord(row_); }
    ComPtr<IDBValue> value(const char* name) const {
        ComPtr<IDBValue> v;
        if (!row_ || !row_->GetValueByName(name, v) || !v)
            throw std::runtime_error(std::string("税延养老保险数据缺少字段") + name);
        return v;
    }
    std::string text(const char* name) const {
        std::string s;
        value(name)->AsText(s);
        return s;
    }
    Currency money(const char* name) const { return syylbxMoneyOf(value(name).get()); }
    std::int32_t integer(const char* name) const { return value(name)->AsInteger(); }

private:
    ComPtr<IDBRecord> row_;
};

std::string syylbxPayeeId(INsrItem* nsr) { return PayeeText(nsr, &INsrItem::GetNSRID); }

// Hands out the summary's own collection and not a copy: dealWithDetails adds stored rows through
// it and the carry-forward fills it. A null summary gives null.
ComPtr<IQWT_YKYJ_SYYLBXItems> syylbxRowsOf(IQWT_YKYJ_SYYLBXSummaryItem* summary) {
    ComPtr<IQWT_YKYJ_SYYLBXItems> rows;
    if (summary) summary->GetItems(rows);
    return rows;
}

ComPtr<INsrItem> syylbxPayeeOf(IQWT_YKYJ_SYYLBXSummaryItem* summary) {
    ComPtr<INsrItem> nsr;
    if (summary) summary->GetNsrItem(nsr);
    return nsr;
}

Currency syylbxMonthlyPremiums(IQWT_YKYJ_SYYLBXSummaryItem* summary) {
    // Gives one of the three terms of the cap. Null rows are passed over, and a payee without rows
    // gives zero.
    Currency sum;
    auto rows = syylbxRowsOf(summary);
    const int n = rows ? rows->GetCount() : 0;
    for (int i = 0; i < n; ++i) {
        ComPtr<IQWT_YKYJ_SYYLBXItem> row;
        rows->GetItem(i, row);
        if (row) sum += row->GetYDBF();
    }
    return sum;
}

std::string syylbxCapMessage(IQWT_YKYJ_SYYLBXSummaryItem* summary, Currency cap) {
    auto nsr = syylbxPayeeOf(summary);
    return Format(kCapExceeded, PayeeText(nsr.get(), &INsrItem::GetXM), PayeeText(nsr.get(), &INsrItem::GetZZHM),
                  cap.toString(2));
}

// The declaration mode of itemised payees as the dictionary gives it.
std::string syylbxItemisedModeCode() {
    std::string code;
    GetCodeDict(&ICodeDictService::GetSBFSCodeDict)->GetDetailDeclareCode(code);
    // Falls back to "1" when the dictionary names no code, so that loadSummarys still has a value
    // to compare with.
    return code.empty() ? std::string("1") : code;
}

}  // namespace

TQWT_YKYJ_SYYLBXManager::TQWT_YKYJ_SYYLBXManager()
    : error_(CreateErrorInfo()),
      summaries_(makeCom<TQWT_YKYJ_SYYLBXSummaryItems>()),
      others_(makeCom<TQWT_YKYJ_SYYLBXSummaryItems>()) {
    try {
        // The file name is joined to the help path without a separator, so that path must end in
        // one. A failure here is logged and construction goes on; the list export is what needs
        // importTemplate_.
        if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) {
            std::string help;
            subApp->GetHelpPath(help);
            importTemplate_ = help + "zy/税延型商业养老保险税前扣除明细表导入模板.xlsx";
        }
    } catch (const std::exception& e) {
        LogError(syylbxTagOf("Create") + e.what());
    }
}

TQWT_YKYJ_SYYLBXManager::~TQWT_YKYJ_SYYLBXManager() {
    summaries_->Clear();
    others_->Clear();
}

std::int32_t TQWT_YKYJ_SYYLBXManager::caught(const char* operation, const std::string& what) {
    // Common end of the public methods' catch blocks: the text gets a tag such as
    // [TQWT_YKYJ_SYYLBXManager.SaveObject], goes to the log and to error_, and the -1 can be
    // returned directly.
    const std::string text = syylbxTagOf(operation) + what;
    LogError(text);
    error_->SetError(kSyylbxCaught, text);
    return -1;
}

// ---- new objects ------------------------------------------------------------------------------

void TQWT_YKYJ_SYYLBXManager::NewItem(ComPtr<IQWT_YKYJ_SYYLBXItem>& out) {
    auto row = makeCom<TQWT_YKYJ_SYYLBXItem>();
    // A missing agent is logged and the row is still handed out, without one. Saving does not
    // depend on it, since doSaveObject binds the agent it asks for itself.
    try {
        row->SetKJYWRID(RequiredAgentId());
    } catch (const std::exception& e) {
        LogError(syylbxTagOf("NewItem") + e.what());
    }
    const std::string sdyf = DeclarationMonth();
    row->SetSDYF(sdyf);
    row->SetSBKCYF_Q(sdyf);
    row->SetSBKCYF_Z(sdyf);
    out = row;
}

void TQWT_YKYJ_SYYLBXManager::NewItems(ComPtr<IQWT_YKYJ_SYYLBXItems>& out) { out = makeCom<TQWT_YKYJ_SYYLBXItems>(); }

void TQWT_YKYJ_SYYLBXManager::NewSummaryItem(ComPtr<IQWT_YKYJ_SYYLBXSummaryItem>& out) {
    // Unlike NewItem this sets no month, so the caller has to do so before saving: doSaveObject
    // deletes by the summary's SDYF.
    auto summary = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
    try {
        summary->SetKJYWRID(RequiredAgentId());
    } catch (const std::exception& e) {
        LogError(syylbxTagOf("NewSummaryItem") + e.what());
    }
    out = summary;
}

void TQWT_YKYJ_SYYLBXManager::NewSummaryItems(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) {
    out = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
}

void TQWT_YKYJ_SYYLBXManager::NewQueryCondition(ComPtr<IQWT_YKYJ_SYYLBXQueryCondition>& out) {
    out = makeCom<TQWT_YKYJ_SYYLBXQueryCondition>();
}

// ---- loading ----------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYYLBXManager::Init(const std::string& sdyf, bool carryForward) {
    // Both lists are rebuilt, so changes not yet saved are lost. The summaries have to be there
    // before the details, because each row looks for its owner among them.
    TraceScope trace(syylbxTraceOf("Init"));
    try {
        others_->Clear();
        if (!loadSummarys(sdyf)) return -1;
        auto details = loadDetails(sdyf);
        if (!details) return -1;
        return dealWithDetails(details.get(), carryForward) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("Init", e.what());
    }
}

bool TQWT_YKYJ_SYYLBXManager::loadSummarys(const std::string& sdyf) {
    TraceScope trace(syylbxTraceOf("LoadSYYLBXSummarys"));
    const std::int64_t agent = RequiredAgentId();
    ComPtr<IDBQuery> query;
    SyylbxDatabase()->NewQuery(0, query);
    std::string reason;
    // One group per branch of the union, in its order: the two QWT_YKYJ_FGZXJB branches take three
    // values each and the other four take two, 6 + 8 = 14.
    const BoundValues values{agent, sdyf, std::string(kLabourItemCode), agent, sdyf, std::string(kLabourItemCode),
                             agent, sdyf, agent, sdyf, agent, sdyf, agent, sdyf};
    if (!OpenQuery(query.get(), kSelectPensionPayees, values, reason)) {
        SchedLogFailure(std::string(kSyylbxClass) + ".", "LoadSYYLBXSummarys", "查询税延养老保险失败。", reason);
        error_->SetError(1, "查询税延养老保险信息失败。");
        return false;
    }
    // Cleared after the query has opened, so a failed query leaves the former summaries in place.
    summaries_->Clear();
    auto payees = SyylbxPayees();
    const std::string itemised = syylbxItemisedModeCode();
    for (; !query->Eof(); query->Next()) {
        syylbxRowReader row(query.get());
        auto payee = AgentPayee(payees.get(), row.text("NSRID"), static_cast<std::int32_t>(agent));
        // Leaves out payees that are not found for the agent and those in another declaration
        // mode. Stored rows of the latter then end up in others_.
        if (!payee || intToStr(payee->GetSBFS()) != itemised) continue;
        const Currency pensionWages = row.money("SYYLBX_GZXJ"), incomeWages = row.money("SRE_GZXJ");
        const Currency pensionLabour = row.money("SYYLBX_LWBC"), incomeLabour = row.money("SRE_LWBC");
        auto summary = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
        summary->SetKJYWRID(static_cast<std::int32_t>(agent));
        summary->SetNsrItem(payee.get());
        summary->SetSDYF(sdyf);
        // With wages, the cap is taken from the wages alone.
        const bool wagesOnly = incomeWages > Currency() && pensionLabour > Currency();
        summary->SetSRE(wagesOnly ? incomeWages : incomeWages + incomeLabour);
        // The pension total covers both kinds of income even when SRE is taken from wages alone;
        // VerifyObject compares the rows' deductions with it.
        summary->SetBXHJ(pensionWages + pensionLabour);
        summaries_->Add(static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(summary.get()));
    }
    query->Close();
    return true;
}

ComPtr<IQWT_YKYJ_SYYLBXItems> TQWT_YKYJ_SYYLBXManager::loadDetails(const std::string& sdyf) {
    TraceScope trace(syylbxTraceOf("LoadSYYLBXMXItems"));
    ComPtr<IDBQuery> query;
    SyylbxDatabase()->NewQuery(0, query);
    std::string reason;
    // Null means the query failed, while a month without rows gives an empty list; Init relies on
    // the difference.
    if (!OpenQuery(query.get(), kSelectMonthRows, {std::int64_t{RequiredAgentId()}, sdyf}, reason)) {
        SchedLogFailure(std::string(kSyylbxClass) + ".", "LoadSYYLBXMXItems", "查询税延养老保险明细数据失败。", reason);
        error_->SetError(1, "查询税延养老保险明细数据失败。");
        return nullptr;
    }
    auto rows = detailsFromQuery(query.get());
    query->Close();
    return rows;
}

ComPtr<IQWT_YKYJ_SYYLBXItems> TQWT_YKYJ_SYYLBXManager::detailsFromQuery(IDBQuery* query) {
    TraceScope trace(syylbxTraceOf("DoGetSYYLBXMXItemsFromQuery"));
    // Serves the month's rows and the history of one payee alike. It reads to the end but leaves
    // closing the query to the caller.
    const std::int32_t agent = RequiredAgentId();
    auto payees = SyylbxPayees();
    auto list = makeCom<TQWT_YKYJ_SYYLBXItems>();
    for (; !query->Eof(); query->Next()) {
        syylbxRowReader row(query);
        auto payee = AgentPayee(payees.get(), row.text("NSRID"), agent);
        // Such rows reach neither list, so ClearZeroList leaves them in the table.
        if (!payee) continue;  // no longer in the register
        auto detail = makeCom<TQWT_YKYJ_SYYLBXItem>();
        detail->SetKJYWRID(agent);
        detail->SetNsrItem(payee.get());
        detail->SetSDYF(row.text("SDYF"));
        detail->SetSYYLZHBH(row.text("SYYLZHBH"));
        detail->SetBSJYM(row.text("BSJYM"));
        // Months are stored plain and held dashed; StoredMonth turns them back in doSaveObject.
        detail->SetSBKCYF_Q(DashedMonth(row.text("SBKCYF_Q")));
        detail->SetSBKCYF_Z(DashedMonth(row.text("SBKCYF_Z")));
        detail->SetNDBF(row.money("NDBF"));
        detail->SetYDBF(row.money("YDBF"));
        detail->SetBQKCJE(row.money("BQKCJE"));
        detail->SetSJLY(row.integer("SJLY"));
        list->Add(static_cast<IQWT_YKYJ_SYYLBXItem*>(detail.get()));
    }
    return list;
}

bool TQWT_YKYJ_SYYLBXManager::dealWithDetails(IQWT_YKYJ_SYYLBXItems* details, bool carryForward) {
    TraceScope trace(syylbxTraceOf("DealWithSYYLBXMXItems"));
    // Files each stored row under its payee, then, if asked, fills payees without rows from their
    // latest earlier month and saves that.
    const int n = details->GetCount();
    for (int i = 0; i < n; ++i) {
        ComPtr<IQWT_YKYJ_SYYLBXItem> detail;
        details->GetItem(i, detail);
        if (!detail) continue;
        ComPtr<INsrItem> payee;
        detail->GetNsrItem(payee);
        const std::string nsrid = syylbxPayeeId(payee.get());
        ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> owner;
        summaries_->FindByNSRID(nsrid, owner);
        // A payee with several stored rows gets one entry in others_: the first row makes it and
        // the next ones find it here.
        if (!owner) others_->FindByNSRID(nsrid, owner);
        if (!owner) {
            auto summary = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
            summary->SetKJYWRID(detail->GetKJYWRID());
            summary->SetNsrItem(payee.get());
            std::string sdyf;
            detail->GetSDYF(sdyf);
            summary->SetSDYF(sdyf);
            owner = summary;
            // The payee has policies but is not among the month's summaries. The new entry gets no
            // totals; ClearZeroList needs just its payee and month to delete the rows.
            others_->Add(static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(summary.get()));
        }
        syylbxRowsOf(owner.get())->Add(detail.get());
    }
    if (!carryForward) return true;

    auto carried = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
    for (int i = 0; i < summaries_->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
        summaries_->GetItem(i, summary);
        auto rows = syylbxRowsOf(summary.get());
        // One stored row is enough to keep a payee out of the carry-forward, so entered policies
        // are not overwritten.
        if (!summary || (rows && rows->GetCount() > 0)) continue;
        std::string sdyf;
        summary->GetSDYF(sdyf);
        auto recent = loadRecentRecord(syylbxPayeeOf(summary.get()).get(), sdyf);
        if (!recent || recent->GetCount() == 0) continue;
        // Works on a copy, so a payee whose old policies do not verify keeps an empty summary in
        // summaries_.
        auto copy = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
        copy->Assign(summary.get());
        syylbxRowsOf(copy.get())->AssignFrom(recent.get());
        std::string field;
        // Old rows are taken when their deductions still add up to this month's amount: 300 + 200
        // meets a BXHJ of 500 and fails for 480. A result of 1, over the cap, is carried too.
        if (VerifyObject(copy.get(), field, "") != -1)
            carried->Add(static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(copy.get()));
    }
    error_->Reset();  // a carry that did not verify is no failure of the load
    if (carried->GetCount() == 0) return true;
    // Writes the copies in one transaction; its mergeIntoList then brings the rows into
    // summaries_, so no reload is needed.
    if (SaveObjects(carried.get(), "", nullptr) == 0) return true;
    error_->SetError(1, kCarryFailed);
    return false;
}

ComPtr<IQWT_YKYJ_SYYLBXItems> TQWT_YKYJ_SYYLBXManager::loadRecentRecord(INsrItem* nsr, const std::string& sdyf) {
    TraceScope trace(syylbxTraceOf("LoadRecentRecord"));
    const std::int64_t agent = RequiredAgentId();
    const std::string nsrid = syylbxPayeeId(nsr);
    ComPtr<IDBQuery> query;
    SyylbxDatabase()->NewQuery(0, query);
    std::string reason;
    // Both bounds are open: for "202403" YearBefore gives the lower bound "202303", which leaves
    // 202304 to 202402, eleven months.
    if (!OpenQuery(query.get(), kSelectRecentRows, {agent, nsrid, agent, nsrid, sdyf, YearBefore(sdyf)}, reason)) {
        SchedLogFailure(std::string(kSyylbxClass) + ".", "LoadRecentRecord", "查询税延养老保险明细历史数据失败。", reason);
        error_->SetError(1, "查询税延养老保险明细历史数据失败。");
        return nullptr;
    }
    auto rows = detailsFromQuery(query.get());
    query->Close();
    const std::string dashed = DashedMonth(sdyf);
    for (int i = 0; i < rows->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_SYYLBXItem> row;
        rows->GetItem(i, row);
        // The rows are moved to the new month, or saving would insert them under the old one;
        // accounts, codes and amounts stay as they were.
        row->SetSDYF(sdyf);
        row->SetSBKCYF_Q(dashed);
        row->SetSBKCYF_Z(dashed);
    }
    return rows;
}

std::int32_t TQWT_YKYJ_SYYLBXManager::LoadObjects(IQWT_YKYJ_SYYLBXQueryCondition*,
                                                  ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>&, IProgressView*) {
    TraceScope trace(syylbxTraceOf("LoadObjects"));
    return 0;  // Init loads the schedule
}

bool TQWT_YKYJ_SYYLBXManager::CheckSYYLBXExist() {
    TraceScope trace(syylbxTraceOf("CheckSYYLBXExist"));
    try {
        ComPtr<IDBQuery> query;
        SyylbxDatabase()->NewQuery(0, query);
        std::string reason;
        // Asks the table itself, so rows count even when detailsFromQuery would leave out their
        // payee. A failed query also returns false, with its message in error_.
        if (!OpenQuery(query.get(), kSelectAnyRow, {std::int64_t{RequiredAgentId()}, DeclarationMonth()}, reason)) {
            SchedLogFailure(std::string(kSyylbxClass) + ".", "CheckSYYLBXExist", "查询税延养老险明细表失败。", reason);
            error_->SetError(1, "查询税延养老险明细表失败。");
            return false;
        }
        const bool found = !query->Eof();
        query->Close();
        return found;
    } catch (const std::exception& e) {
        caught("CheckSYYLBXExist", e.what());
        return false;
    }
}

// ---- saving -----------------------------------------------------------------------------------

bool TQWT_YKYJ_SYYLBXManager::doSaveObject(IQWT_YKYJ_SYYLBXSummaryItem* item) {
    TraceScope trace(syylbxTraceOf("DoSaveObject"));
    const std::int64_t agent = RequiredAgentId();
    ComPtr<IDBMechanism> db = SyylbxDatabase();
    // A savepoint when the caller holds a transaction: a failure takes back only this payee's work.
    TransactionGuard transaction(db.get(), false);
    if (!transaction.opened()) {
        SchedLogFailure(std::string(kSyylbxClass) + ".", "SaveObject", kDeleteFailed, transaction.failure());
        error_->SetError(1, kDeleteFailed);
        return false;
    }
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    const std::string nsrid = syylbxPayeeId(syylbxPayeeOf(item).get());
    std::string sdyf, reason;
    item->GetSDYF(sdyf);
    // Saving is delete and insert, so rows removed in memory vanish from the table too, and a
    // summary without rows just clears the payee's month.
    if (!ExecCommand(command.get(), kDeletePayeeMonth, {agent, nsrid, sdyf}, reason)) {
        SchedLogFailure(std::string(kSyylbxClass) + ".", "SaveObject", kDeleteFailed, reason);
        error_->SetError(1, kDeleteFailed);
        return false;
    }
    auto rows = syylbxRowsOf(item);
    const int n = rows ? rows->GetCount() : 0;
    for (int i = 0; i < n; ++i) {
        ComPtr<IQWT_YKYJ_SYYLBXItem> row;
        rows->GetItem(i, row);
        if (!row) continue;
        ComPtr<INsrItem> rowPayee;
        row->GetNsrItem(rowPayee);
        std::string rowSdyf, account, first, last, code;
        row->GetSDYF(rowSdyf);
        row->GetSYYLZHBH(account);
        row->GetSBKCYF_Q(first);
        row->GetSBKCYF_Z(last);
        row->GetBSJYM(code);
        // The agent is the current one, and a row without a payee falls back to the summary's. The
        // row's own SDYF is written, so it has to match the summary's month used by the delete, or
        // a later save would not replace it.
        const BoundValues values{agent,
                                 rowPayee ? syylbxPayeeId(rowPayee.get()) : nsrid,
                                 rowSdyf,
                                 account,
                                 StoredMonth(first),
                                 StoredMonth(last),
                                 code,
                                 syylbxStoredAmount(row->GetNDBF()),
                                 syylbxStoredAmount(row->GetYDBF()),
                                 syylbxStoredAmount(row->GetBQKCJE()),
                                 std::int64_t{row->GetSJLY()},
                                 std::string()};
        // Returning before commit leaves the guard to undo the delete and the rows inserted so
        // far, so the payee's former month survives.
        if (!ExecCommand(command.get(), kInsertRow, values, reason)) {
            SchedLogFailure(std::string(kSyylbxClass) + ".", "SaveObject", kInsertFailed, reason);
            error_->SetError(1, kInsertFailed);
            return false;
        }
    }
    if (!transaction.commit()) {
        SchedLogFailure(std::string(kSyylbxClass) + ".", "SaveObject", kInsertFailed, transaction.failure());
        error_->SetError(1, kInsertFailed);
        return false;
    }
    return true;
}

void TQWT_YKYJ_SYYLBXManager::mergeIntoList(IQWT_YKYJ_SYYLBXSummaryItem* item) {
    // Keeps summaries_ in step with the table. A listed payee's entry is overwritten in place, so
    // pointers to it stay valid; when the caller saved that very entry, there is nothing to copy.
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> present;
    summaries_->FindByNSRID(syylbxPayeeId(syylbxPayeeOf(item).get()), present);
    if (!present) {
        summaries_->Add(item);
    } else if (present.get() != item) {
        present->Assign(item);
    }
}

std::int32_t TQWT_YKYJ_SYYLBXManager::SaveObject(IQWT_YKYJ_SYYLBXSummaryItem* item, const std::string&,
                                                 IProgressView*) {
    TraceScope trace(syylbxTraceOf("SaveObject"));
    try {
        error_->Reset();
        if (!item) {
            error_->SetError(1, "没有需要保存的税延养老保险信息。");
            return -1;
        }
        // Memory follows the database: the list is touched after the rows have been stored.
        if (!doSaveObject(item)) return -1;
        mergeIntoList(item);
        return 0;
    } catch (const std::exception& e) {
        return caught("SaveObject", e.what());
    }
}

std::int32_t TQWT_YKYJ_SYYLBXManager::SaveObjects(IQWT_YKYJ_SYYLBXSummaryItems* items, const std::string&,
                                                  IProgressView* progress) {
    TraceScope trace(syylbxTraceOf("SaveObjects"));
    try {
        error_->Reset();
        // No list is no work and succeeds, whereas SaveObject refuses a null item.
        if (!items) return 0;
        ComPtr<IProgressView> fallback;
        if (!progress) progress = (fallback = DefaultProgressView()).get();
        ComPtr<IDBMechanism> db = SyylbxDatabase();
        // The outer transaction makes the batch all or nothing; the guard inside each doSaveObject
        // nests in it.
        TransactionGuard transaction(db.get(), false);
        if (!transaction.opened()) {
            SchedLogFailure(std::string(kSyylbxClass) + ".", "SaveObjects", kBatchSaveFailed, transaction.failure());
            error_->SetError(kSyylbxCaught, kBatchSaveFailed);
            return -1;
        }
        const int n = items->GetCount();
        ProgressRun run(progress);
        run.finishOnExit();
        progress->Prepare();
        progress->SetMax(n);
        if (n > 100) progress->Show();
        for (int i = 1; i <= n; ++i) {
            progress->SetText(Format("正在保存[%d/%d]", i, n));
            progress->SetPosition(i - 1);
            progress->ProcessMessages();
            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            items->GetItem(i - 1, summary);
            if (!summary) continue;
            if (!doSaveObject(summary.get())) {
                // Replaces the message doSaveObject set; the exact cause is in the log.
                error_->SetError(kSyylbxCaught, kBatchSaveFailed);
                transaction.rollback();
                return -1;
            }
        }
        if (!transaction.commit()) {
            SchedLogFailure(std::string(kSyylbxClass) + ".", "SaveObjects", kBatchSaveFailed, transaction.failure());
            error_->SetError(kSyylbxCaught, kBatchSaveFailed);
            return -1;
        }
        // A second pass after the commit, so a rolled-back batch leaves summaries_ as it was.
        for (int i = 0; i < n; ++i) {
            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            items->GetItem(i, summary);
            if (summary) mergeIntoList(summary.get());
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("SaveObjects", e.what());
    }
}

std::int32_t TQWT_YKYJ_SYYLBXManager::ClearZeroList() {
    TraceScope trace(syylbxTraceOf("ClearZeroList"));
    try {
        error_->Reset();
        // Works on what the last Init put into others_, so without a load it deletes nothing.
        if (others_->GetCount() == 0) return 0;
        const std::int64_t agent = RequiredAgentId();
        ComPtr<IDBMechanism> db = SyylbxDatabase();
        TransactionGuard transaction(db.get(), false);
        if (!transaction.opened()) {
            SchedLogFailure(std::string(kSyylbxClass) + ".", "ClearZeroList", kDeleteFailed, transaction.failure());
            error_->SetError(1, kDeleteFailed);
            return -1;
        }
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        for (int i = 0; i < others_->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            others_->GetItem(i, summary);
            if (!summary) continue;
            std::string sdyf, reason;
            summary->GetSDYF(sdyf);
            if (!ExecCommand(command.get(), kDeletePayeeMonth, {agent, syylbxPayeeId(syylbxPayeeOf(summary.get()).get()), sdyf},
                             reason)) {
                SchedLogFailure(std::string(kSyylbxClass) + ".", "ClearZeroList", kDeleteFailed, reason);
                error_->SetError(1, kDeleteFailed);
                return -1;
            }
        }
        if (!transaction.commit()) {
            SchedLogFailure(std::string(kSyylbxClass) + ".", "ClearZeroList", kDeleteFailed, transaction.failure());
            error_->SetError(1, kDeleteFailed);
            return -1;
        }
        // Emptied after the commit, so that a failure leaves the entries for another try.
        others_->Clear();
        return 0;
    } catch (const std::exception& e) {
        return caught("ClearZeroList", e.what());
    }
}

// ---- checks -----------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYYLBXManager::VerifyObject(IQWT_YKYJ_SYYLBXSummaryItem* item, std::string& fieldName,
                                                   const std::string& mode) {
    TraceScope trace(syylbxTraceOf("VerifyObject"));
    try {
        // Returns -1 for an error, 0 for a sound payee and 1 when just the cap is exceeded; the
        // callers here treat 1 as a warning. The first finding ends the check, and fieldName is
        // set for row errors and repeats alone.
        error_->Reset();
        auto rows = syylbxRowsOf(item);
        const int n = rows ? rows->GetCount() : 0;
        if (n == 0) {
            error_->SetError(1, "税延养老保险附表未填写完整，请补充完整后再进行申报。");
            return -1;
        }
        // The import logs its own labels, so its wording leaves out the row's place in the
        // summary, which need not match the workbook's line.
        const bool importWording = mode == "False";
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) {
            ComPtr<IQWT_YKYJ_SYYLBXItem> row;
            rows->GetItem(i, row);
            if (!row) continue;
            std::string field, message;
            if (row->Verify(field, message) == -1) {
                fieldName = field;
                error_->SetError(1, importWording ? message : Format("【行%d】", i + 1) + message);
                return -1;
            }
            std::string account, code;
            row->GetSYYLZHBH(account);
            row->GetBSJYM(code);
            const std::string key = account + "+" + code;
            const bool repeated =
                std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return sameText(k, key); });
            if (repeated) {
                fieldName = "SYYLZHBH+BSJYM";
                error_->SetError(1, importWording
                                        ? Format("税延养老账户编号/报税校验码【%s,%s】已重复，请合并后导入。", account, code)
                                        : Format("【行%d】税延养老账户编号/报税校验码【%s,%s】已存在，请勿重复添加。",
                                                 i + 1, account, code));
                return -1;
            }
            keys.push_back(key);
        }
        // Has to be exact, with no tolerance. BXHJ comes from the month's records, so a change
        // there after the policies were entered shows up here.
        if (item->GetMXBQKCJE() != item->GetBXHJ()) {
            error_->SetError(1, "本期扣除金额之和与总税延养老保险费不一致，请检查。");
            return -1;
        }
        const Currency cap = GetSyylbxSx(false, item->GetSRE(), syylbxMonthlyPremiums(item));
        // An amount equal to the cap passes, here as in VerifySyylbxSx.
        if (item->GetBXHJ() <= cap) return 0;
        error_->SetError(1, syylbxCapMessage(item, cap));
        return 1;
    } catch (const std::exception& e) {
        return caught("VerifyObject", e.what());
    }
}

Currency TQWT_YKYJ_SYYLBXManager::GetSyylbxSx(bool fixedCap, Currency income, Currency syylbxMonthlyPremiums) {
    TraceScope trace(syylbxTraceOf("GetSyylbxSx"));
    const Currency fixedMaximum = Currency::fromInt(1000);
    // With fixedCap the income and premiums are not looked at, so callers may pass any values for
    // them.
    if (fixedCap) return fixedMaximum;
    try {
        // The smallest term wins. Premiums of 600 and an income of 8000 give min(600, 1000, 480) =
        // 480; premiums of 1500 and an income of 20000 give min(1500, 1000, 1200) = 1000.
        return std::min({syylbxMonthlyPremiums, fixedMaximum, RoundedPercent(income, 6)});
    } catch (const std::exception& e) {
        caught("GetSyylbxSx", e.what());
        return fixedMaximum;
    }
}

std::int32_t TQWT_YKYJ_SYYLBXManager::VerifySyylbxSx(IQWT_YKYJ_SYYLBXSummaryItems* items, IProgressView*) {
    TraceScope trace(syylbxTraceOf("VerifySyylbxSx"));
    if (!items) return 0;
    try {
        error_->Reset();
        std::string text;
        // Gathers every overrun into one text instead of stopping at the first. The result is then
        // -1, where VerifyObject gives 1 for the same finding.
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            items->GetItem(i, summary);
            if (!summary) continue;
            // The cap is taken from the payee's own monthly premiums, as the summary check does.
            const Currency cap = GetSyylbxSx(false, summary->GetSRE(), syylbxMonthlyPremiums(summary.get()));
            if (summary->GetBXHJ() > cap) text += syylbxCapMessage(summary.get(), cap) + "\r\n\r\n";
        }
        if (text.empty()) return 0;
        error_->SetErrorMsg(text);
        return -1;
    } catch (const std::exception& e) {
        caught("VerifySyylbxSx", e.what());
        return 0;
    }
}

bool TQWT_YKYJ_SYYLBXManager::GetCanDeclare() {
    TraceScope trace(syylbxTraceOf("GetCanDeclare"));
    try {
        // Checks what is stored, not unsaved changes: the month is loaded afresh, and without
        // carry-forward, so that asking does not write policies.
        Init(DeclarationMonth(), false);
        auto documentTypes = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        std::string text;
        for (int i = 0; i < summaries_->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> summary;
            summaries_->GetItem(i, summary);
            std::string field;
            // A payee over the cap (result 1) does not block the declaration; -1 does, which
            // includes a payee with a pension amount but no policy rows.
            if (!summary || VerifyObject(summary.get(), field, "") != -1) continue;
            auto nsr = syylbxPayeeOf(summary.get());
            std::string typeName, message;
            documentTypes->GetNameByCode(PayeeText(nsr.get(), &INsrItem::GetZZLX), typeName);
            error_->GetErrorMsg(message);
            text += "\r\n" +
                    Format("证件类型【%s】证件号码【%s】 姓名【%s】：", typeName, PayeeText(nsr.get(), &INsrItem::GetZZHM),
                           PayeeText(nsr.get(), &INsrItem::GetXM)) +
                    message + "\r\n";
        }
        // Clears what the last VerifyObject left, such as a cap warning, so that a passed check
        // ends without a message.
        error_->Reset();
        if (text.empty()) return true;
        const std::string rule(51, '=');
        const std::string report =
            rule + "\r\n" + "税延养老保险数据校验失败，详细错误信息如下：" + "\r\n" + rule + "\r\n" + text;
        // Code 2 marks a text that comes from WriteTempReport rather than a plain message.
        error_->SetError(2, WriteTempReport(report, ReportEncoding::Gbk));
        return false;
    } catch (const std::exception& e) {
        caught("GetCanDeclare", e.what());
        return false;
    }
}

}  // namespace qwt::wagetax
