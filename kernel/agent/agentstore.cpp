/*
 * Moves withholding-agent records between objects and two database tables, driven by one list that
 * pairs properties with columns. A load walks that list for each joined row and sets the
 * properties by name; a save builds its INSERT or UPDATE from the entries that belong to the
 * table. Both need the tables, so EnsureAgentTables has to run first. Load and save catch their
 * errors and return false with a text, while the table set-up and RemoveKjywrInfo let exceptions
 * through to the caller.
 */
#include "kernel/agent/agentstore.h"

#include <cstdint>
#include <stdexcept>

#include "kernel/db/dbschema.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// Version 1: the columns of every stored property, with the keys the saves rely on.
constexpr const char* kAgentTables[] = {
    "CREATE TABLE IF NOT EXISTS KJYWRXXB (KJYWRID INTEGER, KJYWRBM TEXT NOT NULL PRIMARY KEY, KJYWRMC TEXT, "
    "DZBSZH TEXT, NSRSBH TEXT, ZGSWJG TEXT, ZGSWJGMC TEXT, DJXH TEXT, SFTDHY INTEGER, DZ TEXT, DH TEXT, "
    "YZBM TEXT, DZXX TEXT, CWFZR TEXT, FRDB TEXT, HY TEXT, HYMC TEXT, DJZCLX TEXT, JJLXMC TEXT, GSGBZE TEXT, "
    "BSRXM TEXT, XSJGDM TEXT, DWLSGX_DM TEXT, ZGSWSKFJ_DM TEXT, SSGLY_DM TEXT, XJHZBZ TEXT, SFSSGS INTEGER, "
    "NJBABZ INTEGER, GXBZ INTEGER, DLB_LXR TEXT, DLB_QQ TEXT, DLB_DLFWDQSJ TEXT, NJLQBABZ INTEGER, "
    "SFZDGS INTEGER, SBMS INTEGER, YXBZ INTEGER, DJXHGHBZ INTEGER, FBMSBBABZ INTEGER, KJYWRBM_OLD TEXT, "
    "SWGLM TEXT, SFTFDW INTEGER, ZGSWSKFJ_MC TEXT, KZZTDJLX_MC TEXT, KZZTDJLX_DM TEXT, DJRQ TEXT, YHM TEXT, "
    "ZCLY INTEGER, JDXZDM TEXT, GXSJ TEXT, REGISTETIME TEXT, CINDEX INTEGER, SFYC INTEGER, SFMYBMDBZ TEXT, "
    "MDSZRQ TEXT, SFQRPL TEXT)",
    "CREATE INDEX IF NOT EXISTS IDX_KJYWRXXB_NSRSBH ON KJYWRXXB (NSRSBH)",
    ("CREATE TABLE IF NOT EXISTS KJYWRXXBMFB (KJYWRID INTEGER PRIMARY KEY, KJYWRBM TEXT, SBMS INTEGER, "
     "YXBZ INTEGER, FBMSBSFQY INTEGER, BMBH TEXT, BMMC TEXT, BZ TEXT)"),
};

// Starts from the department table: an agent with two departments gives two rows, and an agent row
// without a department gives none. A department whose agent row is missing still comes, with NULL
// in the agent columns.
constexpr const char* kLoadSql = "SELECT * FROM KJYWRXXBMFB t1 LEFT JOIN KJYWRXXB t2 ON t1.KJYWRBM = t2.KJYWRBM";

// Only PropKind::Integer counts. Other kinds, Int64 and booleans included, are bound as their
// text.
bool isIntegerProp(IBusinessObject* bo, const char* name) {
    return bo->GetPropDataTypeByName(name) == static_cast<int>(PropKind::Integer);
}

// A stored property: integers as integers, anything else as its text.
BoundValue storedValue(IBusinessObject* bo, const char* property) {
    std::string text;
    bo->GetPropValueByName(property, text);
    long long v = 0;
    // An integer property whose text does not parse is bound as that text rather than as a made-up
    // 0.
    if (isIntegerProp(bo, property) && tryParseInt(text, v)) return std::int64_t{v};
    return text;
}

// Throws when the query fails instead of answering false, because the save would take false for a
// missing row and try an INSERT.
bool hasRow(IDBMechanism* db, const char* sql, const BoundValues& values) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    if (!q) throw std::runtime_error("创建数据库查询失败！");
    std::string err;
    if (!OpenQuery(q.get(), sql, values, err)) throw std::runtime_error("查询扣缴义务人信息出错：" + err);
    bool found = !q->Eof();
    q->Close();
    return found;
}

// INSERT INTO table(cols) VALUES(?, ...) or UPDATE table SET col=?, ... WHERE key=?.
bool writeRow(IDBMechanism* db, IBusinessObject* bo, const char* table, bool update, const char* keyColumn,
              const char* keyProperty, AgentColumn::Where part) {
    // Names, marks and values are all taken from this one filtered list, so their order cannot
    // drift apart.
    std::vector<const AgentColumn*> cols;
    for (const auto& c : AgentColumns())
        if (c.table == part || c.table == AgentColumn::Both) cols.push_back(&c);
    std::string sql;
    if (update) {
        std::vector<std::string> sets;
        for (auto* c : cols) sets.push_back(std::string(c->column) + " = ?");
        sql = Format("UPDATE %s SET %s WHERE %s = ?", table, join(sets, ", "), keyColumn);
    } else {
        std::vector<std::string> names, marks;
        for (auto* c : cols) {
            names.emplace_back(c->column);
            marks.emplace_back("?");
        }
        // For the department table this gives the columns KJYWRID, KJYWRBM, BZ, SBMS, YXBZ, BMBH,
        // BMMC, FBMSBSFQY and eight marks. Only names from the constants enter the statement text;
        // the values are bound.
        sql = Format("INSERT INTO %s(%s) VALUES(%s)", table, join(names, ", "), join(marks, ", "));
    }
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd) throw std::runtime_error("创建数据库命令失败！");
    BoundValues values;
    for (auto* c : cols) values.push_back(storedValue(bo, c->property));
    // The mark of the WHERE clause is the last in the statement, so the key value has to be the
    // last one too. The key column is also among the SET columns and receives the same value
    // there.
    if (update) values.push_back(storedValue(bo, keyProperty));
    std::string err;
    return ExecCommand(cmd.get(), sql, values, err);
}

}  // namespace

void EnsureAgentTables(IDBMechanism* db) {
    SchemaPlan plan;
    plan.component = "agents";
    // The version number is not needed, as each statement says IF NOT EXISTS and may meet tables
    // that are already there. For the same reason a column added to the CREATE text does not reach
    // an existing table; that takes a statement of its own.
    plan.upgrade = [](SchemaWriter& writer, int) {
        for (const char* sql : kAgentTables) writer.exec(sql);
    };
    EnsureComponentSchema(db, plan);
}

// Property and column names differ in places: "SWDJZH" is stored in NSRSBH, "SFSS" in SFSSGS. A
// new entry needs its column in the table it names, and in both tables for Both, or load and save
// part ways.
const std::vector<AgentColumn>& AgentColumns() {
    using W = AgentColumn::Where;
    // Built on the first call and shared afterwards, so the pointers writeRow keeps into it stay
    // valid.
    static const std::vector<AgentColumn> columns = {
        {"KJYWRID", "KJYWRID", W::Both},         {"KJYWRBM", "KJYWRBM", W::Both},
        {"KJYWRMC", "KJYWRMC", W::Main},         {"DZBSZH", "DZBSZH", W::Main},
        {"SWDJZH", "NSRSBH", W::Main},           {"ZGSWJG", "ZGSWJG", W::Main},
        {"ZGSWJGMC", "ZGSWJGMC", W::Main},       {"DJXH", "DJXH", W::Main},
        {"SFTDHY", "SFTDHY", W::Main},           {"LXDZ", "DZ", W::Main},
        {"LXDH", "DH", W::Main},                 {"YZBM", "YZBM", W::Main},
        {"DZXX", "DZXX", W::Main},               {"CWFZR", "CWFZR", W::Main},
        {"FRDB", "FRDB", W::Main},               {"HYDM", "HY", W::Main},
        {"HYMC", "HYMC", W::Main},               {"JJLX", "DJZCLX", W::Main},
        {"JJLXMC", "JJLXMC", W::Main},           {"GSGBZE", "GSGBZE", W::Main},
        {"BSRXM", "BSRXM", W::Main},             {"XSJGDM", "XSJGDM", W::Main},
        {"DWLSGX_DM", "DWLSGX_DM", W::Main},     {"ZGSWSKFJ_DM", "ZGSWSKFJ_DM", W::Main},
        {"SSGLY_DM", "SSGLY_DM", W::Main},       {"XJHZBZ", "XJHZBZ", W::Main},
        {"SFSS", "SFSSGS", W::Main},             {"NJBABZ", "NJBABZ", W::Main},
        {"GXBZ", "GXBZ", W::Main},               {"LXR", "DLB_LXR", W::Main},
        {"QQHM", "DLB_QQ", W::Main},             {"DLFWDQSJ", "DLB_DLFWDQSJ", W::Main},
        {"BZ", "BZ", W::Department},             {"NJLQBABZ", "NJLQBABZ", W::Main},
        {"SFZDGS", "SFZDGS", W::Main},           {"SBMS", "SBMS", W::Both},
        {"YXBZ", "YXBZ", W::Both},               {"DJXHGHBZ", "DJXHGHBZ", W::Main},
        {"FBMSBBABZ", "FBMSBBABZ", W::Main},     {"BMBH", "BMBH", W::Department},
        {"BMMC", "BMMC", W::Department},         {"FBMSBSFQY", "FBMSBSFQY", W::Department},
        {"KJYWRBM_OLD", "KJYWRBM_OLD", W::Main}, {"SWGLM", "SWGLM", W::Main},
        {"SFTFDW", "SFTFDW", W::Main},           {"ZGSWSKFJ_MC", "ZGSWSKFJ_MC", W::Main},
        {"KZZTDJLX_MC", "KZZTDJLX_MC", W::Main}, {"KZZTDJLX_DM", "KZZTDJLX_DM", W::Main},
        {"DJRQ", "DJRQ", W::Main},               {"YHM", "YHM", W::Main},
        {"ZCLY", "ZCLY", W::Main},               {"JDXZDM", "JDXZDM", W::Main},
        {"GXSJ", "GXSJ", W::Main},               {"RegisteTime", "REGISTETIME", W::Main},
        {"CINDEX", "CINDEX", W::Main},           {"SFYC", "SFYC", W::Main},
        {"SFMYBMDBZ", "SFMYBMDBZ", W::Main},     {"MDSZRQ", "MDSZRQ", W::Main},
        {"SFQRPL", "SFQRPL", W::Main},
    };
    return columns;
}

// Reads the rows one by one and adds each record as soon as it is filled. After a failure the
// records added so far are still in out, so the result counts only when true comes back.
bool LoadKjywrInfos(IDBMechanism* db, const std::function<ComPtr<IKjywrInfo>()>& make, IKjywrInfos* out,
                    std::string& errMsg) {
    TraceScope trace("AgentStore.Load");
    errMsg.clear();
    try {
        // Checked inside the try block, so a null argument comes back as false with a message and
        // not as an exception.
        if (!db || !out || !make) throw std::invalid_argument("参数不能为空！");
        ComPtr<IDBQuery> q;
        db->NewQuery(0, q);
        if (!q) throw std::runtime_error("创建数据库查询失败！");
        if (!q->OpenSQL(kLoadSql)) {
            std::string err;
            q->GetLastError(err);
            throw std::runtime_error("查询扣缴义务人信息出错：" + err);
        }
        while (!q->Eof()) {
            ComPtr<IDBRecord> rec;
            q->GetRecord(rec);
            // Each row needs an object of its own, because out receives the object itself.
            ComPtr<IKjywrInfo> info = make();
            if (!info || !rec) throw std::runtime_error("创建扣缴义务人信息失败！");
            // Loaded values are stored at once, without change notices.
            const bool temp = info->GetIsTemp();
            info->SetIsTemp(true);
            for (const auto& c : AgentColumns()) {
                ComPtr<IDBValue> v;
                // A column that is missing or NULL is passed over, so the property keeps the value
                // make gave it.
                if (!rec->GetValueByName(c.column, v) || !v || v->IsNull()) continue;
                std::string text;
                v->AsText(text);
                info->SetPropValueByName(c.property, text);
            }
            // Put back before the record reaches out, so that its later changes are treated as
            // make intended.
            info->SetIsTemp(temp);
            out->Add(info.get());
            if (!q->Next()) break;
        }
        q->Close();
        return true;
    } catch (const std::exception& e) {
        errMsg = e.what();
        LogError(std::string("[AgentStore.Load]") + errMsg);
        return false;
    }
}

// The agent row is found by KJYWRBM and the department row by KJYWRID. Saving a second department
// of a known agent therefore updates the agent row and inserts a new department row. The id has to
// be settled before the department row is looked for and before either row is written.
bool SaveKjywrInfo(IDBMechanism* db, IKjywrInfo* info, std::string& errMsg) {
    TraceScope trace("AgentStore.Save");
    errMsg.clear();
    // A record without an id gets one for the save; a failed save takes it back again.
    auto setIdDirect = [info](std::int32_t id) {
        // The earlier flag is remembered, as the record may already be a temporary one.
        const bool temp = info->GetIsTemp();
        info->SetIsTemp(true);
        info->SetKJYWRID(id);
        info->SetIsTemp(temp);
    };
    // Declared outside the try block because the handler needs it.
    bool idAssigned = false;
    try {
        if (!db || !info) throw std::invalid_argument("参数不能为空！");
        // An exception below leaves the block before commit, and the guard is destroyed before the
        // handler runs.
        TransactionGuard trans(db, false);  // one save is all or nothing
        if (!trans.opened()) throw std::runtime_error("开始数据库事务失败！");
        std::string bm;
        info->GetKJYWRBM(bm);
        // A code made of blanks only counts as empty, since KJYWRBM is the key of the agent row.
        if (trim(bm).empty()) throw std::runtime_error("扣缴义务人编码不能为空！");
        const bool mainExists =
            hasRow(db, "SELECT 1 FROM KJYWRXXB WHERE KJYWRBM = ?", {bm});
        // With 7 as the highest id in the agent table and 9 in the department table the new id is
        // 10. Two empty tables give 1, because COALESCE turns the NULL into 0.
        if (info->GetKJYWRID() <= 0) {
            ComPtr<IDBQuery> q;
            db->NewQuery(0, q);
            std::string next;
            // Department rows carry their own ids while the agent row keeps only the last one
            // saved, so a new id must be free in both tables.
            if (!q || !q->OpenSQL("SELECT COALESCE(MAX(m), 0) + 1 FROM (SELECT MAX(KJYWRID) AS m FROM KJYWRXXB "
                                  "UNION ALL SELECT MAX(KJYWRID) FROM KJYWRXXBMFB)"))
                throw std::runtime_error("分配扣缴义务人编号失败！");
            q->GetFirstText(next);
            q->Close();
            long long id = 0;
            if (!tryParseInt(next, id)) throw std::runtime_error("分配扣缴义务人编号失败！");
            // The property holds 32 bits, so the range is checked before the number is narrowed.
            if (id <= 0 || id > INT32_MAX) throw std::runtime_error("分配扣缴义务人编号失败！");
            setIdDirect(static_cast<std::int32_t>(id));
            idAssigned = true;
        }
        // Read back from the record, so a given id and a newly assigned one take the same way from
        // here.
        const std::int32_t id = info->GetKJYWRID();
        const bool deptExists =
            hasRow(db, "SELECT 1 FROM KJYWRXXBMFB WHERE KJYWRID = ?", {std::int64_t{id}});
        if (!writeRow(db, info, "KJYWRXXB", mainExists, "KJYWRBM", "KJYWRBM", AgentColumn::Main))
            throw std::runtime_error("处理扣缴义务人信息出错：保存扣缴义务人信息表数据出错！");
        if (!writeRow(db, info, "KJYWRXXBMFB", deptExists, "KJYWRID", "KJYWRID", AgentColumn::Department))
            throw std::runtime_error("处理扣缴义务人信息出错：保存扣缴义务人部门信息表数据出错！");
        if (!trans.commit()) throw std::runtime_error("提交数据库事务失败！");
        return true;
    } catch (const std::exception& e) {
        errMsg = e.what();
        // Only an id assigned in this call is taken back; one the record brought along stays.
        // Otherwise the next save would take the number for that of a stored department instead of
        // asking for a free one.
        if (idAssigned) setIdDirect(0);
        LogError(std::string("[AgentStore.Save]") + errMsg);
        return false;
    }
}

// Opens no transaction itself although it changes two tables in separate statements, so the caller
// has to have one open and to roll it back when this throws.
void RemoveKjywrInfo(IDBMechanism* db, std::int32_t id, const std::string& kjywrbm, bool keepRows) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd) throw std::runtime_error("创建数据库命令失败！");
    auto exec = [&](const char* sql, const BoundValues& values) {
        std::string err;
        if (!ExecCommand(cmd.get(), sql, values, err)) throw std::runtime_error("执行数据库操作失败：" + err);
    };
    // Gives the first column as text. It stays empty when no row came, which the callers treat
    // like "0".
    auto count = [&](const char* sql) {
        ComPtr<IDBQuery> q;
        db->NewQuery(0, q);
        if (!q) throw std::runtime_error("创建数据库查询失败！");
        std::string err, text;
        if (!OpenQuery(q.get(), sql, {kjywrbm}, err)) throw std::runtime_error("查询数据库失败：" + err);
        if (!q->Eof()) q->GetFirstText(text);
        q->Close();
        return text;
    };
    if (keepRows) {
        exec("UPDATE KJYWRXXBMFB SET YXBZ = 0 WHERE KJYWRID = ?", {std::int64_t{id}});
        // Counted after the update, so the row just marked no longer counts. With two valid
        // departments "1" is left and the agent row stays valid; with a single one "0" is left and
        // the agent row is marked too.
        const std::string valid = count("SELECT COUNT(*) FROM KJYWRXXBMFB WHERE KJYWRBM = ? AND YXBZ <> 0");
        if (valid == "0" || valid.empty()) exec("UPDATE KJYWRXXB SET YXBZ = 0 WHERE KJYWRBM = ?", {kjywrbm});
        return;
    }
    exec("DELETE FROM KJYWRXXBMFB WHERE KJYWRID = ?", {std::int64_t{id}});
    // Counts invalid departments as well, unlike the branch above: the agent row stays as long as
    // one department row still refers to it.
    const std::string left = count("SELECT COUNT(*) FROM KJYWRXXBMFB WHERE KJYWRBM = ?");
    if (left == "0" || left.empty()) exec("DELETE FROM KJYWRXXB WHERE KJYWRBM = ?", {kjywrbm});
}

}  // namespace qwt
