/*
 * Finds the detail rows behind one calculated row and returns them as JSON text. QueryCalcItemMX
 * checks the record, then DoQueryMXInfo has statementFor choose the SQL and its values by income
 * item and opens it, and DoBuildResult reads the rows out. The two steps share query_, so
 * DoBuildResult is of use only after DoQueryMXInfo has returned true. One query object serves
 * successive calls, each result being closed once it has been read.
 */
#include "wagetax/core/calc/querymgr.h"

#include <exception>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kQueryClass = "TQWT_YKYJ_QueryManager";
// The code LastError carries when the statement cannot be opened; a rejected record gets code 1
// instead.
constexpr std::int32_t kQueryFailed = 1000002;
constexpr const char* kNoRecord = "查询对象没有！";
constexpr const char* kNoItem = "查询对象无所得项目！";

std::string queryTag(const char* operation) { return std::string(kQueryClass) + "." + operation; }

// The statements of the items; the table names come first (from our constants or the item
// managers), every value is bound.
constexpr const char* kJoinKeys =
    " ON A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM";
// Its three marks take the first three entries of values in statementFor. Conditions appended
// after it add their values in the same order.
constexpr const char* kWhere = " WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.NSRID = ?";

// The left join keeps a detail row that has no previous-period row; LJSRE and LSMSSR are then
// NULL.
std::string wageGroupSql(const std::string& a) {  // no item-code condition
    return "SELECT A.*, B.SRE AS LJSRE, B.MSSR AS LSMSSR FROM " + a + " A LEFT JOIN " + kWyljb + " B" + kJoinKeys +
           kWhere;
}

std::string bonusSql(const std::string& a) {
    return "SELECT A.*, B.SRE AS LJSRE, B.MSSR AS LSMSSR, YGZXJSDYJCFYECE FROM " + a + " A LEFT JOIN " + kWyljb +
           " B" + kJoinKeys + kWhere + " AND A.SDXM = ?";
}

// WYID is part of the join as well as of the filter, so each payment meets its own result row and
// not another payment of the same payee, month and item.
std::string oneOffLabourSql(const std::string& a, const std::string& b) {
    return "SELECT A.* FROM " + a + " A, " + b + " B" + kJoinKeys + " AND A.WYID = B.WYID" + kWhere +
           " AND A.SDXM = ? AND A.WYID = ?";
}

// Unlike the left joins above, this returns a detail row only when a result row with the same keys
// exists.
std::string resultJoinSql(const std::string& a, const std::string& b) {
    return "SELECT A.* FROM " + a + " A, " + b + " B" + kJoinKeys + kWhere + " AND A.SDXM = ?";
}

std::string internalRetirementSql(const std::string& a, const std::string& b) {
    return "SELECT A.*, B.DYGZ AS DYGZ FROM " + a + " A, " + b + " B" + kJoinKeys + kWhere + " AND A.SDXM = ?";
}

// withRowId adds a fifth mark, so the caller must bind a row id exactly when it passes true.
std::string otherItemSql(const std::string& a, bool withRowId) {
    return "SELECT A.*, B.SRE AS LJSRE, B.MSSR AS LSMSSR FROM " + a + " A LEFT JOIN " + kWyljb + " B" + kJoinKeys +
           kWhere + " AND A.SDXM = ? " + (withRowId ? " AND A.WYID = ?" : "");
}

// Holds the dictionary's reader and not the code itself, so the table can be constexpr while the
// codes are read at query time.
struct ResultPair {
    void (ISDXMCodeDict::*code)(std::string&);
    CalcItemKind kind;
    bool internalRetirement;
};

// The items whose detail rows are joined with their own results, in the order they are tried.
constexpr ResultPair kResultPairs[] = {
    {&ISDXMCodeDict::Get0110DM, CalcItemKind::NJLQ, false},
    {&ISDXMCodeDict::Get0108DM, CalcItemKind::JCLDHTYCXBC, false},
    {&ISDXMCodeDict::Get0112DM, CalcItemKind::YQFZRSR, false},
    {&ISDXMCodeDict::Get0113DM, CalcItemKind::DWDJXZGSF, false},
    {&ISDXMCodeDict::Get0111DM, CalcItemKind::TQTX, false},
    {&ISDXMCodeDict::Get0107DM, CalcItemKind::NTBC, true},
    {&ISDXMCodeDict::Get0114DM, CalcItemKind::SSDYXSYYLJ, false},
};

}  // namespace

TQWT_YKYJ_QueryManager::TQWT_YKYJ_QueryManager() {
    // Made before anything that can fail, since the error paths use lastError_ without testing it.
    lastError_ = CreateErrorInfo();
    // The query is made with the manager when the database is there; else at the first query.
    try {
        ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
        if (db) db->NewQuery(0, query_);
    } catch (const std::exception& e) {
        LogError("[" + queryTag("Create") + "]" + e.what());
    }
}

std::int32_t TQWT_YKYJ_QueryManager::QueryCalcItemMX(IYKYJCalcItem* item, std::string& out) {
    TraceScope trace(queryTag("QueryCalcItemMX"));
    try {
        if (!item) {
            lastError_->SetError(1, kNoRecord);
            return -1;
        }
        std::string sdxm, name;
        item->GetSDXM(sdxm);
        // An empty code skips the lookup and leaves name empty. The name serves only as a test: a
        // code the dictionary gives no name for is refused just like an empty one.
        if (!sdxm.empty()) IncomeItemDict()->GetNameByCode(sdxm, name);
        if (sdxm.empty() || name.empty()) {
            lastError_->SetError(1, kNoItem);
            return -1;
        }
        if (!DoQueryMXInfo(item)) return -1;
        if (!DoBuildResult(out)) return -1;
        return 0;
    } catch (const std::exception& e) {
        LogError("[" + queryTag("QueryCalcItemMX") + "]" + e.what());
    }
    return -1;
}

// Each branch must leave as many values as its statement has marks, in the same order. The wage
// branch keeps the three set at the start, while a one-off labour payment ends with five: KJYWRID,
// sdyf, nsrid, sdzm, wyid.
void TQWT_YKYJ_QueryManager::statementFor(IYKYJCalcItem* item, std::string& sql, SqlValues& values) const {
    const auto [sdxm, sdzm, sdyf, nsrid, wyid] = KeyOf(item);
    values = {std::int64_t{item->GetKJYWRID()}, sdyf, nsrid};

    auto dict = IncomeItemDict();
    auto code = [&](void (ISDXMCodeDict::*reader)(std::string&)) {
        std::string c;
        (dict.get()->*reader)(c);
        return c;
    };
    // The first two are matched exactly, the others without regard to case.
    if (sdxm == code(&ISDXMCodeDict::Get0100DM)) {
        sql = wageGroupSql(DetailTableOf(CalcItemKind::Wage));
        return;
    }
    if (sdxm == code(&ISDXMCodeDict::Get0103DM)) {
        sql = bonusSql(DetailTableOf(CalcItemKind::QNJ));
        values.emplace_back(sdxm);
        return;
    }
    if (sameText(sdxm, code(&ISDXMCodeDict::Get0400DM))) {
        const std::string detail = DetailTableOf(CalcItemKind::Labor);
        // For this item sdzm is the value compared with A.SDXM, and it also decides between the
        // one-off result table, narrowed by wyid, and the cumulative one.
        values.emplace_back(sdzm);
        if (IsOneOffLabour(sdzm)) {
            sql = oneOffLabourSql(detail, kFgzxjJsb);
            values.emplace_back(wyid);
        } else {
            sql = resultJoinSql(detail, kFgzxjLjJsb);
        }
        return;
    }
    // The first matching code wins. Only the entry flagged internalRetirement uses the statement
    // that also brings DYGZ from the result table.
    for (const auto& pair : kResultPairs) {
        if (!sameText(sdxm, code(pair.code))) continue;
        const std::string detail = DetailTableOf(pair.kind);
        const char* result = ResultTableOf(pair.kind);
        sql = pair.internalRetirement ? internalRetirementSql(detail, result) : resultJoinSql(detail, result);
        values.emplace_back(sdxm);
        return;
    }
    // Author's remuneration, royalties and whatever else: the one-off rows with the previous
    // months' amounts; a row id narrows them to that payment.
    sql = otherItemSql(DetailTableOf(CalcItemKind::Labor), !wyid.empty());
    values.emplace_back(sdxm);
    // The same test as in the otherItemSql call: an empty wyid gives four marks and four values,
    // otherwise five of each.
    if (!wyid.empty()) values.emplace_back(wyid);
}

bool TQWT_YKYJ_QueryManager::DoQueryMXInfo(IYKYJCalcItem* item) {
    TraceScope trace(queryTag("DoQueryMXInfo"));
    try {
        auto db = CalcDB();
        // Covers a manager whose constructor could not make the query; once made, it is reused by
        // later calls.
        if (!query_) db->NewQuery(0, query_);
        std::string sql;
        SqlValues values;
        statementFor(item, sql, values);
        std::string error;
        // The logged statement shows question marks, since the values are bound separately.
        if (!OpenBound(query_.get(), sql, values, error)) {
            LogError(Format("TQWT_YKYJ_QueryManager.DoQueryMXInfo 执行SQL【%s】失败，原因：%s。", sql, error));
            lastError_->SetError(kQueryFailed, DbFailureMessage(kDbFailed, error));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogError("[" + queryTag("DoQueryMXInfo") + "]" + e.what());
    }
    return false;
}

bool TQWT_YKYJ_QueryManager::DoBuildResult(std::string& out) {
    TraceScope trace(queryTag("DoBuildResult"));
    try {
        // Members in column order, as the view shows them.
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        // Fetched once before the loop and read again after each Next, so the code relies on this
        // record following the query's current row.
        ComPtr<IDBRecord> record;
        query_->GetRecord(record);
        const int columns = record ? record->GetFieldCount() : 0;
        std::vector<std::string> names(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) record->GetFieldName(i, names[static_cast<std::size_t>(i)]);
        for (; !query_->Eof(); query_->Next()) {
            nlohmann::ordered_json row = nlohmann::ordered_json::object();
            // Members are set by column name, so if a name occurs twice in the result, the row has
            // one member holding the later column's value.
            for (int i = 0; i < columns; ++i) row[names[static_cast<std::size_t>(i)]] = TextAt(record.get(), i);
            rows.push_back(std::move(row));
        }
        query_->Close();
        // No indentation, and non-ASCII characters are escaped. The replace handler substitutes
        // invalid UTF-8 bytes, where the default handler would throw and lose the whole result. As
        // out is assigned only here, an earlier exception leaves the caller's string untouched.
        out = rows.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
        return true;
    } catch (const std::exception& e) {
        LogError("[" + queryTag("DoBuildResult") + "]" + e.what());
    }
    return false;
}

}  // namespace qwt::wagetax
