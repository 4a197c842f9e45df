/*
 * Loads, reconciles, saves and exports the equity-transfer schedule of one agent and month. Init
 * first fills source_ with the ids of the family's source table whose payee is registered with
 * GetNSRZT 0; LoadExistData then sorts the stored schedule rows against it: known ids go to
 * items_, the rest to lost_, and ids without a row get a fresh record. Saving runs record by
 * record through SaveInTransaction and DoSave, so a record's row and its detail lines change
 * together. Export writes a workbook for each record of items_ with a registered payee. Loading,
 * saving and export turn exceptions into return values and keep the message in error_.
 */
#include "kernel/bo/equity/gqzr_manager.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/info/excelsession.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr const char* kDbFailed = "执行数据库操作失败，请联系主管税务机关。";
constexpr const char* kNothingToSave = "待保存数据不能为空。";

// The order is a contract with DoSave: its 17 bound values follow these 17 names one by one. A
// column added here needs a value at the same place there, a higher placeholder count, and an
// entry in the table's DDL and in the SELECT of LoadExistData, which spells out its own list.
constexpr const char* kScheduleColumns =
    "KJYWRID, SDYF, NSRID, GQZRWYID, BTZQYKJYWRBM, BTZQYMC, BTZQYDJXH, BTZQYZCZB, GQZRSJ, ZRSQYZMJZCJE, SSZB, "
    "ZBGJ, YYGJ, WFPLR, QTZCJE, YYGDZCDQYZRSJZCGYJZ, GQZRGRSDSSBLX";
// Used both to read and to insert the detail lines. DoSave binds 19 values in exactly this order;
// loading matches by column name, so there the order does not matter.
constexpr const char* kDetailColumns =
    "KJYWRID, SDYF, NSRID, GQZRWYID, CRF_ZRHTBH, CRF_GQZRFE, CRF_ZRGQZQYZGFBZ, CRF_GQZRHTXYJG, CRF_GQYZ, "
    "CRF_XGHLSF, CRF_SFFQDYNS, CRF_BABH, CRF_BZ, SRF_SRFLX, SRF_SZSF, SRF_KJYWRBM, SRF_KJYWRMC, SRF_YGQCRFGX, SRF_BZ";

// The first marker goes in bare and each later one brings its own comma, so 3 gives "?, ?, ?" and
// 0 gives an empty string.
std::string placeholders(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += i ? ", ?" : "?";
    return out;
}

// Turns a getter with an out parameter into an expression, so that text properties can stand
// directly in the lists of bound values. The getter is passed as a member pointer and called on
// the item, which must not be null.
std::string text(IGQZR_Item* item, void (IGQZR_Item::*getter)(std::string&)) {
    std::string out;
    (item->*getter)(out);
    return out;
}

std::string text(IGQZR_MXItem* line, void (IGQZR_MXItem::*getter)(std::string&)) {
    std::string out;
    (line->*getter)(out);
    return out;
}

BoundValue money(Currency value) { return StoredMoney(value); }

// The payee of a record as the staff register's loaded list has it; none when it lacks the id.
ComPtr<INsrItem> registeredPayee(INsrItems* payees, const std::string& nsrid) {
    ComPtr<INsrItem> payee;
    // An empty id never reaches the lookup, so a row without a payee id counts as unregistered;
    // callers must expect a null result.
    if (!payees || nsrid.empty()) return payee;
    const int at = payees->IndexOfNSRID(nsrid);
    if (at >= 0) payees->GetItem(at, payee);
    return payee;
}

// The staff manager has to be initialised before this schedule is loaded or exported. Without its
// list this raises rather than returning an empty one, because an empty register would make every
// source row look unregistered and drop out silently.
ComPtr<INsrItems> loadedPayees() {
    ComPtr<ITaxNsrManager> staff = GetTaxNsrManager();
    ComPtr<INsrItems> payees;
    if (staff) staff->GetNsrItems(payees);
    if (!payees) throw std::runtime_error("请先调用TTaxNsrManager.Init函数");
    return payees;
}

// Ticks one of three boxes in the workbook's declarer cell: 0 ticks the second, 1 the third, and
// any other value leaves all three open. The first box is never ticked here.
const char* declarerBoxes(std::int32_t kind) {
    switch (kind) {
        case 0: return "□纳税人申报 ■扣缴义务人申报 □被投资企业申报";
        case 1: return "□纳税人申报 □扣缴义务人申报 ■被投资企业申报";
        default: return "□纳税人申报 □扣缴义务人申报 □被投资企业申报";
    }
}

}  // namespace

// The statements can be run again on an existing database, and the index comes after the table it
// needs. The UNIQUE key of the schedule is what lets DoSave's INSERT OR REPLACE overwrite a stored
// record instead of adding a second one. The details carry only a plain index over the same three
// columns, since one record may own several lines.
std::vector<std::string> GQZRTableDdl(const GQZRTables& tables) {
    return {
        "CREATE TABLE IF NOT EXISTS " + tables.schedule +
            " (KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL, NSRID TEXT, GQZRWYID TEXT NOT NULL, BTZQYKJYWRBM TEXT, "
            "BTZQYMC TEXT, BTZQYDJXH TEXT, BTZQYZCZB NUMERIC DEFAULT 0, GQZRSJ TEXT, ZRSQYZMJZCJE NUMERIC DEFAULT 0, "
            "SSZB NUMERIC DEFAULT 0, ZBGJ NUMERIC DEFAULT 0, YYGJ NUMERIC DEFAULT 0, WFPLR NUMERIC DEFAULT 0, "
            "QTZCJE NUMERIC DEFAULT 0, YYGDZCDQYZRSJZCGYJZ NUMERIC DEFAULT 0, GQZRGRSDSSBLX INTEGER DEFAULT 0, "
            "UNIQUE (KJYWRID, SDYF, GQZRWYID))",
        "CREATE TABLE IF NOT EXISTS " + tables.details +
            " (KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL, NSRID TEXT, GQZRWYID TEXT NOT NULL, CRF_ZRHTBH TEXT, "
            "CRF_GQZRFE NUMERIC DEFAULT 0, CRF_ZRGQZQYZGFBZ NUMERIC DEFAULT 0, CRF_GQZRHTXYJG NUMERIC DEFAULT 0, "
            "CRF_GQYZ NUMERIC DEFAULT 0, CRF_XGHLSF NUMERIC DEFAULT 0, CRF_SFFQDYNS INTEGER DEFAULT 0, CRF_BABH TEXT, "
            "CRF_BZ TEXT, SRF_SRFLX INTEGER DEFAULT 2, SRF_SZSF TEXT, SRF_KJYWRBM TEXT, SRF_KJYWRMC TEXT, "
            "SRF_YGQCRFGX INTEGER DEFAULT 1, SRF_BZ TEXT)",
        "CREATE INDEX IF NOT EXISTS IX_" + tables.details + "_KEY ON " + tables.details + " (KJYWRID, SDYF, GQZRWYID)",
    };
}

// error_ exists from construction on, so the failure paths can write to it without a null check.
TGQZRFB_ManagerBase::TGQZRFB_ManagerBase() : error_(CreateErrorInfo()) {}

TGQZRFB_ManagerBase::~TGQZRFB_ManagerBase() = default;

std::string TGQZRFB_ManagerBase::Tag(const char* operation) const {
    return std::string(ManagerClass()) + "." + operation;
}

// Logs the exception text and stores it under the name of the concrete manager, in the form
// "[Class.Operation]text". The result is always false, so that bool methods can return the call
// itself; methods with a numeric result call it and then return their own failure code.
bool TGQZRFB_ManagerBase::Caught(const char* operation, const std::string& what) {
    const std::string message = "[" + Tag(operation) + "]" + what;
    LogError(message);
    error_->SetError(kItemMgrCaught, message);
    return false;
}

// Splits the report in two: the caller gets the general message in error_, while the statement and
// the database's reason go to the log alone.
void TGQZRFB_ManagerBase::DbFailure(const char* operation, const std::string& sql, const std::string& reason) {
    error_->SetError(1, kDbFailed);
    // The statement only, never its values: they hold names and document numbers.
    LogError(Format("%s 执行SQL【%s】异常，原因：%s。", Tag(operation), sql, reason));
}

// The loading and saving methods here take their connection from this method, so the tables are
// ensured before their first statement. It raises when there is no database; the callers catch
// that and report it through Caught.
ComPtr<IDBMechanism> TGQZRFB_ManagerBase::Database() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureTables(db.get());
    return db;
}

// Hands out the manager's own list, not a copy. Init and Clear empty this same object instead of
// replacing it, so a holder sees the list change under it when the schedule is loaded again.
void TGQZRFB_ManagerBase::GetItems(ComPtr<IGQZR_Items>& out) {
    if (!items_) items_ = MakeItems();
    out = items_;
}

void TGQZRFB_ManagerBase::GetLostItems(ComPtr<IGQZR_Items>& out) {
    if (!lost_) lost_ = MakeItems();
    out = lost_;
}

void TGQZRFB_ManagerBase::NewItem(ComPtr<IGQZR_Item>& out) {
    out = MakeItem();
    // A new record belongs to the current agent.
    if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) out->SetKJYWRID(agent->GetKJYWRID());
}
void TGQZRFB_ManagerBase::NewItems(ComPtr<IGQZR_Items>& out) { out = MakeItems(); }
void TGQZRFB_ManagerBase::NewTransferorItem(ComPtr<IGQZR_TransferorItem>& out) { out = MakeTransferor(); }
void TGQZRFB_ManagerBase::NewTransfereeItem(ComPtr<IGQZR_TransfereeItem>& out) { out = MakeTransferee(); }
void TGQZRFB_ManagerBase::NewMXItem(ComPtr<IGQZR_MXItem>& out) { out = MakeMXItem(); }

// The error object and both lists are kept and only emptied. An empty items_ also means "not
// loaded" to GetCanDeclare and DoExportObjects, which will run Init again at their next call.
void TGQZRFB_ManagerBase::Clear() {
    if (items_) items_->Clear();
    if (lost_) lost_->Clear();
    source_.clear();
    error_->Reset();
}

// ---- loading --------------------------------------------------------------------------------------

bool TGQZRFB_ManagerBase::Init(std::int32_t, IProgressView* progress) {
    TraceScope trace(Tag("Init"));
    try {
        // The view is optional; callers within the class pass null and get the default one.
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        if (!items_) items_ = MakeItems();
        if (!lost_) lost_ = MakeItems();
        // Both lists must be emptied before the load: LoadExistData clears items_ itself but only
        // appends to lost_, so lost records of an earlier load would otherwise stay and appear
        // twice.
        items_->Clear();
        lost_->Clear();
        error_->Reset();
        ProgressRun run(view.get());
        run.start("正在初始化，请稍候...", 100, "进度");
        view->SetPosition(30);
        // The source ids must be complete before the stored rows are read, because LoadExistData
        // judges each row by them. Going on after a failed source load would put good records into
        // lost_, so the load stops here.
        if (!LoadSourceData(view.get())) return false;
        view->EndPhase();
        view->SetPosition(100);
        return LoadExistData();
    } catch (const std::exception& e) {
        return Caught("Init", e.what());
    }
}

// Rebuilds source_ as pairs of record id and payee id, in the order the query delivers them. That
// order matters later: a loaded record's tag is its position in this list.
bool TGQZRFB_ManagerBase::LoadSourceData(IProgressView* progress) {
    try {
        source_.clear();
        ComPtr<IDBMechanism> db = Database();
        std::string code;
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->Get0905DM(code);
        const std::string sql =
            "SELECT WYID, NSRID FROM " + SourceTable() + " WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ?";
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, ScheduleMonth(), code}, reason)) {
            DbFailure("LoadSourceData", sql, reason);
            return false;
        }
        ComPtr<INsrItems> payees = loadedPayees();
        int position = progress->GetPosition();
        for (; !query->Eof(); query->Next()) {
            ComPtr<IDBRecord> row;
            query->GetRecord(row);
            ComPtr<IDBValue> wyid, nsrid;
            row->GetValueByName("WYID", wyid);
            row->GetValueByName("NSRID", nsrid);
            ComPtr<INsrItem> payee = registeredPayee(payees.get(), StoredText(nsrid.get()));
            // Rows of unregistered payees, or of payees whose GetNSRZT is not 0, are left out. A
            // stored record for such a row then finds no source entry and ends up in lost_.
            if (payee && payee->GetNSRZT() == 0) source_.emplace_back(StoredText(wyid.get()), StoredText(nsrid.get()));
            progress->SetPosition(++position);
        }
        query->Close();
        return true;
    } catch (const std::exception& e) {
        return Caught("LoadSourceData", e.what());
    }
}

// Builds items_ and lost_ from the stored rows and source_. Example: with source ids A, B and
// stored rows B, C, record B goes to items_ with tag 1, C goes to lost_ with tag -1, and a fresh
// record for A is appended, so items_ holds B, A.
bool TGQZRFB_ManagerBase::LoadExistData() {
    try {
        ComPtr<IDBMechanism> db = Database();
        const GQZRTables tables = Tables();
        const std::int64_t agent = RequiredAgentId();
        const std::string month = ScheduleMonth();
        // Fills a record from its row: every column that names one of its properties.
        auto fill = [](IDBRecord* row, IBusinessObject* target) {
            for (int i = 0; i < row->GetFieldCount(); ++i) {
                std::string field;
                row->GetFieldName(i, field);
                // Columns without a matching property are skipped, so one lambda serves both the
                // schedule records and the detail lines.
                if (!target->HasProperty(field)) continue;
                ComPtr<IDBValue> value;
                row->GetValueByIndex(i, value);
                const std::string stored = StoredText(value.get());
                // NULL and empty text leave the property as the record was made with it. This is
                // also how a date that DoSave stored as empty text comes back unset.
                if (!stored.empty()) target->SetPropValueByName(field, stored);
            }
        };

        const std::string lineSql =
            std::string("SELECT ") + kDetailColumns + " FROM " + tables.details + " WHERE KJYWRID = ? AND SDYF = ? ";
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), lineSql, {agent, month}, reason)) {
            DbFailure("LoadExistData", lineSql, reason);
            return false;
        }
        // All lines of the month are read once and later dealt out to the records by id, which
        // saves a query for every record.
        ComPtr<IGQZR_MXItems> lines = MakeMXItems();
        for (; !query->Eof(); query->Next()) {
            ComPtr<IDBRecord> row;
            query->GetRecord(row);
            ComPtr<IGQZR_MXItem> line = MakeMXItem();
            fill(row.get(), line.get());
            lines->Add(line.get());
        }
        query->Close();

        const std::string recordSql = std::string("SELECT KJYWRID, SDYF, NSRID, GQZRWYID, GQZRGRSDSSBLX, BTZQYKJYWRBM, "
                                                  "BTZQYMC, BTZQYDJXH, BTZQYZCZB, GQZRSJ, ZRSQYZMJZCJE, SSZB, ZBGJ, YYGJ, "
                                                  "WFPLR, QTZCJE, YYGDZCDQYZRSJZCGYJZ FROM ") +
                                      tables.schedule + " WHERE KJYWRID = ? AND SDYF = ?";
        if (!OpenQuery(query.get(), recordSql, {agent, month}, reason)) {
            DbFailure("LoadExistData", recordSql, reason);
            return false;
        }
        if (!items_) items_ = MakeItems();
        if (!lost_) lost_ = MakeItems();
        items_->Clear();
        for (; !query->Eof(); query->Next()) {
            ComPtr<IDBRecord> row;
            query->GetRecord(row);
            ComPtr<IGQZR_Item> record = MakeItem();
            fill(row.get(), record.get());
            const std::string wyid = text(record.get(), &IGQZR_Item::GetGQZRWYID);
            int at = -1;
            // Takes the first match, so an id that occurs twice in source_ gives the lower index;
            // at stays -1 when nothing matches.
            for (std::size_t i = 0; i < source_.size() && at < 0; ++i)
                if (source_[i].first == wyid) at = static_cast<int>(i);
            record->SetTag(at);
            if (at < 0) {
                // A record without a source entry is kept apart instead of being dropped, so the
                // caller can still show or delete it. It gets no detail lines here.
                lost_->Add(record.get());
                continue;
            }
            ComPtr<IGQZR_MXItems> own;
            lines->SelectByWYID(wyid, own);
            record->SetMXItems(own.get());
            items_->Add(record.get());
        }
        query->Close();

        // Every source id still missing from items_ gets a record with just its keys and payee;
        // nothing is written to the database until it is saved. The lookup also keeps a repeated
        // source id from adding a second record.
        for (const auto& [wyid, nsrid] : source_) {
            if (items_->IndexOfWYID(wyid) >= 0) continue;
            ComPtr<IGQZR_Item> record = MakeItem();
            record->SetKJYWRID(static_cast<std::int32_t>(agent));
            record->SetSDYF(month);
            record->SetGQZRWYID(wyid);
            record->SetNSRID(nsrid);
            items_->Add(record.get());
        }
        return true;
    } catch (const std::exception& e) {
        return Caught("LoadExistData", e.what());
    }
}

std::int32_t TGQZRFB_ManagerBase::GetCanDeclare() {
    try {
        // Loads on first need. The result of Init is not examined: a failed load leaves its
        // message in error_, and the answer remains 1.
        if (!items_ || items_->GetCount() == 0) Init(0, nullptr);
        // The schedule's completeness does not block a declaration; the views show its state.
        return 1;
    } catch (const std::exception& e) {
        Caught("GetCanDeclare", e.what());
        return 0;
    }
}

// ---- saving ---------------------------------------------------------------------------------------

bool TGQZRFB_ManagerBase::DoSave(IDBMechanism* db, IGQZR_Item* item, bool remove) {
    const GQZRTables tables = Tables();
    // The key comes from the item, not from the manager's current agent and month, so a record is
    // saved under the keys it carries.
    const std::int64_t agent = item->GetKJYWRID();
    const std::string month = text(item, &IGQZR_Item::GetSDYF);
    const std::string wyid = text(item, &IGQZR_Item::GetGQZRWYID);
    const std::string nsrid = text(item, &IGQZR_Item::GetNSRID);
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    auto run = [&](const std::string& sql, const BoundValues& values) {
        if (ExecCommand(command.get(), sql, values, reason)) return true;
        DbFailure("DoSave", sql, reason);
        return false;
    };
    if (remove) {
        if (!run("DELETE FROM " + tables.schedule + " WHERE KJYWRID = ? AND SDYF = ? AND GQZRWYID = ?",
                 {agent, month, wyid}))
            return false;
    } else {
        const TDateTime when = item->GetGQZRSJ();
        // A date is unset when it is 0 or MinDateTime; both are stored as empty text rather than
        // as a real-looking early date.
        const BoundValue date = (when.value == 0.0 || when == MinDateTime) ? BoundValue(std::string())
                                                                          : BoundValue(dateToStr(when));
        // REPLACE removes the old row as a whole before inserting, so every column has to be
        // supplied; one left out would fall back to its default instead of keeping its stored
        // value.
        if (!run(std::string("INSERT OR REPLACE INTO ") + tables.schedule + "(" + kScheduleColumns + ") VALUES(" +
                     placeholders(17) + ")",
                 {agent, month, nsrid, wyid, text(item, &IGQZR_Item::GetBTZQYKJYWRBM),
                  text(item, &IGQZR_Item::GetBTZQYMC), text(item, &IGQZR_Item::GetBTZQYDJXH),
                  money(item->GetBTZQYZCZB()), date, money(item->GetZRSQYZMJZCJE()), money(item->GetSSZB()),
                  money(item->GetZBGJ()), money(item->GetYYGJ()), money(item->GetWFPLR()), money(item->GetQTZCJE()),
                  money(item->GetYYGDZCDQYZRSJZCGYJZ()), std::int64_t{item->GetGQZRGRSDSSBLX()}}))
            return false;
    }
    // Runs for deletion and for saving. The details have no unique key, so without this step a
    // second save would add the lines again, and lines the user removed would survive.
    if (!run("DELETE FROM " + tables.details + " WHERE KJYWRID = ? AND SDYF = ? AND GQZRWYID = ?",
             {agent, month, wyid}))
        return false;
    if (remove) return true;
    ComPtr<IGQZR_MXItems> lines;
    item->GetMXItems(lines);
    const std::string insert = std::string("INSERT INTO ") + tables.details + "(" + kDetailColumns + ") VALUES (" +
                               placeholders(19) + ")";
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<IGQZR_MXItem> line;
        lines->GetItem(i, line);
        if (!line) continue;
        // The parent's keys are stamped on the line object itself, so lines made or copied
        // elsewhere match their record in memory as well as in the table. These changes stay on
        // the objects even if the transaction is rolled back.
        line->SetKJYWRID(static_cast<std::int32_t>(agent));
        line->SetSDYF(month);
        line->SetNSRID(nsrid);
        line->SetGQZRWYID(wyid);
        if (!run(insert,
                 {agent, month, nsrid, wyid, text(line.get(), &IGQZR_MXItem::GetCRF_ZRHTBH),
                  money(line->GetCRF_GQZRFE()),
                  line->GetCRF_ZRGQZQYZGFBZ().round(4, RoundMode::HalfUp).toDouble(),
                  money(line->GetCRF_GQZRHTXYJG()), money(line->GetCRF_GQYZ()), money(line->GetCRF_XGHLSF()),
                  std::int64_t{line->GetCRF_SFFQDYNS() ? 1 : 0}, text(line.get(), &IGQZR_MXItem::GetCRF_BABH),
                  text(line.get(), &IGQZR_MXItem::GetCRF_BZ), std::int64_t{line->GetSRF_SRFLX()},
                  text(line.get(), &IGQZR_MXItem::GetSRF_SZSF), text(line.get(), &IGQZR_MXItem::GetSRF_KJYWRBM),
                  text(line.get(), &IGQZR_MXItem::GetSRF_KJYWRMC), std::int64_t{line->GetSRF_YGQCRFGX()},
                  text(line.get(), &IGQZR_MXItem::GetSRF_BZ)}))
            return false;
    }
    return true;
}

// Saves one record as a unit. Exceptions are caught here, not passed on, so that the loop in
// SaveObjects can continue with the next record. On every failure path error_ has been set by this
// method, DbFailure or Caught.
bool TGQZRFB_ManagerBase::SaveInTransaction(IDBMechanism* db, IGQZR_Item* item, bool remove) {
    TransactionGuard transaction(db, false);
    if (!transaction.opened()) {
        error_->SetError(1, transaction.failureMessage(kDbFailed));
        return false;
    }
    try {
        if (!DoSave(db, item, remove)) return false;  // the guard rolls the record back
    } catch (const std::exception& e) {
        return Caught("DoSave", e.what());
    }
    if (transaction.commit()) return true;
    error_->SetError(1, transaction.failureMessage(kDbFailed));
    return false;
}

std::int32_t TGQZRFB_ManagerBase::SaveObject(IGQZR_Item* item, bool remove) {
    TraceScope trace(Tag("SaveObject"));
    try {
        error_->Reset();
        if (!item) {
            error_->SetError(1, kNothingToSave);
            return -1;
        }
        ComPtr<IDBMechanism> db = Database();
        return SaveInTransaction(db.get(), item, remove) ? 0 : -1;
    } catch (const std::exception& e) {
        Caught("SaveObject", e.what());
        return -1;
    }
}

// Returns 0 when all records were saved, 1 when some were and -1 when none was or the call itself
// failed. A null entry in the list counts as a failure.
std::int32_t TGQZRFB_ManagerBase::SaveObjects(IGQZR_Items* items, bool remove, IProgressView* progress) {
    TraceScope trace(Tag("SaveObjects"));
    try {
        error_->Reset();
        if (!items || items->GetCount() == 0) {
            error_->SetError(1, kNothingToSave);
            return -1;
        }
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        ComPtr<IDBMechanism> db = Database();
        ProgressRun run(view.get());
        run.start("正在保存数据，请稍候...", 100, "进度");
        const int count = items->GetCount();
        int failures = 0;
        ComPtr<IErrorInfo> last;
        for (int n = 1; n <= count; ++n) {
            view->SetPosition(n);
            ComPtr<IGQZR_Item> item;
            items->GetItem(n - 1, item);
            // Each record in a transaction of its own: a failed one keeps nothing of itself and
            // leaves the others saved.
            if (!item || !SaveInTransaction(db.get(), item.get(), remove)) ++failures;
        }
        if (failures == 0) return 0;
        if (failures < count) {
            // Replaces the message of the single failure with a summary: 5 records with 2 failures
            // report 5 processed and 3 successful. When all fail, the message of the last failed
            // save is left in place instead.
            error_->SetError(1, Format("共处理【%d】条数据，其中成功【%d】。", count, count - failures));
            return 1;
        }
        return -1;
    } catch (const std::exception& e) {
        Caught("DoSaveObjects", e.what());
        return -1;
    }
}

// ---- the information workbooks ----------------------------------------------------------------------

std::string TGQZRFB_ManagerBase::WorkbookName(const std::string& folder, const std::string& xm,
                                              const std::string& zzlxName, const std::string& zzhm,
                                              const std::string& sdyf, int sameBefore) {
    std::string name = Format("%s_%s_%s_%s_个人股东股权转让信息表", xm, zzlxName, zzhm, sdyf);
    // Two records of one payee and month would otherwise overwrite each other's workbook.
    if (sameBefore > 0) name += Format("_%d", sameBefore + 1);
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // Only the file name goes through SafePathComponent, since it contains a person's name and
    // document number as entered; the folder is used as given.
    return dir + SafePathComponent(name + ".xlsx", 240);
}

// Checks the target folder, creates it if needed and leaves the work to DoExportObjects. The
// records come from the manager's own items_, not from the list argument.
std::int32_t TGQZRFB_ManagerBase::ExportObjects(IGQZR_Items*, const std::string& folder, std::int32_t,
                                                IProgressView* progress) {
    TraceScope trace(Tag("ExportObjects"));
    try {
        error_->Reset();
        if (folder.empty()) {
            error_->SetError(1, "未指定保存的文件名。");
            LogError(Tag("ExportObjects") + " AFile为空。");
            return -1;
        }
        if (!MakePrivateFolder(folder)) throw std::runtime_error("无法创建文件夹：" + folder);
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return DoExportObjects(folder, view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        Caught("ExportObjects", e.what());
        return -1;
    }
}

bool TGQZRFB_ManagerBase::DoExportObjects(const std::string& folder, IProgressView* progress) {
    TraceScope trace(Tag("DoExportObjects"));
    try {
        if (!items_ || items_->GetCount() == 0) {
            progress->SetPosition(10);
            // Init resets error_ and leaves its own message there on failure, so no further error
            // is set when it returns false.
            const bool loaded = Init(0, nullptr);
            progress->EndPhase();
            if (!loaded) return false;
        }
        std::string templates;
        if (ComPtr<ISubAppInfo> app = GetGlobalSubAppInfo()) app->GetTemplatesPath(templates);
        if (!templates.empty() && templates.back() != '/') templates += '/';
        const std::string templatePath = templates + "非居民_个人股东股权转让信息表.xlsx";
        std::error_code ec;
        // Checked once before the Excel service is requested, so a missing template gives a clear
        // message and no workbook is begun.
        if (!std::filesystem::is_regular_file(std::filesystem::u8path(templatePath), ec)) {
            const std::string message = Format("模板文件【%s】不存在，请联系主管税务机关。", templatePath);
            error_->SetError(1, message);
            LogError(Tag("DoExportObjects") + " " + message);
            return false;
        }
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
        ComPtr<INsrItems> payees = loadedPayees();
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        progress->SetPosition(100);
        int written = 0;
        std::vector<std::string> names;  // the base names written so far, to keep every file
        for (int i = 0; i < items_->GetCount(); ++i) {
            ComPtr<IGQZR_Item> record;
            items_->GetItem(i, record);
            if (!record) continue;
            ComPtr<INsrItem> payee = registeredPayee(payees.get(), text(record.get(), &IGQZR_Item::GetNSRID));
            // Without a registered payee there is no name or document number for the file, so the
            // record is skipped and does not count as written.
            if (!payee) continue;
            std::string xm, zzlx, zzhm, typeName;
            payee->GetXM(xm);
            payee->GetZZLX(zzlx);
            payee->GetZZHM(zzhm);
            types->GetNameByCode(zzlx, typeName);
            const std::string month = text(record.get(), &IGQZR_Item::GetSDYF);
            const std::string base = WorkbookName(folder, xm, typeName, zzhm, month, 0);
            int sameBefore = 0;
            for (const auto& n : names) sameBefore += n == base ? 1 : 0;
            // The base name is stored, never the one with a suffix; the count for a third equal
            // record is then 2 and its file ends in "_3".
            names.push_back(base);
            WriteWorkbook(excel.get(), record.get(), payee.get(),
                          sameBefore ? WorkbookName(folder, xm, typeName, zzhm, month, sameBefore) : base);
            ++written;
            progress->SetPosition(progress->GetPosition() + 1);
            ComPtr<IGQZR_MXItems> lines;
            record->GetMXItems(lines);
            if (!lines || lines->GetCount() % 10 == 0) progress->ProcessMessages();
        }
        progress->EndPhase();
        // A schedule without records is a successful export of nothing. It is an error only when
        // records exist and all of them were skipped.
        if (written > 0 || items_->GetCount() == 0) return true;
        error_->SetError(1, "当前无有效的导出数据。");
        return false;
    } catch (const std::exception& e) {
        return Caught("DoExportObjects", e.what());
    }
}

// Fills a fresh copy of the template for one record and saves it under the given name. Cells are
// addressed column first, then row. A failure raises with the Excel service's own reason where it
// has one; DoExportObjects catches it, which ends the export but leaves the workbooks already
// saved.
void TGQZRFB_ManagerBase::WriteWorkbook(IExcelService* excel, IGQZR_Item* record, INsrItem* payee,
                                        const std::string& file) {
    std::string templates;
    if (ComPtr<ISubAppInfo> app = GetGlobalSubAppInfo()) app->GetTemplatesPath(templates);
    if (!templates.empty() && templates.back() != '/') templates += '/';
    OpenWorkbook workbook(excel);
    if (!excel->Open(templates + "非居民_个人股东股权转让信息表.xlsx")) {
        std::string reason;
        excel->GetLastError(reason);
        throw std::runtime_error(reason.empty() ? "打开模板文件失败。" : reason);
    }
    ComPtr<IExcelSheet> sheet = workbook.firstSheet();
    if (!sheet) throw std::runtime_error("模板文件没有工作表。");
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    auto number = [&](int col, int row, Currency value) { cells->SetNumber(col, row, value.toDouble()); };

    const std::string month = text(record, &IGQZR_Item::GetSDYF);
    TDateTime first, last;
    MonthPeriod(month, first, last);
    cells->SetText(0, 1, Format("所属期：%s至%s", formatDateTime("yyyy年mm月dd日", first),
                                formatDateTime("yyyy年mm月dd日", last)));
    cells->SetText(3, 2, declarerBoxes(record->GetGQZRGRSDSSBLX()));
    std::string agentCode, agentName;
    if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) {
        agent->GetKJYWRBM(agentCode);
        agent->GetKJYWRMC(agentName);
    }
    cells->SetText(3, 3, agentCode);
    cells->SetText(10, 3, agentName);
    cells->SetText(0, 7, text(record, &IGQZR_Item::GetBTZQYMC));
    cells->SetText(1, 7, text(record, &IGQZR_Item::GetBTZQYKJYWRBM));
    number(3, 7, record->GetBTZQYZCZB());
    const TDateTime when = record->GetGQZRSJ();
    // The same two unset values as in DoSave leave the date cell empty.
    cells->SetText(5, 7, (when.value == 0.0 || when == MinDateTime) ? std::string() : dateToStr(when));
    number(7, 7, record->GetZRSQYZMJZCJE());
    number(9, 7, record->GetSSZB());
    number(10, 7, record->GetZBGJ());
    number(11, 7, record->GetYYGJ());
    number(12, 7, record->GetWFPLR());
    number(13, 7, record->GetQTZCJE());
    number(14, 7, record->GetYYGDZCDQYZRSJZCGYJZ());

    std::string xm, nsrsbh;
    payee->GetXM(xm);
    payee->GetNSRSBH(nsrsbh);
    ComPtr<IGQZR_MXItems> lines;
    record->GetMXItems(lines);
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<IGQZR_MXItem> line;
        lines->GetItem(i, line);
        if (!line) continue;
        // Detail lines start at row 10, so rows 10 to 14 are the template's five. The sixth line
        // (i = 5) lands on row 15, where a row is inserted first so that whatever the template has
        // below moves down instead of being overwritten.
        const int row = 10 + i;
        // The template has room for five lines; each further one gets a row of its own.
        if (row >= 15) sheet->InsertRows(row, 1);
        cells->SetText(0, row, xm);
        cells->SetText(1, row, nsrsbh);
        cells->SetText(2, row, text(line.get(), &IGQZR_MXItem::GetCRF_ZRHTBH));
        number(3, row, line->GetCRF_GQZRFE());
        number(4, row, line->GetCRF_ZRGQZQYZGFBZ());
        number(5, row, line->GetCRF_GQZRHTXYJG());
        number(6, row, line->GetCRF_GQYZ());
        number(7, row, line->GetCRF_XGHLSF());
        cells->SetText(8, row, line->GetCRF_SFFQDYNS() ? "是" : "否");
        cells->SetText(9, row, text(line.get(), &IGQZR_MXItem::GetCRF_BABH));
        // Here 1 is a natural person and every other value an organisation, which agrees with the
        // column's default of 2 in the table.
        cells->SetText(10, row, line->GetSRF_SRFLX() == 1 ? "自然人" : "组织");
        cells->SetText(11, row, text(line.get(), &IGQZR_MXItem::GetSRF_KJYWRMC));
        cells->SetText(12, row, text(line.get(), &IGQZR_MXItem::GetSRF_KJYWRBM));
        cells->SetText(13, row, line->GetSRF_YGQCRFGX() == 1 ? "直系亲属" : "非直系亲属");
        // Both remark texts share one column, joined by a space; when both are empty the cell
        // holds just that space.
        cells->SetText(14, row, text(line.get(), &IGQZR_MXItem::GetCRF_BZ) + " " +
                                    text(line.get(), &IGQZR_MXItem::GetSRF_BZ));
    }
    if (!excel->SaveAs(file)) {
        std::string reason;
        excel->GetLastError(reason);
        throw std::runtime_error(reason.empty() ? "保存文件失败：" + file : reason);
    }
}

}  // namespace qwt
