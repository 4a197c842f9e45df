/*
 * Downloads the declaration month's commercial health insurance policies into a local table, lists
 * them from there, and sends the month's schedule back. Control usually runs from download to
 * load, then to automatic deduction, which checks the chosen policies, writes their amounts into
 * the income records and copies the policies into the schedule table. The upload reads that
 * schedule table and not the downloaded one, so a policy has to be in the schedule before it can
 * be sent. Rows are kept per withholding agent and month, and failures are passed to the caller
 * through one shared error object beside a return of -1 or an empty result. Export and printing
 * work from the item list the caller holds and do not query the policy table.
 */
#include "wagetax/core/schedules/zbx_syjkbx_manager.h"

#include <exception>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/uiservice.h"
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
#include "wagetax/core/schedules/syjkbx_manager.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/schedules/zbx_syjkbx_items.h"

namespace qwt::wagetax {

namespace {

// Ends with a dot because healthTag appends the method name directly, while SchedLogFailure is
// given this prefix and the method name separately.
constexpr const char* kZbxHealthTag = "TQWT_YKYJ_ZBXSYJKBXManager.";
constexpr const char* kZbxHealthSchemaName = "wagetaxzbxsyjkbx";
constexpr int kZbxHealthSchemaVersion = 1;

// The tables in which a payee's deduction is looked for, as the manager starts.
constexpr const char* kZbxHealthTables[] = {"0100=QWT_YKYJ_GZXJB", "0401=QWT_YKYJ_FGZXJB", "0110=QWT_YKYJ_NJLQMXB"};

// Scoped to one agent and one month, so replacing a month leaves the rows of other months and
// other agents alone.
constexpr const char* kZbxHealthDelete = "DELETE FROM QWT_YKYJ_SYJKBXMXB_ZBX WHERE KJYWRID=? AND SDYF=?";
// The seventeen columns are bound by position. Their order has to stay the same as the value list
// in SaveObjects, since a swap between two text columns would raise no error.
constexpr const char* kZbxHealthInsert =
    "INSERT INTO QWT_YKYJ_SYJKBXMXB_ZBX(KJYWRID, SDYF, LSID, NSRID, XM, GJ, ZZLX, ZZHM, SYSBM, NDBF, YDBF, NDKDKBF, "
    "YDKDKBF, BQKCJE, BDSXRQ, SJXGSJ, BDZT) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Agent, payee, month and SYSBM together identify a schedule row. The update below repeats the
// same four conditions, so the row found here is the row it changes.
constexpr const char* kZbxScheduleFind =
    "SELECT * FROM QWT_YKYJ_SYJKBXMXB WHERE KJYWRID=? AND NsrID=? AND SDYF=? AND SYSBM=?";
// Lists its thirteen columns in the same order as the SET part of the update, which lets
// ImportToSYJKMXB build one value list for both statements.
constexpr const char* kZbxScheduleInsert =
    "INSERT INTO QWT_YKYJ_SYJKBXMXB(KJYWRID, SYSBM, SDYF,  NSRID, QSRQ, ZZRQ, BZ, NDBF, YDBF, BQKCJE, BDSXRQ, SJLY, "
    "LSID)  VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kZbxScheduleUpdate =
    "UPDATE QWT_YKYJ_SYJKBXMXB SET KJYWRID=?, SYSBM=?, SDYF=?, NSRID=?, QSRQ=?, ZZRQ=?, BZ=?, NDBF=?, YDBF=?, "
    "BQKCJE=?, BDSXRQ=?, SJLY=?, LSID=? WHERE KJYWRID=? AND NsrID=? AND SDYF=? AND SYSBM=?";
// The month's schedule with its payees; only the agent's own register rows.
constexpr const char* kZbxUploadRows =
    "SELECT t1.NDBF, t1.YDBF, t1.BDSXRQ, t1.SYSBM, t1.BQKCJE, t2.XM, t2.ZZLX, t2.ZZHM, t2.GJ FROM QWT_YKYJ_SYJKBXMXB "
    "t1 JOIN QWT_NSRJCXXZB t2 ON t1.NsrID=t2.NSRID AND t2.KJYWRID=t1.KJYWRID WHERE t1.KJYWRID=? AND t1.SDYF=?";

std::string healthTag(const char* operation) { return std::string(kZbxHealthTag) + operation; }

// Rounds to two decimals while the value is still a Currency and converts to double only
// afterwards, so the rounding is done on the decimal amount. For example 166.665 is bound as
// 166.67.
BoundValue money(Currency value) { return value.round2(RoundMode::HalfUp).toDouble(); }

// Guards the pointer below and is held through the whole schema check, so two threads cannot
// create the table at the same time.
std::mutex g_zbxHealthSchemaMutex;
IDBMechanism* g_zbxHealthSchemaReady = nullptr;  // the connection whose table was made last

// The way in to the downloaded policies' table: the connection is handed out only after the table
// is known to exist on it. Statements on the schedule table use SyjkbxDatabase instead.
ComPtr<IDBMechanism> healthDatabase() {
    ComPtr<IDBMechanism> db = WagetaxDatabase();
    EnsureZbxSyjkbxSchema(db.get());
    return db;
}

// A failed creation shows up as an empty pointer, not as an exception. Turning it into a throw
// here spares the callers a null check and brings the failure to the catch block of the public
// method.
ComPtr<IDBCommand> newCommand(IDBMechanism* db) {
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令失败。");
    return command;
}

ComPtr<IDBQuery> newQuery(IDBMechanism* db) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw std::runtime_error("创建数据库查询失败。");
    return query;
}

// The string getters return through a reference parameter. Passing the getter as a member pointer
// turns such a call into an expression, which the long value lists for the SQL statements need.
std::string text(IQWT_YKYJ_ZBXSYJKBXItem* item, void (IQWT_YKYJ_ZBXSYJKBXItem::*getter)(std::string&)) {
    std::string out;
    (item->*getter)(out);
    return out;
}

// A stored date text ("yyyy-mm-dd", possibly with a time) as "yyyy-MM-dd"; as it is otherwise.
std::string dateText(const std::string& stored) {
    const std::string t = trim(stored);
    return t.size() > 10 ? t.substr(0, 10) : t;
}

}  // namespace

// Creates the downloaded policies' table and its index when they are missing. It is cheap to call
// before each use, because a connection that was already prepared returns early. A null connection
// throws instead of being ignored.
void EnsureZbxSyjkbxSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_zbxHealthSchemaMutex);
    // The remembered pointer alone is not enough, since the table may be gone from the database
    // behind the same connection. Both tests have to hold before the work is skipped.
    if (g_zbxHealthSchemaReady == db && db->TableExists(kZbxSyjkbxTable)) return;
    SchemaPlan plan;
    plan.component = kZbxHealthSchemaName;
    plan.version = kZbxHealthSchemaVersion;
    // The version argument is left unused: both statements carry IF NOT EXISTS, so running them on
    // a database that already has the table changes nothing. For the same reason a column added to
    // this CREATE does not reach a table that already exists.
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kZbxSyjkbxTable +
                    " (KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL, LSID TEXT, NSRID TEXT, XM TEXT, GJ TEXT, ZZLX "
                    "TEXT, ZZHM TEXT, SYSBM TEXT, NDBF NUMERIC DEFAULT 0, YDBF NUMERIC DEFAULT 0, NDKDKBF NUMERIC "
                    "DEFAULT 0, YDKDKBF NUMERIC DEFAULT 0, BQKCJE NUMERIC DEFAULT 0, BDSXRQ TEXT, SJXGSJ TEXT, BDZT "
                    "TEXT)");
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_SYJKBXMXB_ZBX ON ") + kZbxSyjkbxTable +
                    " (KJYWRID, SDYF)");
    };
    plan.companyTables = {kZbxSyjkbxTable};
    EnsureComponentSchema(db, plan);
    // Recorded only after the schema call has returned. If that call throws, the pointer keeps its
    // old value and the next use of this connection tries again.
    g_zbxHealthSchemaReady = db;
}

// Creates the error object the other methods write to without a null check, and loads the default
// list of income tables. That list is what MakeUpQuerySQL later searches for deductions.
TQWT_YKYJ_ZBXSYJKBXManager::TQWT_YKYJ_ZBXSYJKBXManager() {
    CreateErrorInfo(error_);
    tables_ = ZbxDefaultTables(kZbxHealthTables, static_cast<int>(std::size(kZbxHealthTables)));
}

// Common end of the catch blocks: logs the message, stores it for the caller and returns -1, so a
// handler can return this call directly. A failure "x" in LoadObjects becomes
// "[TQWT_YKYJ_ZBXSYJKBXManager.LoadObjects]x".
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::caught(const char* operation, const char* what) {
    const std::string message = "[" + healthTag(operation) + "]" + what;
    LogError(message);
    error_->SetError(1000001, message);
    return -1;
}

// ---- captions and factories ----------------------------------------------------------------------

void TQWT_YKYJ_ZBXSYJKBXManager::GetBDZTCaption(const std::string& code, std::string& out) {
    out = ZbxBDZTCaption(code);
}
void TQWT_YKYJ_ZBXSYJKBXManager::GetBDZTCode(const std::string& caption, std::string& out) {
    out = ZbxBDZTCode(caption);
}
void TQWT_YKYJ_ZBXSYJKBXManager::GetDKZTCaption(const std::string& code, std::string& out) {
    out = ZbxDKZTCaption(code);
}
void TQWT_YKYJ_ZBXSYJKBXManager::GetDKZTCode(const std::string& caption, std::string& out) {
    out = ZbxDKZTCode(caption);
}
void TQWT_YKYJ_ZBXSYJKBXManager::GetBDZTCaptions(std::string& out) { out = "全部\r\n有效\r\n中止\r\n终止"; }

void TQWT_YKYJ_ZBXSYJKBXManager::NewQueryCondition(ComPtr<IQWT_YKYJ_ZBXSYJKBXQueryCondition>& out) {
    auto condition = makeCom<TQWT_YKYJ_ZBXSYJKBXQueryCondition>();
    // The same code that DownLoadSYJKBXXX gives to each policy it stores, so an untouched
    // condition finds freshly downloaded policies.
    condition->SetBDZT("01");
    out = ComPtr<IQWT_YKYJ_ZBXSYJKBXQueryCondition>(static_cast<IQWT_YKYJ_ZBXSYJKBXQueryCondition*>(condition.get()));
}

void TQWT_YKYJ_ZBXSYJKBXManager::NewItems(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& out) {
    auto items = makeCom<TQWT_YKYK_ZBXSYJKBXItems>();
    out = ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>(static_cast<IQWT_YKYJ_ZBXSYJKBXItems*>(items.get()));
}

void TQWT_YKYJ_ZBXSYJKBXManager::NewItem(ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>& out) {
    auto item = makeCom<TQWT_YKYK_ZBXSYJKBXItem>();
    out = ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>(static_cast<IQWT_YKYJ_ZBXSYJKBXItem*>(item.get()));
}

// ---- download --------------------------------------------------------------------------------------

bool TQWT_YKYJ_ZBXSYJKBXManager::SaveObjects(IQWT_YKYJ_ZBXSYJKBXItems* items) {
    // Replaces the month's stored rows with the given list and returns false on the first SQL
    // failure, with the reason in error_. It opens no transaction itself: the caller has to hold
    // one, as DownLoadSYJKBXXX does, or a failed insert would leave the month partly written. A
    // null list is refused before anything is deleted.
    if (!items) return false;
    const auto agent = static_cast<std::int64_t>(RequiredAgentId());
    const std::string sdyf = DeclarationMonth();
    ComPtr<IDBMechanism> db = healthDatabase();
    ComPtr<IDBCommand> command = newCommand(db.get());
    std::string reason;
    // The delete comes first so that policies missing from the new list disappear. An empty list
    // therefore leaves the month with no stored rows.
    bool ok = ExecCommand(command.get(), kZbxHealthDelete, {agent, sdyf}, reason);
    // Testing ok in the loop condition stops at the first failed insert, so reason still describes
    // that failure when it is reported below.
    for (int i = 0; ok && i < items->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> item;
        items->GetItem(i, item);
        if (!item) continue;
        using I = IQWT_YKYJ_ZBXSYJKBXItem;
        // Agent and month come from the current session and not from the item, so the new rows
        // fall under the same key the delete has just cleared.
        ok = ExecCommand(command.get(), kZbxHealthInsert,
                         {agent, sdyf, text(item.get(), &I::GetPushtotaxID), text(item.get(), &I::GetNsrID),
                          text(item.get(), &I::GetXM), text(item.get(), &I::GetGJ), text(item.get(), &I::GetZZLX),
                          text(item.get(), &I::GetZZHM), text(item.get(), &I::GetSYSBM), money(item->GetNDBF()),
                          money(item->GetYDBF()), money(item->GetNDKDKBF()), money(item->GetYDKDKBF()),
                          money(item->GetBQKCJE()), text(item.get(), &I::GetBDSXRQ), text(item.get(), &I::GetSJXGSJ),
                          text(item.get(), &I::GetBDZT)},
                         reason);
    }
    if (ok) return true;
    error_->SetError(1000002, DbFailureMessage(kZbxDatabaseFailure, reason));
    SchedLogFailure(kZbxHealthTag, "SaveObjects", "SQL ERROR:", reason);
    return false;
}

// Requests the month's policies, turns each answer row into an item and stores the whole list.
// Returns 0 on success and -1 on failure. The caller's list is emptied only once the answer has
// been read successfully, so a failed request leaves the list as it was. A null list is created
// here.
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::DownLoadSYJKBXXX(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& items,
                                                         IProgressView* progress) {
    TraceScope trace(healthTag("DownLoadSYJKBXXX"));
    ComPtr<IProgressView> view = ViewOr(progress);
    ProgressRun run(view.get());
    try {
        error_->Reset();
        view->Prepare();
        run.start("正在下载保单信息，请稍等", 100, "进度");
        view->SetMax(100);
        std::string answer;
        if (!ZbxPostMonthDownload("NO009", kZbxHealthCredential, DeclarationMonth(), view.get(), answer, error_.get()))
            return -1;
        nlohmann::json rows;
        if (!ZbxAnswerRows(answer, rows, error_.get(), healthTag("DownLoadSYJKBXXX"))) return -1;

        if (!items) NewItems(items);
        items->Clear();
        // The register is fetched once before the loop and shared by the rows, instead of being
        // loaded again for each policy.
        ComPtr<INsrItems> payees = gzxj::RegisterPayees();
        for (const auto& row : rows) {
            ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> item;
            NewItem(item);
            item->SetPushtotaxID(ZbxRowText(row, "sxclsjid"));
            item->SetGJ(ZbxRowText(row, "gj"));
            item->SetXM(ZbxRowText(row, "xm"));
            // The answer uses its own document type codes. They are translated here so that the
            // payee can be matched against the register, and GenerateData translates them back for
            // the upload.
            const std::string zzlx = ZbxDocumentTypeOfRule(ZbxRowText(row, "zjlx"));
            const std::string zzhm = ZbxRowText(row, "zjhm");
            item->SetZZLX(zzlx);
            item->SetZZHM(zzhm);
            item->SetSYSBM(ZbxRowText(row, "ssyhm"));
            item->SetNDBF(ZbxRowAmount(row, "ndbf"));
            item->SetYDBF(ZbxRowAmount(row, "ydbf"));
            item->SetNDKDKBF(ZbxRowAmount(row, "ndkdkbf"));
            item->SetYDKDKBF(ZbxRowAmount(row, "ydkdkbf"));
            // The amount to deduct starts as the monthly deductible premium, not the premium paid.
            // With ydbf 350 and ydkdkbf 200 the item carries 200, and that figure is later written
            // to the income record and the schedule.
            item->SetBQKCJE(item->GetYDKDKBF());
            item->SetBDSXRQ(ZbxRowText(row, "bdsxrq"));
            item->SetSJXGSJ(ZbxRowText(row, "sjxgsj"));
            item->SetBDZT("01");
            ZbxTakePayee(payees.get(), item.get(), zzlx, zzhm);
            items->Add(item.get());
        }
        view->SetPosition(60);
        // Obtained before the transaction opens, so that creating the table, if that is needed,
        // happens outside it. The call inside SaveObjects then finds the schema ready.
        ComPtr<IDBMechanism> db = healthDatabase();
        // The month's rows are replaced whole or not at all.
        TransactionGuard tx(db.get());
        // Returning here skips the commit, so the delete inside SaveObjects is undone together
        // with any inserts. SaveObjects has already stored the reason in error_.
        if (!SaveObjects(items.get())) return -1;
        tx.commit();
        view->SetPosition(100);
        return 0;
    } catch (const std::exception& e) {
        return caught("DownLoadSYJKBXXX", e.what());
    }
}

// ---- loading ---------------------------------------------------------------------------------------

bool TQWT_YKYJ_ZBXSYJKBXManager::MakeUpQuerySQL(IQWT_YKYJ_ZBXSYJKBXQueryCondition* condition, std::string& sql,
                                                BoundValues& values) {
    // Builds the list query and its bound values side by side. Placeholders are matched by
    // position, so each piece of SQL that adds a question mark must add its value at the same
    // place in the order. Returns false, with an error set, when there is no income table to
    // search for deductions.
    sql.clear();
    values.clear();
    const auto agent = static_cast<std::int64_t>(RequiredAgentId());
    const std::string sdyf = DeclarationMonth();
    BoundValues unionValues;
    // Yields a subquery over the income tables that gives the SYJKBX amount by payee. Its values
    // are collected separately because they must precede those of the outer query.
    const std::string deducted = ZbxDeductedPayeesSql(tables_.get(), "SYJKBX", agent, sdyf, unionValues);
    if (deducted.empty()) {
        error_->SetError(1, "查询数据异常，请联系软件开发商。");
        LogError(healthTag("MakeUpQuerySQL") + " 所得项目列表为空或未指定所得项目。");
        return false;
    }
    std::string first, last;
    ZbxMonthDays(sdyf, first, last);
    std::vector<std::string> filters;
    BoundValues filterValues;
    if (condition) {
        std::string xm, bdzt, sysbm;
        condition->GetXM(xm);
        condition->GetBDZT(bdzt);
        condition->GetSYSBM(sysbm);
        if (!xm.empty()) {
            // The doubled backslash in the C++ literal reaches SQL as a single one. It is the
            // character that lets a percent sign or underscore in the pattern stand for itself
            // instead of acting as a wildcard.
            filters.push_back(" A.XM LIKE ? ESCAPE '\\'");
            filterValues.push_back(LikeContainsPattern(xm));
        }
        // An empty code and "00" both mean no restriction on BDZT. Any other code has to match
        // exactly.
        if (!bdzt.empty() && bdzt != "00") {
            filters.push_back(" A.BDZT = ?");
            filterValues.push_back(bdzt);
        }
        if (!sysbm.empty()) {
            filters.push_back(" A.SYSBM LIKE ? ESCAPE '\\'");
            filterValues.push_back(LikeContainsPattern(sysbm));
        }
    }
    // The filters follow conditions that are already present, hence the leading AND. With none
    // chosen the text is empty and the query ends after the month condition.
    const std::string filter = filters.empty() ? std::string() : " AND " + join(filters, " AND ");
    // The left join keeps policies whose payee has no deduction yet, which is what allows them to
    // be listed as not deducted. The date condition compares with the first day of the month: for
    // March 2024 a policy effective on 2024-03-01 is listed, one effective on 2024-03-02 is not.
    sql = "SELECT A.*, B.SYJKBX FROM QWT_YKYJ_SYJKBXMXB_ZBX A LEFT JOIN  (" + deducted +
          ") B ON A.NSRID = B.NSRID WHERE A.KJYWRID = ? AND date(A.BDSXRQ) <= ? AND SDYF=? " + filter;
    // Follows the order of the question marks in the text: the subquery in the join, then agent,
    // first day and month, then the filters. With a name filter alone, the name pattern is the
    // last value.
    values = unionValues;
    values.push_back(agent);
    values.push_back(first);
    values.push_back(sdyf);
    values.insert(values.end(), filterValues.begin(), filterValues.end());
    return true;
}

// Copies the current row into the item without moving the query, which LoadObjects advances. Two
// fields do not come from the policy table: DKZT is derived from the joined amount, and GH is
// looked up in the register.
bool TQWT_YKYJ_ZBXSYJKBXManager::FillItemByQuery(IQWT_YKYJ_ZBXSYJKBXItem* item, IDBQuery* query, INsrItems* payees) {
    if (!item) return false;
    RowReader row(query);
    item->SetPushtotaxID(row.text("LSID"));
    item->SetNsrID(row.text("NSRID"));
    item->SetGJ(row.text("GJ"));
    item->SetXM(row.text("XM"));
    item->SetZZLX(row.text("ZZLX"));
    item->SetZZHM(row.text("ZZHM"));
    item->SetSYSBM(row.text("SYSBM"));
    item->SetBDSXRQ(row.text("BDSXRQ"));
    item->SetSJXGSJ(row.text("SJXGSJ"));
    item->SetBDZT(row.text("BDZT"));
    item->SetNDBF(row.amount("NDBF"));
    item->SetYDBF(row.amount("YDBF"));
    item->SetYDKDKBF(row.amount("YDKDKBF"));
    item->SetNDKDKBF(row.amount("NDKDKBF"));
    item->SetBQKCJE(row.amount("BQKCJE"));
    // Not a stored state: it is worked out on each load from the income tables. A joined amount of
    // 200 gives "1", an amount of zero gives "0".
    item->SetDKZT(row.amount("SYJKBX") > Currency() ? "1" : "0");
    std::string zzlx, zzhm;
    item->GetZZLX(zzlx);
    item->GetZZHM(zzhm);
    // Matched by document type and number, not by the stored payee id, so a policy saved without
    // an id can still find its payee. Without a match GH is left unset.
    if (ComPtr<INsrItem> payee = ZbxPayeeByDocument(payees, zzlx, zzhm)) {
        std::string gh;
        payee->GetGH(gh);
        item->SetGH(gh);
    }
    return true;
}

// Fills the list with the month's stored policies that meet the condition. A null condition
// applies none of the optional filters. The list is created when null and emptied before the query
// runs, so after a failure the caller does not see the previous result.
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::LoadObjects(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& items,
                                                    IQWT_YKYJ_ZBXSYJKBXQueryCondition* condition,
                                                    IProgressView* progress) {
    TraceScope trace(healthTag("LoadObjects"));
    ComPtr<IProgressView> view = ViewOr(progress);
    try {
        error_->Reset();
        if (!items) NewItems(items);
        items->Clear();
        std::string sql;
        BoundValues values;
        if (!MakeUpQuerySQL(condition, sql, values) || sql.empty()) return -1;
        ComPtr<IDBMechanism> db = healthDatabase();
        ComPtr<IDBQuery> query = newQuery(db.get());
        std::string reason;
        if (!OpenQuery(query.get(), sql, values, reason)) {
            error_->SetError(1, DbFailureMessage(kZbxDatabaseFailure, reason));
            SchedLogFailure(kZbxHealthTag, "LoadObjects", "Execute SQL ERROR：", reason);
            return -1;
        }
        std::string dkzt;
        // Read here and not in MakeUpQuerySQL because DKZT is no column of the table. It exists
        // only after FillItemByQuery has computed it, so this filter is applied to the finished
        // items.
        if (condition) condition->GetDKZT(dkzt);
        ComPtr<INsrItems> payees = gzxj::RegisterPayees();
        // The rows are collected first so that the total is known before the progress texts are
        // shown.
        std::vector<ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>> loaded;
        for (; !query->Eof(); query->Next()) {
            ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> item;
            NewItem(item);
            if (!FillItemByQuery(item.get(), query.get(), payees.get())) return -1;
            loaded.push_back(item);
        }
        const int count = static_cast<int>(loaded.size());
        view->SetMax(count - 1);
        for (int n = 1; n <= count; ++n) {
            view->SetPosition(n - 1);
            // n runs from 1 for the reader while the position starts at 0: with three policies the
            // texts show 1/3 to 3/3 at positions 0 to 2. The total counts the policies read,
            // including those the DKZT filter then leaves out.
            view->SetText(Format("正在加载[%s]信息[%d/%d]，请稍等...", "商业健康保险", n, count));
            const ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>& item = loaded[static_cast<std::size_t>(n - 1)];
            std::string state;
            item->GetDKZT(state);
            // An empty filter lets both states through. With "1" only policies whose payee already
            // has a deduction are kept.
            if (!dkzt.empty() && dkzt != state) continue;
            items->Add(item.get());
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadObjects", e.what());
    }
}

// ---- upload ----------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::GenerateData(IQWT_DeclareInfo* source, IProgressView* progress,
                                                      std::string& body) {
    // Builds the JSON text for the upload from the month's schedule rows. It has three results: 0
    // with body filled, 1 when the schedule has no rows to send, and -1 on failure with error_
    // set. It also changes stored data, because the schedule is cleaned before it is read.
    TraceScope trace("GenerateData");
    try {
        body.clear();
        // The declaration record supplies just one value, the time written to fbscsj, but no body
        // is built without it.
        if (!source) {
            error_->SetError(1, "上传商业健康保险信息缺少申报记录。");
            return -1;
        }
        ComPtr<IQWT_YKYJ_SYJKBXManager> schedule;
        ZbxCategoryManager()->GetSYJKBXManager(schedule);
        if (!schedule) throw ServiceError("创建商业健康保险管理接口失败！");
        const std::string sdyf = DeclarationMonth();
        // The stored policies of payees whose income states no premium are not the month's: they
        // go before the upload (the schedule's own clearing of its other list does exactly that).
        if (schedule->Init(sdyf, false) != 0 || schedule->ClearZeroList() != 0) {
            ComPtr<IErrorInfo> reason;
            schedule->GetErrorInfo(reason);
            if (reason) error_->Assign(reason.get());
            return -1;
        }
        (void)progress;
        ComPtr<IDBMechanism> db = SyjkbxDatabase();
        ComPtr<IDBQuery> query = newQuery(db.get());
        std::string reason;
        if (!OpenQuery(query.get(), kZbxUploadRows, {static_cast<std::int64_t>(RequiredAgentId()), sdyf}, reason)) {
            error_->SetError(1000002, DbFailureMessage(kZbxDatabaseFailure, reason));
            SchedLogFailure(kZbxHealthTag, "UpLoadSYJKBXXX", "SQL ERROR:", reason);
            return -1;
        }
        // An empty month is told apart from a failure, so UpLoadSYJKBXXX can finish successfully
        // without sending anything.
        if (query->Eof()) return 1;
        std::string first, last;
        ZbxMonthDays(sdyf, first, last);
        // The ordered variant keeps keys in the order they are assigned, whereas the plain json
        // type would sort them by name. Moving an assignment below therefore changes the text that
        // is sent.
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        out["pzzldm"] = "BDA0610135";
        out["skssqq"] = first;
        out["skssqz"] = last;
        out["fbscsj"] = dateTimeToStr(roundToSecond(source->GetSBSJ()));
        out["mxsjx"] = nlohmann::ordered_json::array();
        for (; !query->Eof(); query->Next()) {
            RowReader row(query.get());
            const Currency ndbf = row.amount("NDBF");
            const Currency ydbf = row.amount("YDBF");
            nlohmann::ordered_json line = nlohmann::ordered_json::object();
            line["xm"] = row.text("XM");
            line["gj"] = row.text("GJ");
            line["zjlx"] = ZbxRuleOfDocumentType(row.text("ZZLX"));
            line["zjhm"] = row.text("ZZHM");
            line["ssyhm"] = row.text("SYSBM");
            line["bdsxrq"] = dateText(row.text("BDSXRQ"));
            // An annual premium of zero or less leaves the key out altogether. Amounts are written
            // as text and not as JSON numbers, which keeps their decimal form.
            if (ndbf > Currency()) line["ndbf"] = ndbf.toPlainString();
            if (ydbf < Currency()) continue;  // a negative premium is not uploaded
            line["ydbf"] = ydbf.toPlainString();
            line["bqkcje"] = row.amount("BQKCJE").toPlainString();
            out["mxsjx"].push_back(std::move(line));
        }
        // An indent of -1 gives compact text on one line. The replace handler substitutes invalid
        // UTF-8 bytes in a stored text, where the default handler would throw and stop the whole
        // upload.
        body = out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        return 0;
    } catch (const std::exception& e) {
        const std::string message = std::string("[GenerateData]") + e.what();
        LogError(message);
        error_->SetError(1000001, message);
        return -1;
    }
}

// Sends the month's schedule under the health insurance credential and marks that credential as
// used afterwards. The credential is loaded first, so without one the method ends before
// GenerateData cleans the schedule. Returns 0 on success and also when there is nothing to send.
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::UpLoadSYJKBXXX(IQWT_DeclareInfo* source, IProgressView* progress) {
    TraceScope trace(healthTag("UpLoadSYJKBXXX"));
    try {
        error_->Reset();
        ComPtr<IQWT_YKYJ_ZBXSFPZInfo> credential;
        if (!ZbxLoadCredential(kZbxHealthCredential, credential, error_.get())) return -1;
        std::string body;
        const std::int32_t built = GenerateData(source, progress, body);
        if (built == -1) return -1;
        // Nothing was sent, so the credential is not marked as used.
        if (built == 1) return 0;
        std::string sfpz, answer;
        credential->GetSFPZ(sfpz);
        if (!ZbxPost("J025", body, sfpz, answer, error_.get())) {
            LogError("[" + healthTag("UpLoadSYJKBXXX") + "] 上传抵扣信息失败。");
            return -1;
        }
        // An answer that is empty or no JSON object is no acknowledgement: the credential stays unused.
        if (trim(answer).empty() || !nlohmann::json::accept(answer)) {
            error_->SetError(1, "网络异常，未收到局端反馈信息，请稍后重试。");
            LogError("[" + healthTag("UpLoadSYJKBXXX") + "] 上传抵扣信息失败。");
            return -1;
        }
        // Done last, so that a failed send or an unreadable answer does not use up the credential.
        // If only this step fails the method still returns -1, although the data has already been
        // sent.
        if (!ZbxMarkCredentialUsed(credential.get(), error_.get())) {
            LogError("[" + healthTag("UpLoadSYJKBXXX") + "] 更新身份凭证信息失败。");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("UpLoadSYJKBXXX", e.what());
    }
}

// ---- automatic deduction ------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::VerifyObjects(IQWT_YKYJ_ZBXSYJKBXItems* items, IQWT_YKYJ_TaxItems* taxItems,
                                                      ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& passed,
                                                      const std::string& params) {
    // Splits the policies into those that may be deducted and those that may not. A rejected
    // policy is no failure of the method: it still returns 0, and the reasons go into the error
    // object's message text. The result list is created when null and emptied otherwise.
    TraceScope trace(healthTag("VerifyObjects"));
    try {
        if (!items) return -1;
        if (!passed) NewItems(passed);
        passed->Clear();
        std::string fieldName, message, body;
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> item;
            items->GetItem(i, item);
            if (!item) continue;
            if (item->Verify(taxItems, fieldName, params, message) == 0) {
                passed->Add(item.get());
                continue;
            }
            using I = IQWT_YKYJ_ZBXSYJKBXItem;
            // Adds one line for each rejected policy, naming the payee, the document and the
            // reason given by the item's own check.
            body += ZbxResultLine(text(item.get(), &I::GetXM), text(item.get(), &I::GetZZLX),
                                  text(item.get(), &I::GetZZHM), message);
        }
        // The summary needs both counts. With five policies of which four pass, the text is built
        // from one reason line and the numbers 5 and 4.
        error_->SetErrorMsg(ZbxResultText(body, items->GetCount(), passed->GetCount()));
        return 0;
    } catch (const std::exception& e) {
        return caught("VerifyObjects", e.what());
    }
}

// Writes the deduction of each passed policy into the matching income records, recalculates them
// and saves the changed ones in a single call. Both lists must be non-null, which ImportToDOZA
// ensures. Exceptions are not caught here; they reach ImportToDOZA, whose transaction is then left
// uncommitted.
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::ImportToSDXMMX(IQWT_YKYJ_TaxItems* taxItems, IQWT_YKYJ_ZBXSYJKBXItems* passed,
                                                       const std::string& sdxm) {
    TraceScope trace(healthTag("ImportToSDXMMX"));
    ComPtr<IQWT_YKYJ_TaxItemManager> manager = ZbxItemManagerOf(sdxm);
    if (!manager) {
        LogError("[" + healthTag("ImportToSDXMMX") + "]" + Format("所得项目[%s]不存在", sdxm));
        return -1;
    }
    const std::string code = ZbxRecordCode(sdxm);
    ComPtr<IQWT_YKYJ_TaxItems> changed;
    manager->NewTaxItems(changed);
    if (!changed) throw ServiceError("创建所得项目列表失败！");
    for (int p = 0; p < passed->GetCount(); ++p) {
        ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> policy;
        passed->GetItem(p, policy);
        if (!policy) continue;
        using I = IQWT_YKYJ_ZBXSYJKBXItem;
        const std::string zzlx = text(policy.get(), &I::GetZZLX), zzhm = text(policy.get(), &I::GetZZHM);
        // The loop goes on after a match, because one payee can have several records that fit the
        // document and the income code.
        for (int r = 0; r < taxItems->GetCount(); ++r) {
            ComPtr<IQWT_YKYJ_TaxItem> record;
            taxItems->GetTaxItem(r, record);
            if (!record || !ZbxRecordMatches(record.get(), zzlx, zzhm, code)) continue;
            record->SetPropValueByName("BQQTKC.SYJKBX", policy->GetBQKCJE().toPlainString());
            // Must follow the new deduction, so that the figures calculated from it are up to date
            // when the record is saved.
            record->Calc("");
            record->SetGXBZ(1);
            // A record reached by more than one policy is added once, so it is saved a single time
            // with its final values.
            if (changed->IndexOf(record.get()) < 0) changed->AddTaxItem(record.get());
        }
    }
    // With no matching record there is nothing to save, and this counts as success: the caller
    // goes on to write the schedule.
    if (changed->GetCount() == 0) return 0;
    if (manager->SaveObjects(changed.get(), "SAVETYPE=UPDATE;", nullptr) == -1) {
        ComPtr<IErrorInfo> reason;
        manager->GetErrorInfo(reason);
        if (reason) error_->Assign(reason.get());
        return -1;
    }
    return 0;
}

// Brings each passed policy into the month's schedule, updating the row with the same agent,
// payee, month and SYSBM or inserting a new one. Running the deduction again therefore refreshes
// the rows instead of duplicating them. It stops at the first SQL failure and relies on the
// caller's transaction to undo the earlier rows.
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::ImportToSYJKMXB(IQWT_YKYJ_ZBXSYJKBXItems* passed) {
    TraceScope trace(healthTag("ImportToSYJKMXB"));
    const auto agent = static_cast<std::int64_t>(RequiredAgentId());
    const std::string sdyf = DeclarationMonth();
    std::string first, last;
    ZbxMonthDays(sdyf, first, last);
    ComPtr<IDBMechanism> db = SyjkbxDatabase();
    ComPtr<IDBQuery> query = newQuery(db.get());
    ComPtr<IDBCommand> command = newCommand(db.get());
    ComPtr<INsrItems> payees = gzxj::RegisterPayees();
    for (int p = 0; p < passed->GetCount(); ++p) {
        ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> policy;
        passed->GetItem(p, policy);
        if (!policy) continue;
        using I = IQWT_YKYJ_ZBXSYJKBXItem;
        std::string nsrid = text(policy.get(), &I::GetNsrID);
        // A policy downloaded before its payee was registered carries no id yet: the register's.
        if (nsrid.empty()) {
            if (ComPtr<INsrItem> payee = ZbxPayeeByDocument(payees.get(), text(policy.get(), &I::GetZZLX),
                                                            text(policy.get(), &I::GetZZHM)))
                payee->GetNSRID(nsrid);
        }
        const std::string sysbm = text(policy.get(), &I::GetSYSBM);
        std::string reason;
        bool ok = OpenQuery(query.get(), kZbxScheduleFind, {agent, nsrid, sdyf, sysbm}, reason);
        if (ok) {
            const bool exists = !query->Eof();
            // Closed as soon as the answer is known: the same query object is opened again for the
            // next policy, and the write below should not run beside an open result.
            query->Close();
            // These thirteen values fit both statements. The covered period is the whole
            // declaration month, from its first to its last day, and the amounts are rounded to
            // two decimals on the way in.
            BoundValues values = {agent,
                                  sysbm,
                                  sdyf,
                                  nsrid,
                                  first,
                                  last,
                                  std::string(),
                                  money(policy->GetNDBF()),
                                  money(policy->GetYDBF()),
                                  money(policy->GetBQKCJE()),
                                  dateText(text(policy.get(), &I::GetBDSXRQ)),
                                  std::int64_t{0},
                                  text(policy.get(), &I::GetPushtotaxID)};
            // The update has four more placeholders in its WHERE part, so it takes seventeen
            // values where the insert takes thirteen.
            if (exists) values.insert(values.end(), {agent, nsrid, sdyf, sysbm});
            ok = ExecCommand(command.get(), exists ? kZbxScheduleUpdate : kZbxScheduleInsert, values, reason);
        }
        if (!ok) {
            error_->SetError(1000002, DbFailureMessage(kZbxDatabaseFailure, reason));
            SchedLogFailure(kZbxHealthTag, "ImportToSYJKMXB", "SQL ERROR:", reason);
            return -1;
        }
    }
    return 0;
}

// Runs the whole automatic deduction for one income item: fill in payee ids, load the income
// records, check the policies, then write records and schedule in one transaction. On success
// error_ holds the summary of the check, so a return of 0 can still come with rejected policies
// described there.
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::ImportToDOZA(IQWT_YKYJ_ZBXSYJKBXItems* items, const std::string& sdxm,
                                                     IProgressView* progress) {
    TraceScope trace(healthTag("ImportToDOZA"));
    if (!items) return -1;
    ComPtr<IProgressView> view = ViewOr(progress);
    ProgressRun run(view.get());
    try {
        error_->Reset();
        view->Prepare();
        run.start("正在进行自动抵扣，请稍等", 100, "进度");
        view->SetMax(100);
        // Called for its side effect alone: the next line works on the policy table by name, so
        // the table has to exist by then.
        healthDatabase();
        if (!ZbxSyncPayeeIds(kZbxSyjkbxTable, error_.get())) return -1;
        std::string params;
        // Passes the income item to each policy's check as a named parameter. Without the base
        // functions the parameter text stays empty.
        if (ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs()) funcs->SetParamByKey(params, "SDXM", sdxm);
        ComPtr<IQWT_YKYJ_TaxItems> taxItems;
        std::string duplicates;
        int dropped = 0;
        // Limits the income records to payees who appear in the chosen policies, so other payees'
        // records are neither checked nor changed.
        auto chosen = [&items](const std::string& zzlx, const std::string& zzhm) {
            return items->IndexOfZZLXZZHM(zzlx, zzhm) >= 0;
        };
        if (!ZbxLoadTaxItems(sdxm, chosen, taxItems, duplicates, dropped, error_.get())) return -1;
        if (dropped > 0) ZbxShowDuplicates(duplicates);
        ComPtr<IQWT_YKYJ_ZBXSYJKBXItems> passed;
        if (VerifyObjects(items, taxItems.get(), passed, params) != 0) return -1;
        // The summary is taken out here and set again after the commit, because the saving steps
        // below report through the same error object.
        std::string result;
        error_->GetErrorMsg(result);

        ComPtr<IDBMechanism> db = SyjkbxDatabase();
        // The income records and the schedule rows change together or not at all.
        TransactionGuard tx(db.get());
        // Both steps return before the commit when they fail. If the schedule write fails, the
        // income records saved just before it are undone as well.
        if (ImportToSDXMMX(taxItems.get(), passed.get(), sdxm) != 0) return -1;
        if (ImportToSYJKMXB(passed.get()) != 0) return -1;
        tx.commit();
        error_->SetErrorMsg(result);
        return 0;
    } catch (const std::exception& e) {
        return caught("ImportToDOZA", e.what());
    }
}

// ---- export and printing ------------------------------------------------------------------------------

std::vector<TQWT_YKYJ_ZBXSYJKBXManager::PrintRow> TQWT_YKYJ_ZBXSYJKBXManager::PrintRows(
    IQWT_YKYJ_ZBXSYJKBXItems* items) {
    // Turns the items into plain rows with readable texts, shared by export and printing so that
    // both show the same names. A null list gives no rows, and null entries are skipped.
    std::vector<PrintRow> rows;
    for (int i = 0; items && i < items->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> item;
        items->GetItem(i, item);
        if (!item) continue;
        using I = IQWT_YKYJ_ZBXSYJKBXItem;
        PrintRow row;
        row.gh = text(item.get(), &I::GetGH);
        row.xm = text(item.get(), &I::GetXM);
        // Country and document type are stored as codes and turned into names only here, so the
        // items themselves keep the codes.
        row.gj = ZbxCountryShortName(text(item.get(), &I::GetGJ));
        row.zzlx = ZbxDocumentTypeName(text(item.get(), &I::GetZZLX));
        row.zzhm = text(item.get(), &I::GetZZHM);
        row.sysbm = text(item.get(), &I::GetSYSBM);
        row.ndbf = item->GetNDBF().toDouble();
        row.ndkdkbf = item->GetNDKDKBF().toDouble();
        row.ydbf = item->GetYDBF().toDouble();
        row.ydkdkbf = item->GetYDKDKBF().toDouble();
        row.bdsxrq = text(item.get(), &I::GetBDSXRQ);
        row.dkzt = text(item.get(), &I::GetDKZTCaption);
        row.sjxgsj = text(item.get(), &I::GetSJXGSJ);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Fills the workbook template with one line per policy and saves it under the given name. An empty
// list still produces a file, containing just the template.
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::ExportObjects(IQWT_YKYJ_ZBXSYJKBXItems* items, const std::string& fileName,
                                                      IProgressView* progress) {
    TraceScope trace(healthTag("ExportObjects"));
    (void)progress;
    try {
        error_->Reset();
        SchedWorkbookExport book(error_.get());
        if (!book.openTemplate(kZbxSyjkbxTemplateName)) return -1;
        IExcelCells* cells = book.cells();
        const std::vector<PrintRow> rows = PrintRows(items);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const PrintRow& r = rows[k];
            // Row 0 of the template is left as it is: the first policy goes to row 1, the second
            // to row 2.
            const int row = static_cast<int>(k) + 1;
            ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> item;
            items->GetItem(static_cast<int>(k), item);
            // The position in this array is the column number, from 0 for GH to 12 for SJXGSJ, so
            // the order has to follow the template. Amounts are taken from the item again, since
            // its Currency prints with two fixed decimals while the print row holds a double.
            const std::string texts[] = {r.gh,
                                         r.xm,
                                         r.gj,
                                         r.zzlx,
                                         r.zzhm,
                                         r.sysbm,
                                         item->GetNDBF().toString(2),
                                         item->GetNDKDKBF().toString(2),
                                         item->GetYDBF().toString(2),
                                         item->GetYDKDKBF().toString(2),
                                         r.bdsxrq,
                                         r.dkzt,
                                         r.sjxgsj};
            for (int col = 0; col < static_cast<int>(std::size(texts)); ++col) cells->SetText(col, row, texts[col]);
        }
        if (!book.save(fileName)) return -1;
        return 0;
    } catch (const std::exception& e) {
        return caught("ExportObjects", e.what());
    }
}

// Builds the in-memory table handed to the report. Any failure is recorded in error_ and answered
// with an empty pointer, which PrintObjects turns into -1. A null list gives an open data set
// without rows.
ComPtr<IMemDataSet> TQWT_YKYJ_ZBXSYJKBXManager::DoCreatePrintDataSet(IQWT_YKYJ_ZBXSYJKBXItems* items) {
    TraceScope trace(healthTag("DoCreatePrintDataSet"));
    try {
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        ComPtr<IMemDataSet> data;
        if (funcs) funcs->NewMemDataSet(data);
        if (!data) throw ServiceError("创建打印数据集失败！");
        // The texts and numbers below are set by these names, so a field renamed here must be
        // renamed there too. The four amounts are numeric and carry size 0, while the text fields
        // state their length.
        const struct {
            const char* name;
            int type, size;
        } fields[] = {{"GH", IMemDataSet::kText, 80},      {"XM", IMemDataSet::kText, 100},
                      {"GJ", IMemDataSet::kText, 100},     {"ZZLX", IMemDataSet::kText, 100},
                      {"ZZHM", IMemDataSet::kText, 100},   {"SYSBM", IMemDataSet::kText, 140},
                      {"NDBF", IMemDataSet::kFloat, 0},    {"NDKDKBF", IMemDataSet::kFloat, 0},
                      {"YDBF", IMemDataSet::kFloat, 0},    {"YDKDKBF", IMemDataSet::kFloat, 0},
                      {"BDSXRQ", IMemDataSet::kText, 140}, {"DKZT", IMemDataSet::kText, 140},
                      {"SJXGSJ", IMemDataSet::kText, 140}};
        // The fields have to be defined before the data set is opened, and one refused field ends
        // the whole build instead of printing with a column missing.
        for (const auto& f : fields)
            if (!data->AddField(f.name, f.type, f.size)) throw ServiceError(std::string("定义打印字段失败：") + f.name);
        if (!data->Open()) throw ServiceError("打开打印数据集失败！");
        // The returned vector is a temporary, but the range loop keeps it alive until it ends. The
        // string pointers collected below point into the current row and are used within the same
        // pass.
        for (const PrintRow& r : PrintRows(items)) {
            data->Append();
            const std::pair<const char*, const std::string*> texts[] = {
                {"GH", &r.gh},       {"XM", &r.xm},         {"GJ", &r.gj},         {"ZZLX", &r.zzlx},
                {"ZZHM", &r.zzhm},   {"SYSBM", &r.sysbm},   {"BDSXRQ", &r.bdsxrq}, {"DKZT", &r.dkzt},
                {"SJXGSJ", &r.sjxgsj}};
            for (const auto& [name, value] : texts) data->SetFieldText(name, *value);
            data->SetFieldNumber("NDBF", r.ndbf);
            data->SetFieldNumber("NDKDKBF", r.ndkdkbf);
            data->SetFieldNumber("YDBF", r.ydbf);
            data->SetFieldNumber("YDKDKBF", r.ydkdkbf);
        }
        return data;
    } catch (const std::exception& e) {
        caught("DoCreatePrintDataSet", e.what());
        return {};
    }
}

// Prints the given list through the platform's report service. Problems are stored in error_ and,
// where a user interface is available, also shown to the user.
std::int32_t TQWT_YKYJ_ZBXSYJKBXManager::PrintObjects(IQWT_YKYJ_ZBXSYJKBXItems* items) {
    TraceScope trace(healthTag("PrintObjects"));
    try {
        error_->Reset();
        std::string reports;
        if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetReportsPath(reports);
        const std::string config = reports + kZbxSyjkbxPrintConfig;
        ComPtr<IUIService> ui;
        // The user interface is optional here. If it cannot be obtained the fact is logged and
        // printing goes on, with messages then kept in error_ alone, which is why each later use
        // tests ui first.
        try {
            ui = GetUIService();
        } catch (const std::exception& e) {
            LogError("[" + healthTag("PrintObjects") + "]" + e.what());
        }
        // Checked before the data set is built, so a missing configuration ends with a message
        // naming the file and without needless work.
        if (!SchedFileExists(config)) {
            const std::string message = Format("没有找到相应的配置文件[%s]！", kZbxSyjkbxPrintConfig);
            error_->SetError(1, message);
            if (ui) ui->ShowInfo(message, 0);
            return -1;
        }
        ComPtr<IMemDataSet> data = DoCreatePrintDataSet(items);
        // The reason is already in error_, set by DoCreatePrintDataSet, so it is not overwritten
        // here.
        if (!data) return -1;
        ComPtr<IPlatformManager> platform = GetGlobalPlatformManager();
        if (!platform) throw ServiceError("创建平台管理接口失败！");
        ComPtr<IStringList> in, out;
        GetListFactory()->NewStringList(in);
        GetListFactory()->NewStringList(out);
        std::string failure;
        if (!platform->PrintReport(reports + "nsrjcxxNJXX.rav", config, reports + "PrinterSet.xml", 1, 0, 0, data.get(),
                                   in.get(), failure, out.get())) {
            error_->SetError(1, failure);
            if (ui) ui->ShowInfo(failure, 0);
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("PrintObjects", e.what());
    }
}

}  // namespace qwt::wagetax
