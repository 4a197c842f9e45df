/*
 * Builds and runs the statements for one summary row, taking column names and values from the
 * properties of the row object. Save settles the save type, lets Statement produce the text with
 * its values in the order of the marks, and passes both to ExecCommand. Database failures are
 * logged with statement and reason, while the error record gets a short text. A missing key
 * property or an amount that does not parse is raised as an exception instead and leaves Save
 * uncaught.
 */
#include "kernel/db/summaryrows.h"

#include <stdexcept>

#include "kernel/bo/businessobject.h"
#include "kernel/db/declarestore.h"
#include "kernel/log.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// The marks stand in the order in which Key lists its values; the two must change together. The
// leading space lets the condition follow a table name or a SET list directly.
constexpr const char* kSummaryKeyWhere = " WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ?";

// The comparison is case-sensitive: a key property published in another case would land in the SET
// list.
bool summaryKeyColumn(const std::string& column) {
    return column == "KJYWRID" || column == "SDYF" || column == "SDXM";
}

// An amount goes through its text so that it is rounded as a decimal, half up: 12.345 is bound as
// the real 12.35. A text that does not parse raises, so no substitute amount is stored.
BoundValue summaryValue(IBusinessObject* row, int index) {
    if (row->GetPropDataType(index) != static_cast<int>(PropKind::Currency)) return DeclareStoredValue(row, index);
    std::string text;
    row->GetPropValue(index, text);
    const auto money = Currency::parse(text);
    if (!money) throw std::invalid_argument("金额【" + text + "】无效。");
    return money->round2(RoundMode::HalfUp).toDouble();
}

BoundValue summaryProp(IBusinessObject* row, const char* name) {
    const int index = row->IndexOfProp(name);
    if (index < 0) throw std::invalid_argument(std::string("汇总记录缺少属性") + name);
    return summaryValue(row, index);
}

}  // namespace

std::string SummaryRowTable::SelectRowSql() const { return "SELECT * FROM " + table_ + kSummaryKeyWhere; }

BoundValues SummaryRowTable::Key(IBusinessObject* row) const {
    return {summaryProp(row, "KJYWRID"), summaryProp(row, "SDYF"), summaryProp(row, "SDXM")};
}

bool SummaryRowTable::Statement(IBusinessObject* row, const std::string& saveType, std::string& sql,
                                BoundValues& values) const {
    values.clear();
    const int count = row->GetPropCount();
    if (saveType == "INSERT") {
        std::string columns, marks;
        for (int i = 0; i < count; ++i) {
            std::string name;
            row->GetPropName(i, name);
            // Name, mark and value are added in one pass, so the n-th mark gets the n-th value:
            // properties A and B give (A, B) VALUES (?, ?). Names go into the text as they are and
            // must be columns of the table.
            columns += (i ? ", " : "") + name;
            marks += i ? ", ?" : "?";
            values.push_back(summaryValue(row, i));
        }
        sql = "INSERT INTO " + table_ + " (" + columns + ") VALUES (" + marks + ")";
        return true;
    }
    if (saveType == "UPDATE") {
        std::string sets;
        for (int i = 0; i < count; ++i) {
            std::string name;
            row->GetPropName(i, name);
            if (summaryKeyColumn(name)) continue;
            // The separator depends on sets, not on i: when the first property is a skipped key
            // column, testing i would leave a leading comma.
            sets += (sets.empty() ? "" : ", ") + name + " = ?";
            values.push_back(summaryValue(row, i));
        }
        // The key values go last because the WHERE marks follow those of the SET list.
        const BoundValues key = Key(row);
        values.insert(values.end(), key.begin(), key.end());
        sql = "UPDATE " + table_ + " SET " + sets + kSummaryKeyWhere;
        return true;
    }
    if (saveType == "DELETE") {
        values = Key(row);
        sql = "DELETE FROM " + table_ + kSummaryKeyWhere;
        return true;
    }
    return false;
}

std::int32_t SummaryRowTable::Save(IDBMechanism* db, IBusinessObject* row, const std::string& params,
                                   IDBCommand* command, IErrorInfo* error, const std::string& tag) const {
    // Statement compares the type exactly, so it is trimmed and upper-cased first.
    std::string saveType = upperCase(trim(KeyValueOf(params, "SAVETYPE")));
    std::string reason;
    if (saveType == "INSERT") {
        const std::string select = SelectRowSql();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!OpenQuery(query.get(), select, Key(row), reason)) {
            LogError(tag + ".SaveObject报错：" + select + "，原因：" + reason);
            error->SetError(1, "数据查询出错。");
            return -1;
        }
        // Only an INSERT is looked up first; with a stored row it becomes an UPDATE, so saving the
        // same key again overwrites the row.
        if (!query->Eof()) saveType = "UPDATE";
        query->Close();
    }
    std::string sql;
    BoundValues values;
    if (!Statement(row, saveType, sql, values)) {
        // No statement for it: nothing is saved, and the caller hears why instead of a success.
        error->SetError(1, "保存参数【" + params + "】的保存类型无效，应为INSERT、UPDATE或DELETE。");
        LogError(tag + ".SaveObject报错：保存类型【" + saveType + "】无效。");
        return -1;
    }
    // Declared outside the if so that a command made here lives until ExecCommand has finished;
    // command itself only borrows it.
    ComPtr<IDBCommand> own;
    if (!command) {
        db->NewCommand(0, own);
        command = own.get();
    }
    if (!ExecCommand(command, sql, values, reason)) {
        LogError(tag + ".SaveObject报错：" + sql + "，原因：" + reason);
        error->SetError(1, "数据保存出错。");
        return -1;
    }
    return 0;
}

// A null error is accepted here: the text is then only logged.
std::int32_t SummaryRowsCaught(IErrorInfo* error, const std::string& tag, const char* operation, const char* what) {
    const std::string text = "[" + tag + "." + operation + "]" + what;
    LogError(text);
    if (error) error->SetError(1000001, text);
    return -1;
}

// A query that opens without rows is still returned, so a caller tells an empty result (Eof at
// once) from a failure (null). The caller closes the query, and error must not be null, as a
// failure is set on it.
ComPtr<IDBQuery> OpenSummaryRows(IDBMechanism* db, const std::string& sql, const BoundValues& values,
                                 const std::string& logPrefix, IErrorInfo* error) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (OpenQuery(query.get(), sql, values, reason)) return query;
    LogError(logPrefix + sql + "，原因：" + reason);
    error->SetError(1, "数据查询出错。");
    return nullptr;
}

}  // namespace qwt
