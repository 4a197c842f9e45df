/*
 * Turns declaration records into stored rows and back, and tells other programs of a return's
 * state. DeclareTable's queries go through read, which makes a record for each row and has
 * FillDeclareRecord fill it; LoadMonth, LoadNewestList and NormalOf build on them and turn a false
 * result into an error text and a log line. DeclareStoreStatement only prepares a statement and
 * its values, and running it is left to the caller. For the status, WriteDeclareStatusRecord
 * encodes what DeclareStatusText composes, writes it to the ini file and then signals the event.
 */
#include "kernel/db/declarestore.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/itemtexts.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/win/sync.h"

namespace qwt {

namespace {

constexpr const char* kStatusTag = "DoSaveDeclareInfoToFile";

bool isWholeNumberKind(int type) {
    return type == static_cast<int>(PropKind::Integer) || type == static_cast<int>(PropKind::Int64);
}

}  // namespace

std::string DeclareTableColumns(const PropTable& props) {
    std::string columns;
    for (const PropInfo& p : props) {
        const char* type = "TEXT";
        if (p.kind == PropKind::Integer || p.kind == PropKind::Int64) type = "INTEGER DEFAULT 0";
        else if (p.kind == PropKind::Currency) type = "NUMERIC DEFAULT 0";
        // The list ends in a comma, so the caller has to add at least one more definition, such as
        // the MARK column that DeclareStoreStatement writes and that is no property.
        columns += p.name + " " + type + ", ";
    }
    return columns;
}

BoundValue DeclareStoredValue(IBusinessObject* record, int index) {
    std::string text;
    record->GetPropValue(index, text);
    const int type = record->GetPropDataType(index);
    // std::stoll raises std::invalid_argument for text without a leading number, empty text
    // included, and std::out_of_range beyond 64 bits, so a whole-number property must give digits.
    if (isWholeNumberKind(type)) return static_cast<std::int64_t>(std::stoll(text));
    if (type == static_cast<int>(PropKind::Currency)) {
        const auto money = Currency::parse(text);
        if (!money) throw std::invalid_argument("金额【" + text + "】无效。");
        return money->toDouble();
    }
    return text;
}

// Column names, question marks and values grow in step, one of each per property, because the
// marks are matched to the values by position alone.
std::string DeclareStoreStatement(IBusinessObject* record, const std::string& table, bool mark, BoundValues& values) {
    std::string columns, marks;
    values.clear();
    const int count = record->GetPropCount();
    for (int i = 0; i < count; ++i) {
        std::string name;
        record->GetPropName(i, name);
        columns += name + ",";
        marks += "?,";
        values.push_back(DeclareStoredValue(record, i));
    }
    values.emplace_back(std::int64_t{mark ? -1 : 0});
    // MARK and the last question mark close the lists after their trailing commas: properties A
    // and B give (A,B,MARK) VALUES(?,?,?) with three values.
    return "INSERT OR REPLACE INTO " + table + "(" + columns + "MARK) VALUES(" + marks + "?)";
}

void FillDeclareRecord(IDBQuery* query, IBusinessObject* record) {
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    if (!row) throw std::runtime_error("读取申报记录失败。");
    const int fields = row->GetFieldCount();
    for (int i = 0; i < fields; ++i) {
        std::string name;
        row->GetFieldName(i, name);
        if (!record->HasProperty(name)) continue;
        ComPtr<IDBValue> value;
        if (!row->GetValueByIndex(i, value) || !value || value->IsNull()) continue;
        std::string text;
        // Values pass as text whatever the column's type, the same form DeclareStoredValue takes
        // from the record when it is stored.
        value->AsText(text);
        record->SetPropValueByName(name, text);
    }
}

bool DeclareTable::read(IDBMechanism* db, const std::string& statement, const BoundValues& values, Records& out,
                        std::string& sql, std::string& reason) const {
    out.clear();
    // Set before the query is opened, so that the caller can log the statement when opening fails.
    sql = statement;
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!OpenQuery(query.get(), sql, values, reason)) return false;
    for (; !query->Eof(); query->Next()) {
        ComPtr<IQWT_DeclareInfo> record = make_();
        // A row that cannot be read raises std::runtime_error through read instead of returning
        // false, and out then holds the rows before it.
        FillDeclareRecord(query.get(), record.get());
        out.push_back(record);
    }
    query->Close();
    return true;
}

bool DeclareTable::NewestOfMonth(IDBMechanism* db, std::int64_t agent, const std::string& sdyf, Records& out,
                                 std::string& sql, std::string& reason) const {
    // The question marks are positional, so agent and month are bound twice: once for the outer
    // condition and once for the subquery that finds the greatest count.
    return read(db,
                "SELECT * FROM " + table_ + " WHERE KJYWRID = ? AND SDYF = ? AND SBCS = (SELECT MAX(SBCS) FROM " +
                    table_ + " WHERE KJYWRID = ? AND SDYF = ?)",
                {agent, sdyf, agent, sdyf}, out, sql, reason);
}

bool ReadMonthLocked(IDBMechanism* db, const std::string& table, std::int64_t agent, const std::string& sdyf,
                     bool& locked, std::string& reason) {
    locked = false;
    reason.clear();
    if (!db) {
        reason = "数据库未连接";
        return false;
    }
    if (!db->TableExists(table)) return true;
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    // SBBZ = 2 yields 1 or 0 in SQL, so the maximum is 1 as soon as one of the newest rows is
    // declared. An aggregate gives a row even when nothing matches; its value is then NULL, not 1,
    // and the month stays unlocked.
    const std::string sql = "SELECT max(SBBZ = 2) FROM " + table + " WHERE KJYWRID = ? AND SDYF = ? AND SBCS = " +
                            "(SELECT MAX(SBCS) FROM " + table + " WHERE KJYWRID = ? AND SDYF = ?)";
    if (!query || !OpenQuery(query.get(), sql, {agent, sdyf, agent, sdyf}, reason)) {
        // The reason is still empty when no query object was made, and the caller needs some text
        // to show.
        if (reason.empty()) reason = "查询申报信息失败";
        return false;
    }
    std::string text;
    if (!query->Eof()) query->GetFirstText(text);
    query->Close();
    locked = text == "1";
    return true;
}

std::string LockedMonthText(const std::string& sdyf, bool deleting) {
    return "您本月[" + ItemMonthText(sdyf) + "]数据已经申报，" + (deleting ? "不能删除数据！" : "不能修改明细数据！");
}

bool DeclareTable::NewestPerMonth(IDBMechanism* db, std::int64_t agent, Records& out, std::string& sql,
                                  std::string& reason) const {
    // The subquery is evaluated for the month of each outer row: a month with counts 0, 1 and 2
    // yields its row with 2, whatever the counts of other months.
    return read(db,
                "SELECT * FROM " + table_ + " A WHERE KJYWRID = ? AND SBCS = (SELECT MAX(SBCS) FROM " + table_ +
                    " B WHERE B.KJYWRID = ? AND B.SDYF = A.SDYF) ORDER BY SDYF DESC",
                {agent, agent}, out, sql, reason);
}

bool DeclareTable::EarlierOf(IDBMechanism* db, std::int64_t agent, const std::string& sdyf, std::int32_t sbcs,
                             Records& out, std::string& sql, std::string& reason) const {
    // With sbcs 2, a month holding counts 0, 1 and 2 gives 1 and then 0. NormalOf relies on this
    // descending order.
    return read(db, "SELECT * FROM " + table_ + " WHERE KJYWRID = ? AND SDYF = ? AND SBCS < ? ORDER BY SBCS DESC",
                {agent, sdyf, std::int64_t{sbcs}}, out, sql, reason);
}

// A true result with out null means that no such row is stored, while false means that the read
// failed, so callers have to look at both.
bool DeclareTable::StoredRowOf(IDBMechanism* db, std::int64_t agent, IQWT_DeclareInfo* info,
                               ComPtr<IQWT_DeclareInfo>& out, std::string& sql, std::string& reason) const {
    std::string sdyf;
    info->GetSDYF(sdyf);
    Records rows;
    out = nullptr;
    if (!read(db, "SELECT * FROM " + table_ + " WHERE KJYWRID = ? AND SDYF = ? AND SBLX = ? AND SBCS = ?",
              {agent, sdyf, std::int64_t{info->GetSBLX()}, std::int64_t{info->GetSBCS()}}, rows, sql, reason))
        return false;
    if (!rows.empty()) out = rows.front();
    return true;
}

namespace {
constexpr const char* kDeclareReadFailed = "执行数据库操作失败，请联系主管税务机关。";
constexpr const char* kNoMonthRecord = "加载当前所得月份申报记录异常，请联系主管税务机关。";
}  // namespace

void DeclareTable::LoadMonth(IDBMechanism* db, std::int64_t agent, const std::string& sdyf,
                             ComPtr<IQWT_DeclareInfo>& out, IErrorInfo* error, const std::string& logClass) const {
    // Cleared first, so that no early return leaves the caller with the record of an earlier call.
    out = nullptr;
    Records found;
    std::string sql, reason;
    if (!NewestOfMonth(db, agent, sdyf, found, sql, reason)) {
        error->SetError(1, DbFailureMessage(kDeclareReadFailed, reason));
        LogError(Format("%s.LoadData 执行SQL【%s】异常，原因：%s。", logClass, sql, reason));
        return;
    }
    if (found.size() != 1) {
        error->SetError(1, kNoMonthRecord);
        // No record is a month not declared yet, as every month starts; two are a fault.
        const std::string line =
            Format("%s.LoadData 记载申报信息异常，当前结果集：%d。", logClass, static_cast<int>(found.size()));
        if (found.empty()) LogInfo(line);
        else LogError(line);
        return;
    }
    out = found.front();
}

bool DeclareTable::LoadNewestList(IDBMechanism* db, std::int64_t agent, IQWT_DeclareInfos* list, IErrorInfo* error,
                                  const std::string& logClass) const {
    Records loaded;
    std::string sql, reason;
    if (!NewestPerMonth(db, agent, loaded, sql, reason)) {
        error->SetError(1, DbFailureMessage(kDeclareReadFailed, reason));
        LogError(Format("%s.LoadDataList 执行SQL【%s】异常，原因：%s。", logClass, sql, reason));
        return false;
    }
    list->Clear();
    for (const auto& record : loaded) list->Add(record.get());
    return true;
}

void DeclareTable::NormalOf(IDBMechanism* db, IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out,
                            IErrorInfo* error, const std::string& logClass) const {
    out = nullptr;
    if (!amend) {
        error->SetError(1, "参数异常：申报记录为空。");
        return;
    }
    // SBLX 1 marks an amendment and 0 a normal declaration, the kind the loop below looks for.
    if (amend->GetSBLX() != 1) {
        error->SetError(1, "参数异常：申报记录非更正申报。");
        return;
    }
    std::string sdyf, sql, reason;
    amend->GetSDYF(sdyf);
    Records earlier;
    if (!EarlierOf(db, amend->GetKJYWRID(), sdyf, amend->GetSBCS(), earlier, sql, reason)) {
        error->SetError(1, DbFailureMessage(kDeclareReadFailed, reason));
        LogError(Format("%s.GetNormalDeclareByAmend执行SQL[%s]异常：%s。", logClass, sql, reason));
        return;
    }
    // The greatest count comes first, so the first match is the latest normal declaration. For an
    // amendment of count 3 after amendments 2 and 1 and a normal 0, the loop passes two records
    // and gives 0. Without a match, out stays null and no error is set.
    for (const auto& record : earlier)
        if (record->GetSBLX() == 0) {
            out = record;
            return;
        }
}

const char* DeclareActionName(TDeclareAction action) {
    // The action's value is the index, so the names must stay in the order of TDeclareAction and a
    // new action needs its name here.
    static const char* const names[] = {"daDeclare",    "daFeedback",    "daCancel", "daPay",
                                        "daStartAmend", "daRevokeAmend", "daNull"};
    return names[static_cast<unsigned>(action)];
}

std::string RefusedDeclareActionText(IQWT_DeclareInfo* info, TDeclareAction action) {
    std::string wysbh;
    info->GetWYSBH(wysbh);
    std::string allowed;
    const TDeclareActions actions = info->GetAllowedActions();
    // Walks every value up to daNull, so daNull has to remain the last action. With the bits of
    // values 0 and 2 set, the text becomes "daDeclare,daCancel".
    for (unsigned a = 0; a <= static_cast<unsigned>(TDeclareAction::daNull); ++a) {
        const auto each = static_cast<TDeclareAction>(a);
        if ((actions & declareActionBit(each)) == 0) continue;
        if (!allowed.empty()) allowed += ",";
        allowed += DeclareActionName(each);
    }
    return Format("申报记录：唯一识别号【%s】、申报标志【%d】、申报反馈标志【%d】、扣款反馈标志【%d】、作废标志【%d】"
                  "不可执行【%s】操作，当前可操作【%s】",
                  wysbh, info->GetSBBZ(), info->GetSBFKBZ(), info->GetKKFKBZ(), info->GetZFBZ(),
                  DeclareActionName(action), allowed);
}

bool DeclareStatusDue(IQWT_DeclareInfo* stored, IQWT_DeclareInfo* info) {
    // Only accepted returns are followed by the other programs.
    if (!stored || !info || info->GetSBBZ() != 2 || info->GetSBFKBZ() != 3) return false;
    // As info is accepted at this point, the first two comparisons notice the acceptance itself,
    // for example SBFKBZ going from 1 to 3, and the third a later payment answer such as KKFKBZ
    // from 0 to 1. An unchanged record gives false, so saving it again announces nothing.
    return stored->GetSBBZ() != info->GetSBBZ() || stored->GetSBFKBZ() != info->GetSBFKBZ() ||
           stored->GetKKFKBZ() != info->GetKKFKBZ();
}

std::string DeclareStatusFileName() {
    ComPtr<IPlatformManager> platform = GetGlobalPlatformManager();
    if (!platform) throw ServiceError("创建平台管理接口失败！");
    std::string root;
    platform->GetPlatformRoot(root);
    // An empty root gets no slash, which would turn the relative path into one from the file
    // system's root.
    if (!root.empty() && root.back() != '/') root += '/';
    return root + kDeclareStatusFile;
}

void DiscardStaleDeclareStatusTemporary(const std::string& tag) {
    try {
        const std::string file = DeclareStatusFileName();
        if (!DiscardStaleTemporary(file)) LogInfo(tag + "申报状态文件的临时文件正在使用：" + file);
    } catch (const std::exception& e) {
        LogError(tag + e.what());
    }
}

std::string DeclareStatusText(IQWT_DeclareInfo* info, const std::string& family) {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    // Only the agent is indispensable, as its code identifies the record. The other services may
    // be absent: their members are still written, as empty texts or "0", so the record keeps its
    // shape.
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    ComPtr<IPlatformManager> platform = GetGlobalPlatformManager();
    std::string nsrsbh, sdyf, version, wysbh, status, env, mac;
    agent->GetKJYWRBM(nsrsbh);
    info->GetSDYF(sdyf);
    info->GetWYSBH(wysbh);
    info->GetStatusText(status);
    if (subApp) {
        subApp->GetVersion(version);
        subApp->GetDOZAPath(env);
    }
    bool newEdition = false;
    if (platform) {
        newEdition = platform->GetRunStatFlag() || platform->GetRunStatFallbackFlag();
        // The other programs of the agent tell the machine by it.
        if (!platform->GetMacAddress(mac)) mac.clear();
    }
    // Employees of the month in normal state, as the staff register counts them; 0 without one.
    ComPtr<ITaxNsrManager> payees = TryGetTaxNsrManager();
    const int employees = payees ? payees->GetNormalEmployeeCount() : 0;
    // ordered_json keeps the members in the order they are assigned below, whereas the plain json
    // type would sort them by name. Moving a line here changes the output.
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["nsrsbh"] = nsrsbh;
    record["sdyf"] = sdyf;
    record["kjdhdbh"] = version;
    record["batchNumber"] = wysbh;
    record["sbzt"] = status;
    record["env"] = env;
    record["sbsj"] = formatDateTime("yyyy-mm-dd hh:nn:ss", info->GetSBSJ());
    record["isxsb"] = newEdition ? "1" : "0";
    // Counts and kinds go out as JSON strings, so 12 employees are written as "12"; a bare number
    // would change the type the readers get.
    record["rysl"] = std::to_string(employees);
    record["mac"] = mac;
    record["sblx"] = std::to_string(info->GetSBLX());
    record["ykyj"] = "1";
    record["bblb"] = family;
    // Indent -1 puts the text on one line. The replace handler substitutes invalid UTF-8 bytes,
    // where the default would raise an exception and lose the whole status entry.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info, const std::string& family) {
    TraceScope trace(kStatusTag);
    // Whatever the steps below raise as a std::exception becomes a log line and false, so a failed
    // status entry does not interrupt the caller.
    try {
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (!agent || !funcs) throw ServiceError("创建全局访问接口失败！");
        std::string section;
        agent->GetKJYWRBM(section);
        // The value is what the other programs decode: Base64 of the record's JSON text.
        const std::string value = Base64EncodeStr(DeclareStatusText(info, family));
        const std::string file = DeclareStatusFileName();
        // The new Guid is the key, so each write adds an entry to the agent's section instead of
        // replacing the one before, and a program that reads late still finds the earlier states.
        if (funcs->WriteIniString(file, section, Guid::create().toString(), value) != 1) {
            LogError(std::string("[") + kStatusTag + "]写申报状态文件失败：" + file);
            return false;
        }
        // Waiting programs wake up and read the file.
        win::NamedEvent changed(kDeclareStatusEvent);
        // Signalled after the write, or a program could wake up before the entry is there. A
        // failed signal is only logged and the result stays true, because the entry is already in
        // the file.
        if (!changed.valid() || !changed.set()) LogError(std::string("[") + kStatusTag + "]通知申报状态变化失败。");
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[") + kStatusTag + "]" + e.what());
        return false;
    }
}

std::int32_t DeclareStatusCode(std::int32_t sbbz, std::int32_t sbfkbz, std::int32_t kkfkbz) {
    switch (sbbz) {
        case 0: return 0;
        case 1: return 3;
        case 3: return 99;
        case 2:
            // Until the answer is accepted the payment flag is ignored: flags 2, 1, 1 give 4,
            // while 2, 3, 1 give 7.
            if (sbfkbz != 3) return 4;
            switch (kkfkbz) {
                case 0:
                case 2: return 5;
                case 1: return 7;
                case 3: return 8;
                case 4: return 9;
                default: return -1;
            }
        default: return -1;
    }
}

bool ReadMonthPayees(IDBMechanism* db, const std::vector<std::string>& tables, std::int64_t agent,
                     const std::string& sdyf, IStringList* list, std::string& sql, std::string& reason) {
    sql.clear();
    BoundValues values;
    // Each table adds one SELECT and its own pair of values, so two tables give four values:
    // agent, month, agent, month. UNION, unlike UNION ALL, drops an id that both tables hold. The
    // list must name at least one table, or the statement stays empty.
    for (const auto& table : tables) {
        if (!sql.empty()) sql += " UNION ";
        sql += "SELECT NSRID FROM " + table + " WHERE KJYWRID = ? AND SDYF = ?";
        values.emplace_back(agent);
        values.emplace_back(sdyf);
    }
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!OpenQuery(query.get(), sql, values, reason)) return false;
    ComPtr<IZZLXCodeDict> types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    std::string reserved[3];
    types->GetSSGSGDZKey(reserved[0]);
    types->GetNCXYSKey(reserved[1]);
    types->GetHZSBKey(reserved[2]);
    ComPtr<IDBRecord> row;
    // The record is taken once and read again after each Next, so the loop counts on it following
    // the query's position.
    query->GetRecord(row);
    for (; row && !query->Eof(); query->Next()) {
        ComPtr<IDBValue> value;
        std::string nsrid;
        if (row->GetValueByIndex(0, value) && value) value->AsText(nsrid);
        // Ids are added to what list already holds; a caller that wants only this month's passes
        // an empty one.
        if (std::find(std::begin(reserved), std::end(reserved), nsrid) == std::end(reserved)) list->Add(nsrid);
    }
    query->Close();
    return true;
}

}  // namespace qwt
