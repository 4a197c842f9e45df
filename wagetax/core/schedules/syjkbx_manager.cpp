/*
 * Keeps two lists for a month: payees whose income records carry a premium, and payees who have
 * stored policy lines but are not in the first list. Init fills both by summing the premiums,
 * reading the stored lines and hanging them under their payees; with carry set it also copies an
 * earlier month's lines to payees that have none. Saving replaces a payee's lines in the database
 * first and updates the premium list afterwards. Checks return -1 for an error, 1 for a warning
 * and 0 for a pass, and GetCanDeclare lets warnings through. Callers find the reason for a failure
 * in the shared error object, so it has to be read before the next operation resets or overwrites
 * it.
 */
#include "wagetax/core/schedules/syjkbx_manager.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <unordered_set>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/managers/gzxj_support.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/sched_io.h"
#include "wagetax/core/schedules/syjkbx_items.h"
#include "wagetax/core/schedules/syjkbx_schema.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kSyjkbxTag = "TQWT_YKYJ_SYJKBXManager.";

// The premium of a payee, one statement per income table that carries it.
constexpr const char* kSyjkbxPremiumTables[] = {"QWT_YKYJ_FGZXJB", "QWT_YKYJ_GZXJB", "QWT_YKYJ_QNJMXB",
                                                "QWT_YKYJ_JCLDHTYCXBCB", "QWT_YKYJ_NJLQMXB"};
constexpr const char* kSyjkbxLoadLines = " SELECT * FROM QWT_YKYJ_SYJKBXMXB WHERE KJYWRID = ? AND SDYF = ? ";
constexpr const char* kSyjkbxDeletePayee =
    "DELETE FROM QWT_YKYJ_SYJKBXMXB WHERE KJYWRID = ? AND NSRID  = ? AND SDYF = ? ";
constexpr const char* kSyjkbxInsert =
    "INSERT INTO QWT_YKYJ_SYJKBXMXB (KJYWRID, SYSBM, SDYF, NSRID, QSRQ, ZZRQ,BZ, NDBF, YDBF, BQKCJE, BDSXRQ, SJLY, "
    "LSID) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Asks by code and month across the payees of one agent, so the result can include the payee being
// checked; CheckFoundSYSBH sorts that out.
constexpr const char* kSyjkbxCodeOwners =
    "SELECT NSRID FROM QWT_YKYJ_SYJKBXMXB WHERE SYSBM = ? AND SDYF = ? AND KJYWRID=?";
constexpr const char* kSyjkbxClearPayee =
    "DELETE FROM QWT_YKYJ_SYJKBXMXB WHERE KJYWRID = ?  AND NSRID = ? AND SDYF = ? ";
constexpr const char* kSyjkbxAnyLine = " SELECT 1 FROM QWT_YKYJ_SYJKBXMXB WHERE KJYWRID = ? AND SDYF = ? limit 0,1 ";
// Both month bounds are exclusive, and the inner MAX picks a single month, so lines from different
// earlier months are not mixed. Comparing months as text works because they are fixed-width year
// and month digits.
constexpr const char* kSyjkbxRecent =
    "SELECT * FROM QWT_YKYJ_SYJKBXMXB WHERE KJYWRID = ? AND NSRID = ? AND  SDYF = (SELECT MAX(SDYF) FROM "
    "QWT_YKYJ_SYJKBXMXB WHERE KJYWRID = ? AND  NSRID = ? AND SDYF < ? AND SDYF > ?)";

// The summary's fixed monthly ceiling of the warning; the line check takes the dictionary's.
constexpr Currency kSyjkbxMonthlyWarning = Currency::fromInt(200);

std::string syjkbxTag(const char* operation) { return std::string(kSyjkbxTag) + operation; }

// Turns a null query into an exception, so callers can use the result without a test of their own.
ComPtr<IDBQuery> syjkbxQuery(IDBMechanism* db) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw std::runtime_error("创建数据库查询失败。");
    return query;
}

ComPtr<IDBCommand> syjkbxCommand(IDBMechanism* db) {
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令失败。");
    return command;
}

// "yyyy-mm-dd" as stored; an empty or unreadable text is no date.
TDateTime syjkbxStoredDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    TDateTime out;
    // Text after the third number is ignored, so "2024-05-31 00:00:00" still gives 31 May 2024.
    // "2024-02-30" also scans as three numbers, but tryEncodeDate refuses it and the empty date is
    // returned.
    if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) == 3 && tryEncodeDate(y, m, d, out)) return out;
    return TDateTime();
}

// Rounds to cents before the conversion to double, so the stored amount has no further decimals:
// 66.665 is bound as 66.67.
BoundValue syjkbxMoney(Currency value) { return value.round2(RoundMode::HalfUp).toDouble(); }

// A null payee gives an empty id instead of a crash, so the callers can pass on whatever
// GetNsrItem returned.
std::string syjkbxNsrid(INsrItem* payee) {
    std::string id;
    if (payee) payee->GetNSRID(id);
    return id;
}

}  // namespace

// ---- shared with the import and export -------------------------------------------------------

ComPtr<IDBMechanism> SyjkbxDatabase() {
    // The schema step runs on every call, before the database is handed out, so the statements
    // above can count on their table being there.
    ComPtr<IDBMechanism> db = WagetaxDatabase();
    EnsureSyjkbxSchema(db.get());
    return db;
}

// "202402" gives 1 and 29 February 2024, while "202413" is refused. The length test must come
// first: it keeps the substr calls within the text. When the result is false, first and last are
// left as they were.
bool SyjkbxMonthBounds(const std::string& sdyf, TDateTime& first, TDateTime& last) {
    long long y = 0, m = 0;
    if (sdyf.size() != 6 || !tryParseInt(sdyf.substr(0, 4), y) || !tryParseInt(sdyf.substr(4, 2), m)) return false;
    if (m < 1 || m > 12 || y < 1) return false;
    first = encodeDate(static_cast<int>(y), static_cast<int>(m), 1);
    last = encodeDate(static_cast<int>(y), static_cast<int>(m), daysInMonth(static_cast<int>(y), static_cast<int>(m)));
    return true;
}

std::string SyjkbxDocumentTypeName(const std::string& code) {
    std::string name;
    if (!code.empty()) GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(code, name);
    return name;
}

SyjkbxPayeeText SyjkbxDescribe(INsrItem* payee) {
    SyjkbxPayeeText t;
    // Without a payee the three texts stay empty, so a message can still be formatted.
    if (!payee) return t;
    payee->GetXM(t.xm);
    payee->GetZZHM(t.zzhm);
    std::string code;
    payee->GetZZLX(code);
    t.zzlxmc = SyjkbxDocumentTypeName(code);
    return t;
}

// ---- the manager -------------------------------------------------------------------------------

TQWT_YKYJ_SYJKBXManager::TQWT_YKYJ_SYJKBXManager() {
    CreateErrorInfo(error_);
    NewSummaryItems(premium_);
    NewSummaryItems(other_);
    // A help path that cannot be read is logged and does not stop construction, since loading,
    // checking and saving do not use it. The template path then consists of the part appended
    // below.
    try {
        if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetHelpPath(templatePath_);
    } catch (const std::exception& e) {
        LogError("[" + syjkbxTag("Create") + "]" + e.what());
    }
    // No separator is put in front of "zy/", so a help path has to end with one.
    templatePath_ += std::string("zy/") + kSyjkbxImportTemplateName;
}

TQWT_YKYJ_SYJKBXManager::~TQWT_YKYJ_SYJKBXManager() {
    // The getters hand out these same list objects, so a caller that still holds one after the
    // manager is gone finds it empty.
    premium_->Clear();
    other_->Clear();
}

// Common end of the catch blocks: logs the text, stores it under 1000001 and returns -1, so that
// methods with an integer result can return the call directly. The bool methods ignore the value
// and return false.
std::int32_t TQWT_YKYJ_SYJKBXManager::caught(const char* operation, const char* what) {
    const std::string text = "[" + syjkbxTag(operation) + "]" + what;
    LogError(text);
    if (error_) error_->SetError(1000001, text);
    return -1;
}

void TQWT_YKYJ_SYJKBXManager::NewItem(ComPtr<IQWT_YKYJ_SYJKBXItem>& out) {
    TraceScope trace(syjkbxTag("NewItem"));
    auto item = makeCom<TQWT_YKYJ_SYJKBXItem>();
    try {
        item->SetKJYWRID(RequiredAgentId());
        const std::string sdyf = DeclarationMonth();
        item->SetSDYF(sdyf);
        TDateTime first, last;
        // A new line covers the whole declaration month by default: for "202404" that is 1 to 30
        // April 2024. If the month cannot be read, both dates stay unset.
        if (SyjkbxMonthBounds(sdyf, first, last)) {
            item->SetQSRQ(first);
            item->SetZZRQ(last);
        }
    } catch (const std::exception& e) {
        // The line still exists; saving it reports what is missing.
        caught("NewItem", e.what());
    }
    out = ComPtr<IQWT_YKYJ_SYJKBXItem>(static_cast<IQWT_YKYJ_SYJKBXItem*>(item.get()));
}

void TQWT_YKYJ_SYJKBXManager::NewItems(ComPtr<IQWT_YKYJ_SYJKBXItems>& out) {
    auto items = makeCom<TQWT_YKYJ_SYJKBXItems>();
    out = ComPtr<IQWT_YKYJ_SYJKBXItems>(static_cast<IQWT_YKYJ_SYJKBXItems*>(items.get()));
}

void TQWT_YKYJ_SYJKBXManager::NewSummaryItems(ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& out) {
    auto items = makeCom<TQWT_YKYJ_SYJKBXSummaryItems>();
    out = ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>(static_cast<IQWT_YKYJ_SYJKBXSummaryItems*>(items.get()));
}

void TQWT_YKYJ_SYJKBXManager::NewSummaryItem(ComPtr<IQWT_YKYJ_SYJKBXSummaryItem>& out) {
    auto item = makeCom<TQWT_YKYJ_SYJKBXSummaryItem>();
    // A missing agent id is reported through the error object, yet the caller still gets a
    // summary. Payee and amount are left for the caller to set.
    try {
        item->SetKJYWRID(RequiredAgentId());
    } catch (const std::exception& e) {
        caught("NewSummaryItem", e.what());
    }
    out = ComPtr<IQWT_YKYJ_SYJKBXSummaryItem>(static_cast<IQWT_YKYJ_SYJKBXSummaryItem*>(item.get()));
}

void TQWT_YKYJ_SYJKBXManager::NewQueryCondition(ComPtr<IQWT_YKYJ_SYJKBXQueryCondition>& out) {
    auto c = makeCom<TQWT_YKYJ_SYJKBXQueryCondition>();
    out = ComPtr<IQWT_YKYJ_SYJKBXQueryCondition>(static_cast<IQWT_YKYJ_SYJKBXQueryCondition*>(c.get()));
}

// ---- loading -----------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYJKBXManager::Init(const std::string& sdyf, bool carry) {
    // The order matters. The premium list has to be complete before the stored lines are
    // distributed, because a payee's presence in it decides which list the lines go to. A failing
    // step returns -1 and leaves its reason in the error object.
    TraceScope trace(syjkbxTag("Init"));
    try {
        // The other list is emptied here because DealWithSYJKBXMXItems just adds to it;
        // LoadSYJKBXSummarys empties the premium list itself.
        other_->Clear();
        if (!LoadSYJKBXSummarys(premium_.get(), sdyf)) return -1;
        ComPtr<IQWT_YKYJ_SYJKBXItems> lines = LoadSYJKBXMXItems(sdyf);
        if (!lines) return -1;
        if (!DealWithSYJKBXMXItems(lines.get(), carry)) return -1;
        return 0;
    } catch (const std::exception& e) {
        return caught("Init", e.what());
    }
}

bool TQWT_YKYJ_SYJKBXManager::LoadSYJKBXSummarys(IQWT_YKYJ_SYJKBXSummaryItems* list, const std::string& sdyf) {
    TraceScope trace(syjkbxTag("LoadSYJKBXSummarys"));
    const std::int32_t agent = RequiredAgentId();
    std::string inner;
    BoundValues values;
    for (const char* table : kSyjkbxPremiumTables) {
        if (!inner.empty()) inner += " UNION ALL ";
        // Records with a zero premium are left out, so a payee who has nothing else gets no
        // summary and is not asked for policy lines.
        inner += std::string("SELECT NSRID, SYJKBX FROM ") + table +
                 "  WHERE KJYWRID = ? AND SDYF = ? AND SYJKBX <> 0 ";
        // Agent and month are pushed in the same pass that adds their two placeholders, so values
        // and question marks stay in step: five tables give ten values. Another table in the array
        // needs no change here.
        values.push_back(static_cast<std::int64_t>(agent));
        values.push_back(sdyf);
    }
    // UNION ALL keeps equal rows. A payee with 100 in two tables gets 200; a plain UNION would
    // merge the two rows and give 100.
    const std::string sql = "SELECT NSRID, SUM(SYJKBX) + 0.00 AS BXHJ FROM (" + inner + ") GROUP BY NSRID ";

    ComPtr<IDBMechanism> db = SyjkbxDatabase();
    ComPtr<IDBQuery> query = syjkbxQuery(db.get());
    std::string reason;
    if (!OpenQuery(query.get(), sql, values, reason)) {
        error_->SetError(1, "查询商业健康保险信息失败。");
        SchedLogFailure(kSyjkbxTag, "LoadSYJKBXSummarys", "查询商业健康保险失败。", reason);
        return false;
    }
    ComPtr<INsrItems> payees = gzxj::RegisterPayees();
    std::string detailCode;
    GetCodeDict(&ICodeDictService::GetSBFSCodeDict)->GetDetailDeclareCode(detailCode);

    // Emptied after the query has opened, so a failed query leaves the previous list as it was.
    list->Clear();
    while (!query->Eof()) {
        RowReader row(query.get());
        ComPtr<INsrItem> payee = PayeeIn(payees.get(), row.text("NSRID"));
        // Takes in payees that are in the register and whose GetSBFS value, written as text,
        // equals the dictionary's detail code. A registered payee turned away here who has stored
        // lines ends up in the other list.
        if (payee && std::to_string(payee->GetSBFS()) == detailCode) {
            ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
            NewSummaryItem(summary);
            summary->SetKJYWRID(agent);
            summary->SetNsrItem(payee.get());
            summary->SetBXHJ(row.amount("BXHJ"));
            list->Add(summary.get());
        }
        query->Next();
    }
    return true;
}

ComPtr<IQWT_YKYJ_SYJKBXItems> TQWT_YKYJ_SYJKBXManager::LoadSYJKBXMXItems(const std::string& sdyf) {
    TraceScope trace(syjkbxTag("LoadSYJKBXMXItems"));
    ComPtr<IDBMechanism> db = SyjkbxDatabase();
    ComPtr<IDBQuery> query = syjkbxQuery(db.get());
    std::string reason;
    // The caller tells a failed query from an empty month by the result: null for the failure, an
    // empty list for a month without lines.
    if (!OpenQuery(query.get(), kSyjkbxLoadLines, {static_cast<std::int64_t>(RequiredAgentId()), sdyf}, reason)) {
        error_->SetError(1, "查询商业健康保险明细数据失败。");
        SchedLogFailure(kSyjkbxTag, "LoadSYJKBXMXItems", "查询商业健康保险明细数据失败。", reason);
        return {};
    }
    return DoGetSYJKBXMXItemsFromQuery(query.get());
}

// Shared by the month's load and the carry-forward, so both build their lines from the same
// columns. A column added to the table has to be added here and in the insert of DoSaveObject.
ComPtr<IQWT_YKYJ_SYJKBXItems> TQWT_YKYJ_SYJKBXManager::DoGetSYJKBXMXItemsFromQuery(IDBQuery* query) {
    ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
    NewItems(lines);
    ComPtr<INsrItems> payees = gzxj::RegisterPayees();
    const std::int32_t agent = RequiredAgentId();
    while (!query->Eof()) {
        RowReader row(query);
        ComPtr<INsrItem> payee = PayeeIn(payees.get(), row.text("NSRID"));
        // A row whose payee is not in the register is skipped without a message and so reaches
        // neither list.
        if (payee) {
            auto line = makeCom<TQWT_YKYJ_SYJKBXItem>();
            line->SetKJYWRID(agent);
            line->SetNsrItem(payee.get());
            line->SetSYSBM(row.text("SYSBM"));
            line->SetSDYF(row.text("SDYF"));
            line->SetQSRQ(syjkbxStoredDate(row.text("QSRQ")));
            line->SetZZRQ(syjkbxStoredDate(row.text("ZZRQ")));
            line->SetNDBF(row.amount("NDBF"));
            line->SetYDBF(row.amount("YDBF"));
            line->SetBQKCJE(row.amount("BQKCJE"));
            line->SetBDSXRQ(syjkbxStoredDate(row.text("BDSXRQ")));
            line->SetLSID(row.text("LSID"));
            line->SetBZ(row.text("BZ"));
            line->SetSJLY(static_cast<std::int32_t>(row.integer("SJLY")));
            lines->Add(static_cast<IQWT_YKYJ_SYJKBXItem*>(line.get()));
        }
        query->Next();
    }
    return lines;
}

bool TQWT_YKYJ_SYJKBXManager::DealWithSYJKBXMXItems(IQWT_YKYJ_SYJKBXItems* lines, bool carry) {
    TraceScope trace(syjkbxTag("DealWithSYJKBXMXItems"));
    const std::int32_t agent = RequiredAgentId();
    for (int i = 0; i < lines->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_SYJKBXItem> line;
        lines->GetItem(i, line);
        ComPtr<INsrItem> payee;
        line->GetNsrItem(payee);
        const std::string nsrid = syjkbxNsrid(payee.get());
        ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
        // The premium list is searched first, then the other list. A summary is created for a
        // payee's first unmatched line, and later lines of the same payee find it there, so a
        // payee gets one summary however many policies he has.
        premium_->FindByNSRID(nsrid, summary);
        if (!summary) other_->FindByNSRID(nsrid, summary);
        if (!summary) {
            NewSummaryItem(summary);
            summary->SetKJYWRID(agent);
            summary->SetNsrItem(payee.get());
            // Nothing sets BXHJ on this summary, because the income tables gave no premium that
            // qualified for this payee.
            other_->Add(summary.get());
        }
        ComPtr<IQWT_YKYJ_SYJKBXItems> details;
        summary->GetItems(details);
        // Nothing is written back to the summary afterwards, so this relies on GetItems handing
        // out the summary's own list.
        details->Add(line.get());
    }
    // GetCanDeclare stops here, so checking a month does not bring older lines into it.
    if (!carry) return true;

    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> candidates;
    NewSummaryItems(candidates);
    for (int i = 0; i < premium_->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
        premium_->GetItem(i, summary);
        ComPtr<IQWT_YKYJ_SYJKBXItems> details;
        summary->GetItems(details);
        // Lines already stored for the month take precedence; the carry-forward fills gaps and
        // replaces nothing.
        if (details->GetCount() > 0) continue;
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        ComPtr<IQWT_YKYJ_SYJKBXItems> recent = LoadRecentRecord(payee.get());
        // A failed look-up and an empty history are treated alike: this payee is passed over and
        // the load goes on.
        if (!recent || recent->GetCount() == 0) continue;
        ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> candidate;
        NewSummaryItem(candidate);
        // The earlier lines are tried on a copy, so if the check refuses them the payee's summary
        // in the premium list stays without lines.
        candidate->Assign(summary.get());
        ComPtr<IQWT_YKYJ_SYJKBXItems> carried;
        candidate->GetItems(carried);
        carried->AssignFrom(recent.get());
        std::string field;
        // A warning is enough to stop the carry-forward, not just an error. With a premium of 150
        // now and earlier lines adding up to 200, the totals differ and nothing is carried;
        // matching totals of 250 are also left out, because they exceed 200. The payee then has to
        // be filled in by hand.
        if (VerifyObject(candidate.get(), field, true) == 0) candidates->Add(candidate.get());
    }
    // The checks of the candidates leave their messages; the load itself succeeded.
    error_->Reset();
    // All accepted candidates are stored in one transaction, after the loop over the premium list
    // has ended. SaveObjects then puts the carried lines into that list itself, so no reload is
    // needed.
    if (candidates->GetCount() > 0 && SaveObjects(candidates.get(), "", nullptr) != 0) {
        error_->SetError(1, "初始化商业健康保险失败。");
        return false;
    }
    return true;
}

ComPtr<IQWT_YKYJ_SYJKBXItems> TQWT_YKYJ_SYJKBXManager::LoadRecentRecord(INsrItem* payee) {
    TraceScope trace(syjkbxTag("LoadRecentRecord"));
    const std::string current = DeclarationMonth();
    TDateTime first, last;
    if (!SyjkbxMonthBounds(current, first, last)) throw std::runtime_error("当前所得月份无效：" + current);
    // For "202405" this gives "202305". As the query excludes both ends, lines from 202306 to
    // 202404 qualify, eleven months in all.
    const std::string earliest = formatDateTime("yyyymm", incMonth(first, -12));
    const std::string nsrid = syjkbxNsrid(payee);
    const auto agent = static_cast<std::int64_t>(RequiredAgentId());

    ComPtr<IDBMechanism> db = SyjkbxDatabase();
    ComPtr<IDBQuery> query = syjkbxQuery(db.get());
    std::string reason;
    // Agent and payee appear twice because the statement uses them in the outer and in the inner
    // select; the order must follow the placeholders.
    if (!OpenQuery(query.get(), kSyjkbxRecent, {agent, nsrid, agent, nsrid, current, earliest}, reason)) {
        SchedLogFailure(kSyjkbxTag, "LoadRecentRecord", "查询商业健康保险明细历史数据失败。", reason);
        error_->SetError(1, "查询商业健康保险明细历史数据失败。");
        return {};
    }
    ComPtr<IQWT_YKYJ_SYJKBXItems> lines = DoGetSYJKBXMXItemsFromQuery(query.get());
    if (lines->GetCount() == 0) return {};
    // Moves the lines to the declaration month: month and period are rewritten, while the code,
    // the amounts and BDSXRQ keep their earlier values. The change is in memory, so the earlier
    // month's stored rows stay as they are.
    for (int i = 0; i < lines->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_SYJKBXItem> line;
        lines->GetItem(i, line);
        line->SetSDYF(current);
        line->SetQSRQ(first);
        line->SetZZRQ(last);
    }
    return lines;
}

std::int32_t TQWT_YKYJ_SYJKBXManager::LoadObjects(IQWT_YKYJ_SYJKBXQueryCondition*,
                                                  ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>&, IProgressView*) {
    TraceScope trace(syjkbxTag("LoadObjects"));
    return 0;
}

// ---- saving ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_SYJKBXManager::DoSaveObject(IQWT_YKYJ_SYJKBXSummaryItem* summary) {
    TraceScope trace(syjkbxTag("DoSaveObject"));
    try {
        if (!summary) throw std::invalid_argument("没有要保存的商业健康保险信息。");
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        if (!payee) throw std::invalid_argument("商业健康保险信息缺少纳税人。");
        const std::string nsrid = syjkbxNsrid(payee.get());
        const auto agent = static_cast<std::int64_t>(RequiredAgentId());
        const std::string current = DeclarationMonth();

        ComPtr<IDBMechanism> db = SyjkbxDatabase();
        // Inside a caller's transaction this is a savepoint: a failure here undoes this payee only.
        TransactionGuard tx(db.get());
        ComPtr<IDBCommand> command = syjkbxCommand(db.get());
        std::string reason;
        // The delete goes by the declaration month, while the inserts below use the month set on
        // each line. Lines must therefore carry the declaration month, as NewItem and
        // LoadRecentRecord set it; a line of another month would not replace that month's rows.
        if (!ExecCommand(command.get(), kSyjkbxDeletePayee, {agent, nsrid, current}, reason)) {
            error_->SetError(1, "删除商业健康保险明细数据失败。");
            SchedLogFailure(kSyjkbxTag, "SaveObject", "删除商业健康保险明细数据失败。", reason);
            // Leaving before the commit hands the undo to the guard. The same holds for a failed
            // insert below, so the old lines are not lost when a new one cannot be written.
            return -1;
        }
        ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
        summary->GetItems(lines);
        for (int i = 0; lines && i < lines->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_SYJKBXItem> line;
            lines->GetItem(i, line);
            std::string sysbm, sdyf, bz, lsid;
            line->GetSYSBM(sysbm);
            line->GetSDYF(sdyf);
            line->GetBZ(bz);
            line->GetLSID(lsid);
            // The order has to match the column list of the insert, thirteen values in all. The
            // payee id comes from the summary, not from the line, so the lines are stored under
            // the payee whose rows were just deleted.
            const BoundValues values = {agent,
                                        sysbm,
                                        sdyf,
                                        nsrid,
                                        dateToStr(line->GetQSRQ()),
                                        dateToStr(line->GetZZRQ()),
                                        bz,
                                        syjkbxMoney(line->GetNDBF()),
                                        syjkbxMoney(line->GetYDBF()),
                                        syjkbxMoney(line->GetBQKCJE()),
                                        dateToStr(line->GetBDSXRQ()),
                                        static_cast<std::int64_t>(line->GetSJLY()),
                                        lsid};
            if (!ExecCommand(command.get(), kSyjkbxInsert, values, reason)) {
                error_->SetError(1, "新增商业健康保险明细数据失败。");
                SchedLogFailure(kSyjkbxTag, "SaveObject", "新增商业健康保险明细数据失败。", reason);
                return -1;
            }
        }
        tx.commit();
        return 0;
    } catch (const std::exception& e) {
        return caught("DoSaveObject", e.what());
    }
}

void TQWT_YKYJ_SYJKBXManager::takeIntoPremiumList(IQWT_YKYJ_SYJKBXSummaryItem* summary) {
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> existing;
    premium_->FindByNSRID(syjkbxNsrid(payee.get()), existing);
    // Assigning onto the existing object avoids a second entry for the payee and keeps the object
    // valid for callers that already hold it.
    if (existing) existing->Assign(summary);
    else premium_->Add(summary);
}

std::int32_t TQWT_YKYJ_SYJKBXManager::SaveObject(IQWT_YKYJ_SYJKBXSummaryItem* summary) {
    TraceScope trace(syjkbxTag("SaveObject"));
    try {
        error_->Reset();
        // The premium list is touched after the write has succeeded, so a failed save does not
        // leave it showing lines that were not stored.
        if (DoSaveObject(summary) != 0) return -1;
        takeIntoPremiumList(summary);
        return 0;
    } catch (const std::exception& e) {
        return caught("SaveObject", e.what());
    }
}

std::int32_t TQWT_YKYJ_SYJKBXManager::SaveObjects(IQWT_YKYJ_SYJKBXSummaryItems* items, const std::string&,
                                                  IProgressView* progress) {
    TraceScope trace(syjkbxTag("SaveObjects"));
    ComPtr<IProgressView> view = ViewOr(progress);
    try {
        error_->Reset();
        const int count = items ? items->GetCount() : 0;
        ComPtr<IDBMechanism> db = SyjkbxDatabase();
        // Encloses the transactions DoSaveObject opens for the single payees. Their commits become
        // final with the one below, so a failure at the last payee also undoes the ones before it.
        TransactionGuard tx(db.get());
        view->Prepare();
        view->SetMax(count);
        // The progress window appears from 101 summaries on; smaller batches run without it.
        if (count > 100) view->Show();
        for (int i = 0; i < count; ++i) {
            view->SetText(Format("正在保存[%d/%d]", i + 1, count));
            view->SetPosition(i);
            view->ProcessMessages();
            ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
            items->GetItem(i, summary);
            if (DoSaveObject(summary.get()) != 0) {
                // Gives the caller a message about the batch; the cause at the single payee was
                // logged by DoSaveObject.
                error_->SetError(1000001, "批量修改商业健康保险保存时失败。");
                tx.rollback();
                view->Finish();
                return -1;
            }
        }
        tx.commit();
        view->Finish();
        // A separate pass after the commit: had the list been updated inside the loop, a later
        // rollback would leave it ahead of the database.
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
            items->GetItem(i, summary);
            takeIntoPremiumList(summary.get());
        }
        return 0;
    } catch (const std::exception& e) {
        view->Finish();
        return caught("SaveObjects", e.what());
    }
}

// ---- checks ------------------------------------------------------------------------------------

bool TQWT_YKYJ_SYJKBXManager::CheckFoundSYSBH(const std::string& nsrid, const std::string& code, std::string& name,
                                              const std::string& sdyf) {
    // The result says whether the look-up worked, not whether the code is taken. A free code gives
    // true with an empty name, a taken one gives true with the holder's name, and false means the
    // query failed.
    TraceScope trace(syjkbxTag("CheckFoundSYSBH"));
    name.clear();
    ComPtr<IDBMechanism> db = SyjkbxDatabase();
    ComPtr<IDBQuery> query = syjkbxQuery(db.get());
    std::string reason;
    if (!OpenQuery(query.get(), kSyjkbxCodeOwners, {code, sdyf, static_cast<std::int64_t>(RequiredAgentId())},
                   reason)) {
        error_->SetError(1000002, DbFailureMessage("执行数据库操作失败，请联系主管税务机关。", reason));
        SchedLogFailure(kSyjkbxTag, "CheckFoundSYSBH", "查询数据库失败：", reason);
        return false;
    }
    // Every stored holder counts, not only the first row: the payee's own row may come first.
    ComPtr<INsrItems> payees = gzxj::RegisterPayees();
    while (!query->Eof()) {
        RowReader row(query.get());
        const std::string owner = row.text("NSRID");
        // The payee's own row does not count, so his stored lines can be checked and saved again
        // under the same code.
        if (owner != nsrid) {
            ComPtr<INsrItem> holder = PayeeIn(payees.get(), owner);
            // A holder who is not in the register, or whose GetNSRZT is not 0, does not block the
            // code. If the rows are the payee himself, a holder with 1 and a holder with 0, the
            // first two are passed over and the third one's name is returned.
            if (holder && holder->GetNSRZT() == 0) {
                holder->GetXM(name);
                return true;
            }
        }
        query->Next();
    }
    return true;
}

std::int32_t TQWT_YKYJ_SYJKBXManager::VerifyObject(IQWT_YKYJ_SYJKBXItem* item, std::string& message,
                                                   bool checkStored, std::string& fieldName) {
    TraceScope trace(syjkbxTag("VerifyObject"));
    try {
        if (!item) throw std::invalid_argument("没有要校验的商业健康保险明细。");
        // The line's own check comes first and needs no database, so a badly filled line is
        // refused before any query is run.
        if (item->Verify(fieldName, message) == -1) return -1;
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        std::string code;
        item->GetSYSBM(code);
        // The look-up is for lines about to be stored. GetCanDeclare checks lines just read from
        // the table and passes false, which saves a query per line.
        if (checkStored) {
            std::string sdyf, holder;
            item->GetSDYF(sdyf);
            if (!CheckFoundSYSBH(syjkbxNsrid(payee.get()), code, holder, sdyf)) {
                // A look-up that failed cannot vouch for the code.
                error_->GetErrorMsg(message);
                return -1;
            }
            if (!holder.empty()) {
                message = Format("税优识别码[%s]已经被姓名[%s]使用，不允许重复添加，请修改。", code, holder);
                return -1;
            }
        }
        Currency limit = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetSYJKBXKCSX();
        // A dictionary whose parameters are not loaded gives 0, which would flag every line.
        if (limit <= Currency()) limit = kSyjkbxMonthlyWarning;
        // The limit itself is still allowed: at 200, a line of 200.00 passes and one of 200.01
        // gives the warning.
        if (item->GetBQKCJE() > limit) {
            const SyjkbxPayeeText who = SyjkbxDescribe(payee.get());
            message = Format("姓名：%s  证件类型：%s  证件号码：%s 你填写的【商业健康保险费】超过上限[%s]元，请确认是否已正确填写？",
                             who.xm, who.zzlxmc, who.zzhm, limit.toPlainString());
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("VerifyObject", e.what());
    }
}

std::int32_t TQWT_YKYJ_SYJKBXManager::VerifyObject(IQWT_YKYJ_SYJKBXSummaryItem* summary, std::string& fieldName,
                                                   bool checkStored) {
    TraceScope trace(syjkbxTag("VerifyObject"));
    try {
        fieldName.clear();
        if (!summary) throw std::invalid_argument("没有要校验的商业健康保险信息。");
        ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
        summary->GetItems(lines);
        // A payee with a premium but no policy lines is an error, which is what makes
        // GetCanDeclare refuse a month that is not filled in.
        if (!lines || lines->GetCount() == 0) {
            error_->SetError(1, "商业健康保险附表未填写完整，请补充完整后再进行申报。");
            return -1;
        }
        // Catches a code used twice within this summary. The stored look-up cannot find that, as
        // it passes over the payee's own rows and does not see unsaved lines.
        std::unordered_set<std::string> codes;
        Currency sum;
        for (int i = 0; i < lines->GetCount(); ++i) {
            const std::string position = std::to_string(i + 1);
            ComPtr<IQWT_YKYJ_SYJKBXItem> line;
            lines->GetItem(i, line);
            std::string message, field;
            // A line's warning does not end the check and is not passed on; the total is tested
            // again further down.
            if (VerifyObject(line.get(), message, checkStored, field) == -1) {
                // The number tells the caller which row to point at and counts from 1: a code
                // repeated in the second line is reported as "SYSBM2".
                fieldName = field + position;
                // The message may name a payee: kept for the caller, not written to the log.
                error_->SetErrorCode(1);
                error_->SetErrorMsg(message);
                return -1;
            }
            std::string code;
            line->GetSYSBM(code);
            if (!codes.insert(code).second) {
                fieldName = "SYSBM" + position;
                error_->SetError(1, Format("税优识别码【%s】已存在，不允许重复添加。", code));
                return -1;
            }
            sum += line->GetBQKCJE();
        }
        // The comparison has no tolerance. A premium of 200 matches lines of 120 and 80, but 120
        // and 79.99 are refused. No row number is added to the field, because the difference
        // belongs to the lines together.
        if (summary->GetBXHJ() != sum) {
            fieldName = "BQKCJE";
            error_->SetError(1, "总商业健康保险费与商业健康保险附表中本期扣除总金额不一致，请修改。");
            return -1;
        }
        // Comes last, so a warning means that the tests above found no error. A total of exactly
        // 200 passes without one.
        if (summary->GetBXHJ() > kSyjkbxMonthlyWarning) {
            fieldName = "BQKCJE";
            error_->SetError(1, Format("当前月份商业保险之和超过%s，请注意。", kSyjkbxMonthlyWarning.toString(2)));
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("VerifyObject", e.what());
    }
}

bool TQWT_YKYJ_SYJKBXManager::GetCanDeclare() {
    TraceScope trace(syjkbxTag("GetCanDeclare"));
    try {
        // A month that did not load cannot be vouched for: declaring is refused with the reason.
        if (Init(DeclarationMonth(), false) != 0) return false;
        std::string report;
        for (int i = 0; i < premium_->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
            premium_->GetItem(i, summary);
            std::string field;
            // Warnings count as passed here. The loop goes on after a failure so that the report
            // names all payees with errors at once; payees of the other list are not checked.
            if (VerifyObject(summary.get(), field, false) != -1) continue;
            ComPtr<INsrItem> payee;
            summary->GetNsrItem(payee);
            const SyjkbxPayeeText who = SyjkbxDescribe(payee.get());
            std::string message;
            // Read at once, because the check of the next payee may overwrite it.
            error_->GetErrorMsg(message);
            report += "\r\n" + Format("证件类型【%s】证件号码【%s】 姓名【%s】：", who.zzlxmc, who.zzhm, who.xm) + message +
                      "\r\n";
        }
        if (report.empty()) return true;
        const std::string rule(51, '=');
        report = rule + "\r\n商业健康保险数据校验失败，详细错误信息如下：\r\n" + rule + "\r\n" + report;
        // The last payee's message is removed first. The error text then becomes what
        // WriteTempReport returns, under code 2, and not the report itself.
        error_->Reset();
        error_->SetError(2, WriteTempReport(report, ReportEncoding::Gbk));
        return false;
    } catch (const std::exception& e) {
        caught("GetCanDeclare", e.what());
        return false;
    }
}

// Deletes the declaration month's stored lines of the payees in the other list. It works from that
// list as Init left it, so without an earlier Init there is nothing to delete.
std::int32_t TQWT_YKYJ_SYJKBXManager::ClearZeroList() {
    TraceScope trace(syjkbxTag("ClearZeroList"));
    try {
        error_->Reset();
        const auto agent = static_cast<std::int64_t>(RequiredAgentId());
        const std::string current = DeclarationMonth();
        ComPtr<IDBMechanism> db = SyjkbxDatabase();
        TransactionGuard tx(db.get());
        ComPtr<IDBCommand> command = syjkbxCommand(db.get());
        bool ran = false;
        for (int i = 0; i < other_->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> summary;
            other_->GetItem(i, summary);
            ComPtr<INsrItem> payee;
            summary->GetNsrItem(payee);
            std::string reason;
            if (!ExecCommand(command.get(), kSyjkbxClearPayee, {agent, syjkbxNsrid(payee.get()), current}, reason)) {
                error_->SetError(1, "删除商业健康保险明细数据失败。");
                SchedLogFailure(kSyjkbxTag, "ClearZeroList", "删除商业健康保险明细数据失败。", reason);
                // The deletes share one transaction: if the third payee fails, the first two keep
                // their lines as well.
                return -1;
            }
            ran = true;
        }
        if (ran) tx.commit();
        // Emptied after the commit, so a failed run keeps the list and can be repeated.
        other_->Clear();
        return 0;
    } catch (const std::exception& e) {
        return caught("ClearZeroList", e.what());
    }
}

bool TQWT_YKYJ_SYJKBXManager::CheckSYJKBXExist() {
    TraceScope trace(syjkbxTag("CheckSYJKBXExist"));
    try {
        ComPtr<IDBMechanism> db = SyjkbxDatabase();
        ComPtr<IDBQuery> query = syjkbxQuery(db.get());
        std::string reason;
        if (!OpenQuery(query.get(), kSyjkbxAnyLine,
                       {static_cast<std::int64_t>(RequiredAgentId()), DeclarationMonth()}, reason)) {
            error_->SetError(1, "查询商业健康保险明细表失败。");
            SchedLogFailure(kSyjkbxTag, "CheckSYJKBXExist", "查询商业健康保险明细表失败。", reason);
            return false;
        }
        // One row is enough, so the statement fetches no more and the answer is whether the result
        // is empty. A failed query also gives false, with its reason in the error object.
        return !query->Eof();
    } catch (const std::exception& e) {
        caught("CheckSYJKBXExist", e.what());
        return false;
    }
}

}  // namespace qwt::wagetax
