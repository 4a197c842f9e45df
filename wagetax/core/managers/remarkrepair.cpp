/*
 * Replaces a text inside the BZ column of one agent's item rows. RewriteRemark supplies the
 * manager's own table and the agent's id, and turns an exception into a reported failure and -1.
 * RewriteRemarkRows selects the matching rows first, then writes them back one by one by their key
 * inside a single transaction; an exception leaves before the commit, so no row keeps a partial
 * repair.
 */
#include "wagetax/core/managers/remarkrepair.h"

#include <stdexcept>

#include "kernel/db/declared.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace remark_detail {

// The tables an item manager may hand over: a table name never comes from outside, but it is
// part of the statement, so only these are taken.
constexpr const char* kRemarkTables[] = {"QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB"};

// A missing row, an absent column and a null all read as empty text, so callers need no checks of
// their own.
std::string RowText(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> v;
    std::string out;
    if (row && row->GetValueByName(field, v) && v && !v->IsNull()) v->AsText(out);
    return out;
}

}  // namespace remark_detail

using namespace remark_detail;

std::int32_t RewriteRemarkRows(IDBMechanism* db, const std::string& table, std::int32_t agent,
                               const std::string& oldText, const std::string& newText, IProgressView* progress) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    bool known = false;
    for (const char* t : kRemarkTables) known = known || table == t;
    if (!known) throw std::invalid_argument("备注修复不支持的表：" + table);
    // Months compare as text: '202101' sorts after '202012', while '202012' itself stays out. The
    // ESCAPE clause has to name the same character that LikeContainsPattern puts into the bound
    // pattern.
    std::string select = " SELECT * FROM " + table + " T WHERE SDYF > '202012' AND BZ LIKE ? ESCAPE '\\' AND T.KJYWRID = ?";
    // The filter refers to the alias T and may bring no placeholder of its own, since just two
    // values are bound below.
    if (db->TableExists("QWT_YKYJ_SBZB")) select += UndeclaredMonthFilter("T");
    const std::string update =
        "UPDATE " + table + " SET BZ = ? WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ? AND SDXM = ? AND WYID = ?";
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    if (!OpenQuery(query.get(), select, {LikeContainsPattern(oldText), std::int64_t{agent}}, reason))
        throw std::runtime_error("读取备注失败：" + reason);
    // With nothing to repair the function ends before a transaction is opened.
    if (query->Eof()) {
        LogInfo("表中没有需要修复的数据");
        return 0;
    }
    TransactionGuard transaction(db);
    std::int32_t counter = 0;
    // The counter counts rows, not replacements: a remark holding the old text twice adds one.
    for (; !query->Eof(); query->Next(), ++counter) {
        if (progress) {
            progress->SetPosition(counter);
            progress->ProcessMessages();
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        const std::string remark = replaceAll(RowText(row.get(), "BZ"), oldText, newText);
        // The values follow the placeholders in order: the new remark, then the five key columns.
        if (!ExecCommand(command.get(), update,
                         {remark, std::int64_t{agent}, RowText(row.get(), "NSRID"), RowText(row.get(), "SDYF"),
                          RowText(row.get(), "SDXM"), RowText(row.get(), "WYID")},
                         reason))
            throw std::runtime_error("修复备注失败：" + reason);
    }
    query->Close();
    transaction.commit();
    return counter;
}

std::int32_t TQWT_YKYJ_TaxItemManager::RewriteRemark(const std::string& oldText, const std::string& newText,
                                                     IProgressView* progress, std::int32_t& changed) {
    TraceScope trace(TraceName("RewriteRemark"));
    changed = 0;
    try {
        std::string table;
        GetTableName(table);
        // If this throws, the assignment never happens and changed keeps the 0 set above.
        changed = RewriteRemarkRows(WagetaxDatabase().get(), table, RequiredAgentId(), oldText, newText, progress);
        return 0;
    } catch (const std::exception& e) {
        Fail("RewriteRemark", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
