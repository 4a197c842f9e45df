/*
 * Deletes or updates large tables in key ranges under one transaction, maintains parameter rows in
 * CSB, and builds file names, agent keys and area codes from what the host's services supply. Both
 * block calls end in blockOperation, where an empty set clause means delete. It checks the text it
 * is given, asks GetKeyField for a key to split on, and walks the key range block by block.
 * Services are fetched through owner_ on each call. Database work reports failure by returning
 * false, while the name builders let a missing base-function service surface as an exception.
 */
#include "kernel/globalvars/businfuncs.h"

#include <algorithm>
#include <stdexcept>

#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// A missing record, a missing field and NULL all read as 0. max and min are NULL when no row
// matches, so test the row count, not the keys, to detect an empty result.
std::int64_t fieldInt(IDBRecord* rec, const char* name) {
    ComPtr<IDBValue> v;
    if (!rec || !rec->GetValueByName(name, v) || !v || v->IsNull()) return 0;
    return v->AsInt64();
}

// The smallest key above lower that the condition still selects; false when there is none.
bool nextKeyAbove(IDBMechanism* db, const std::string& table, const std::string& key, std::int64_t lower,
                  const std::string& where, std::int64_t& next) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    // where arrives either empty or already starting with AND, so it is appended as it is. A
    // failed query throws, which leaves blockOperation through its catch and abandons the
    // transaction.
    if (!q || !q->OpenSQL(Format("SELECT min(%s) as next_id FROM %s WHERE %s>%d %s", key, table, key, lower, where)))
        throw std::runtime_error(Format("查询[%s]表数据时出错！", table));
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    ComPtr<IDBValue> v;
    // min() over no rows still yields one record, holding NULL, so the value has to be tested as
    // well as the record.
    const bool found = rec && rec->GetValueByName("next_id", v) && v && !v->IsNull();
    if (found) next = v->AsInt64();
    q->Close();
    return found;
}

}  // namespace

// A dot is refused too, so a name qualified as "a.b" does not pass.
bool IsPlainTableName(const std::string& text) {
    if (text.empty()) return false;
    if (text[0] >= '0' && text[0] <= '9') return false;
    // unsigned char matters: std::isalnum is undefined for negative values, which bytes above 127
    // can be in a plain char.
    for (unsigned char c : text)
        if (!(std::isalnum(c) || c == '_')) return false;
    return true;
}

// Semicolons and comment openers count only outside single quotes: 'a;b' passes, a;b does not, and
// a-1 passes because a lone minus opens no comment. Empty text passes, which a delete relies on
// for its set clause. A quote left open fails at the end.
bool IsSingleSqlFragment(const std::string& text) {
    bool inQuote = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuote) {
            if (c == '\'') inQuote = false;  // a doubled quote reopens at once
            continue;
        }
        if (c == '\'') inQuote = true;
        else if (c == ';') return false;
        else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') return false;
        else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') return false;
    }
    return !inQuote;
}

ComPtr<IDBMechanism> TBusinFuncs::db() const {
    ComPtr<IDBMechanism> m;
    owner_.GetGlobalDBMechanism(m);
    // Callers can use the result without a null test, but GetKeyField has no catch of its own and
    // passes this exception on.
    if (!m) throw std::runtime_error("连接代扣代缴数据库失败！");
    return m;
}

void TBusinFuncs::GetKeyField(const std::string& tableName, std::string& out) {
    auto m = db();
    std::string type;
    m->GetDBType(type);
    // The SQLite key is the built-in row number, so no ID column is needed there. On other
    // databases a table without ID gives an empty key, and blockOperation then works in one
    // statement.
    if (sameText(type, "SQLITE")) out = "ROWID";
    else out = m->FieldExists(tableName, "ID") ? "ID" : "";
}

bool TBusinFuncs::BlockDeleteTable(const std::string& tableName, std::string& errMsg, const std::string& where) {
    TraceScope trace("TBusinFuncs.BlockDeleteTable");
    return blockOperation("TBusinFuncs.BlockDeleteTable", tableName, {}, errMsg, where);
}

bool TBusinFuncs::BlockUpdateTable(const std::string& tableName, const std::string& setClause, std::string& errMsg,
                                   const std::string& where) {
    TraceScope trace("TBusinFuncs.BlockUpdateTable");
    errMsg.clear();
    // An empty set clause must stop here, since blockOperation would take it for a delete. A blank
    // table name is let through so that blockOperation reports that error instead.
    if (!trim(tableName).empty() && trim(setClause).empty()) {
        errMsg = "更新字段信息不能为空！";
        return false;
    }
    return blockOperation("TBusinFuncs.BlockUpdateTable", tableName, setClause, errMsg, where);
}

bool TBusinFuncs::blockOperation(const char* tag, const std::string& tableNameIn, const std::string& setClause,
                                 std::string& errMsg, const std::string& whereIn) {
    const bool isUpdate = !setClause.empty();
    errMsg.clear();
    const std::string tableName = trim(tableNameIn);
    if (tableName.empty()) {
        errMsg = "表名不能为空！";
        return false;
    }
    // Table names and fragments come from callers: a name must be a plain identifier and a
    // fragment one expression, so nothing a value holds can add a statement.
    if (!IsPlainTableName(tableName)) {
        errMsg = Format("表名[%s]不正确！", tableName);
        return false;
    }
    if (!IsSingleSqlFragment(setClause) || !IsSingleSqlFragment(whereIn)) {
        errMsg = Format("[%s]表的更新字段或条件不正确！", tableName);
        return false;
    }
    try {
        // The caller's condition is kept together, so an OR in it cannot reach past the block.
        const std::string where = trim(whereIn).empty() ? std::string() : "AND (" + whereIn + ")";
        auto m = db();
        std::string key;
        GetKeyField(tableName, key);
        ComPtr<IDBCommand> cmd;
        m->NewCommand(0, cmd);
        if (!cmd) throw std::runtime_error("创建数据库命令失败！");
        TransactionGuard trans(m.get(), false);  // a block operation is never left half done
        if (!trans.opened()) throw std::runtime_error("开始数据库事务失败！");

        // Without a key there is nothing to split on, so one statement covers all the selected
        // rows and no progress is shown.
        if (key.empty()) {
            std::string sql = isUpdate ? Format("UPDATE %s SET %s WHERE 1=1 %s ", tableName, setClause, where)
                                       : Format("DELETE FROM %s WHERE 1=1 %s ", tableName, where);
            if (!cmd->ExecSQL(sql) || !trans.commit()) {
                errMsg = Format(isUpdate ? "更新[%s]表数据时出错！" : "删除[%s]表数据时出错！", tableName);
                return false;
            }
            return true;
        }

        ComPtr<IProgressView> progress;
        ComPtr<IUIService> ui;
        owner_.GetGlobalUIService(ui);
        if (ui) ui->GetProgressView(progress);
        // Lets the host handle its messages between statements; without a UI service it does
        // nothing.
        auto pump = [&] {
            if (progress) progress->ProcessMessages();
        };
        pump();

        ComPtr<ISysConfig> config;
        owner_.GetGlobalSysConfig(config);
        std::int64_t blockSize = config ? config->GetBlockSize() : kDefaultBlockSize;
        // The size is a divisor below, so zero or a negative setting must not get through.
        if (blockSize <= 0) blockSize = kDefaultBlockSize;

        ComPtr<IDBQuery> query;
        m->NewQuery(0, query);
        if (!query ||
            !query->OpenSQL(Format("SELECT max(%s) as max_id, min(%s) as min_id, count(*) as count1 FROM %s WHERE 1=1 %s",
                                   key, key, tableName, where))) {
            errMsg = Format("查询[%s]表数据时出错！", tableName);
            return false;
        }
        ComPtr<IDBRecord> rec;
        query->GetRecord(rec);
        const std::int64_t maxId = fieldInt(rec.get(), "max_id");
        const std::int64_t minId = fieldInt(rec.get(), "min_id");
        const std::int64_t count = fieldInt(rec.get(), "count1");
        query->Close();
        // No matching row is a success: nothing has been written, so there is nothing to commit.
        if (count <= 0) return true;

        const std::int64_t span = maxId - minId + 1;
        // Rounded up: keys 1 to 2500 with blocks of 1000 give a span of 2500 and 3 blocks. With
        // only three rows at 1, 2 and 1000000 there would be 1000 blocks against a limit of 2 * (0
        // + 1) = 2, so the walk counts as sparse.
        const std::int64_t blocks = span / blockSize + (span % blockSize > 0 ? 1 : 0);
        // Keys far apart (a few rows with huge keys) would make billions of empty blocks: then
        // each block starts at the block that holds the next remaining key.
        const bool sparse = blocks > 2 * (count / blockSize + 1);
        // The lower bound is exclusive, so it starts one below the smallest key to include that
        // row.
        std::int64_t lower = minId - 1;
        for (std::int64_t i = 1; i <= blocks; ++i) {
            pump();
            if (sparse) {
                std::int64_t next = 0;
                // No key left above lower ends the walk early, and the work done so far is still
                // committed below.
                if (!nextKeyAbove(m.get(), tableName, key, lower, where, next)) break;
                // Rounds up to the number of the block holding next. With minId 1, blocks of 1000
                // and next 5000, (4999 + 999) / 1000 gives 5, whose range 4001 < key <= 5001
                // contains 5000. When next equals minId the division gives 0, hence the minimum of
                // 1.
                const std::int64_t need = std::max<std::int64_t>(1, (next - minId + blockSize - 1) / blockSize);
                if (need > i) {
                    // Moving i as well as lower keeps the upper bound and the progress in step
                    // with the skipped blocks.
                    i = need;
                    lower = (i - 1) * blockSize + minId;
                }
            }
            // Inclusive, so the first block spans one key more than the rest: with minId 1 and
            // size 1000 it takes 1 to 1001. The last upper bound always lies above maxId.
            const std::int64_t upper = i * blockSize + minId;
            std::string sql =
                isUpdate ? Format("UPDATE %s SET %s WHERE %s>%d and %s<=%d %s", tableName, setClause, key, lower, key,
                                  upper, where)
                         : Format("DELETE FROM %s WHERE %s>%d and %s<=%d %s", tableName, key, lower, key, upper, where);
            if (!cmd->ExecSQL(sql)) {
                errMsg = Format(isUpdate ? "分段更新[%s]表%s为[%d-%d]间数据时出错！"
                                         : "分段删除[%s]表%s为[%d-%d]间数据时出错！",
                                tableName, key, lower, upper);
                return false;  // the guard rolls every block back
            }
            if (progress) progress->SetProgress(static_cast<std::int32_t>(i), static_cast<std::int32_t>(blocks));
            pump();
            // This bound was inclusive and becomes exclusive, so neighbouring blocks neither
            // overlap nor leave a gap.
            lower = upper;
        }
        if (!trans.commit()) {
            errMsg = Format(isUpdate ? "更新[%s]表数据时出错！" : "删除[%s]表数据时出错！", tableName);
            return false;
        }
        pump();
        return true;
    } catch (const std::exception& e) {
        // Exceptions from db(), GetKeyField and nextKeyAbove end here too. Unwinding has already
        // destroyed the guard by the time the message is logged.
        errMsg = e.what();
        LogError(std::string("[") + tag + "]" + errMsg);
        return false;
    }
}

// Looks the row up by CSLX and CSM, then inserts or updates it. Both keys are trimmed and
// upper-cased, so " ab " and "AB" mean the same row, while the value and remark are only trimmed.
// A missing CSB table or a blank key returns false without a log entry.
bool TBusinFuncs::UpdateDKDJCSB(const std::string& cslxIn, const std::string& csmIn, const std::string& cszIn,
                                const std::string& bzIn) {
    TraceScope trace("TBusinFuncs.UpdateDKDJCSB");
    try {
        auto m = db();
        if (!m->TableExists("CSB")) return false;
        const std::string cslx = upperCase(trim(cslxIn));
        const std::string csm = upperCase(trim(csmIn));
        if (cslx.empty() || csm.empty()) return false;
        const std::string csz = trim(cszIn);
        const std::string bz = trim(bzIn);
        ComPtr<IDBQuery> query;
        m->NewQuery(0, query);
        if (!query) return false;
        std::string err;
        if (!OpenQuery(query.get(), "SELECT 1 FROM CSB WHERE CSLX=? and CSM=?", {cslx, csm}, err)) return false;
        // Read before Close, while the query still has its result.
        const bool exists = !query->Eof();
        query->Close();
        const std::string time = formatDateTime("yyyy-MM-dd hh:nn:ss", now());
        ComPtr<IDBCommand> cmd;
        m->NewCommand(0, cmd);
        if (!cmd) return false;
        // Values bind by position: the insert takes the keys third and fourth, the update takes
        // them last, in its WHERE.
        if (!exists)
            return ExecCommand(cmd.get(), "INSERT INTO CSB(CSZ, GXSJ, CSLX, CSM, BZ) VALUES(?, ?, ?, ?, ?)",
                               {csz, time, cslx, csm, bz}, err);
        return ExecCommand(cmd.get(), "UPDATE CSB SET CSZ=?, GXSJ=?, BZ=? WHERE CSLX=? AND CSM=?",
                           {csz, time, bz, cslx, csm}, err);
    } catch (const std::exception& e) {
        LogError(std::string("[TBusinFuncs.UpdateDKDJCSB]") + e.what());
        return false;
    }
}

namespace {

// The current agent's code and the host's base functions, as the name builders need them.
std::string agentCodeOf(IGlobalVars& owner) {
    ComPtr<IKjywrInfo> agent;
    owner.GetGlobalKjywrInfo(agent);
    std::string bm;
    // Without an agent the code stays empty, and the names built from it simply have nothing in
    // that place.
    if (agent) agent->GetKJYWRBM(bm);
    return bm;
}

ComPtr<IBaseFuncs> baseFuncsOf(IGlobalVars& owner) {
    ComPtr<IBaseFuncs> bf;
    owner.GetGlobalBaseFuncs(bf);
    if (!bf) throw std::runtime_error("创建基础函数接口失败！");
    return bf;
}

}  // namespace

void TBusinFuncs::MakeTempFileName(const std::string& prefix, const std::string& ext, std::string& out) {
    ComPtr<ISubAppInfo> sub;
    owner_.GetGlobalSubAppInfo(sub);
    std::string temp;
    if (sub) sub->GetTempPath(temp);
    const std::string bm = agentCodeOf(owner_);
    ComPtr<IBaseFuncs> bf = baseFuncsOf(owner_);
    std::string stamp, safeBm;
    bf->GetFileStamp(stamp);
    // The agent code comes from outside: it must not name another folder.
    bf->ConvertText(bm, 2, '_', safeBm);
    // No separator or dot is added: the temp path must end with its own separator and ext must
    // bring its dot. Prefix "a", code "12", stamp "S" and ext ".xml" give "a_12_S.xml" after the
    // path.
    out = temp + Format("%s_%s_%s", prefix, safeBm, stamp) + ext;
}

void TBusinFuncs::MakeAgentKey(const std::string& source, std::string& out) {
    const std::string bm = agentCodeOf(owner_);
    std::string converted;
    baseFuncsOf(owner_)->ConvertText(source, 2, '_', converted);
    // Only the source text is converted; the agent code goes in front as the host returns it.
    out = bm + "_" + converted;
}

void TBusinFuncs::GetAreaCode(IKjywrInfo* agentIn, std::string& out) {
    ComPtr<IKjywrInfo> agent(agentIn);
    // A null argument means the host's current agent. If there is none either, the result is an
    // empty string.
    if (!agent) owner_.GetGlobalKjywrInfo(agent);
    std::string zgswjg;
    if (agent) agent->GetZGSWJG(zgswjg);
    // Skips the first character and takes the next four: "1210200" gives "2102".
    const std::string code = u8Substr(zgswjg, 1, 4);
    const std::u32string c = toU32(code);
    if (c.size() >= 4 && c[2] == U'0' && c[3] == U'0') {
        out = u8Substr(code, 0, 2);
        return;
    }
    // These codes keep all four digits, so "2102" stays whole, whereas "2101" is not listed and
    // falls through to "21".
    for (const char* city : {"2102", "3302", "3502", "3702", "4403"})
        if (sameText(code, city)) {
            out = code;
            return;
        }
    out = u8Substr(code, 0, 2);
}

ComPtr<IBusinFuncs> NewBusinFuncs(IGlobalVars& owner) { return makeCom<TBusinFuncs>(owner); }

}  // namespace qwt
