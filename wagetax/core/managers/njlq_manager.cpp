/*
 * Loads annuity rows into records, builds the INSERT, UPDATE and DELETE of one record, and swaps
 * coded columns for readable text. A load hands columns to DoReadField one by one; the shared
 * reader gets the first chance and the annuity columns follow. SaveObject picks a builder by
 * SAVETYPE and passes the finished statement on to be run. A statement is SQL text with question
 * marks plus a list of values, so the two must be changed together and in the same order. The
 * builders throw on a bad record, and SaveObject turns that into -1.
 */
#include "wagetax/core/managers/njlq_manager.h"

#include <exception>
#include <stdexcept>
#include <unordered_map>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/taxitem_njlq.h"

namespace qwt::wagetax {

namespace {

// Shared by the check SaveObject makes up front and the exception AnnuityParts throws, so a
// refusal reads the same by either route.
constexpr const char* kForeignAnnuityMsg = "传入的税收对象不支持年金领取接口。";

// The income column carries the alias B, so it resolves only in a query that names a table B.
const OwnTableItemFacts kAnnuityFacts{"QWT_YKYJ_NJLQMXB", "QWT_YKYJ_NJLQJSB", "B.SRE", &IsRecordOf<IQWT_YKYJ_TaxItemNJLQ>,
                                      kForeignAnnuityMsg};

// A plain function, so that its address can be stored in ItemClass.
ComPtr<IQWT_YKYJ_TaxItem> newAnnuityRecord() { return makeCom<TQWT_YKYJ_TaxItemNJLQ>(); }

// The annuity record and its other deductions; raises for a record of another item.
struct AnnuityParts {
    // Both pointers hold their objects for the life of this struct; the raw r and o taken from
    // them in the methods below must not outlive it.
    ComPtr<IQWT_YKYJ_TaxItemNJLQ> record;
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    explicit AnnuityParts(IQWT_YKYJ_TaxItem* item) : record(queryAs<IQWT_YKYJ_TaxItemNJLQ>(item)) {
        if (!record) throw std::invalid_argument(kForeignAnnuityMsg);
        record->GetBQQTKC(other);
        // A record of the right kind without its deductions is a broken record, not a wrong
        // argument, hence the different exception type.
        if (!other) throw std::logic_error("年金领取的其他扣除不存在。");
    }
};

// The month and item of a record: the annuity key is the payee's month, not its period.
BoundValues monthKey(IQWT_YKYJ_TaxItem* item) {
    // The values follow the order KJYWRID, NSRID, SDYF, SDXM, which the WHERE clauses of
    // GetDeleteSQL and GetUpdateSQL repeat.
    std::string nsrid, sdyf, sdxm;
    item->GetNSRID(nsrid);
    item->GetSDYF(sdyf);
    item->GetSDXM(sdxm);
    return {std::int64_t{item->GetKJYWRID()}, nsrid, sdyf, sdxm};
}

ComPtr<INJLQFSCodeDict> receivingModes() { return GetCodeDict(&ICodeDictService::GetNJLQFSCodeDict); }
ComPtr<INJLQYYCodeDict> receivingReasons() { return GetCodeDict(&ICodeDictService::GetNJLQYYCodeDict); }

// Dereferences the column without a check, so callers test it for null first.
std::string propOf(IColumnInfo* column) {
    std::string prop;
    column->GetPropName(prop);
    return prop;
}

}  // namespace

TQWT_YKYJ_TaxItemManagerNJLQ::TQWT_YKYJ_TaxItemManagerNJLQ() : BusinessObjectOn<TQWT_YKYJ_OwnTableItemManager, IQWT_YKYJ_TaxItemManagerNJLQ>(kAnnuityFacts) {
    ItemClass = &newAnnuityRecord;
    // Code and name come from the same 0110 entry; change both getters together.
    SDXM = ItemCode(&ISDXMCodeDict::Get0110DM);
    TempletName = ItemCode(&ISDXMCodeDict::Get0110MC);
}

void TQWT_YKYJ_TaxItemManagerNJLQ::DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) {
    if (ReadCommonField(field, value, item)) return;
    enum Column { YWSJFE, QBJFE, FTYFS, SFYCXLQ, LQFS, LQYY, SYJKBX, SYYLBX, QT };
    // Built once, on the first call that gets this far. The match is exact and case-sensitive, so
    // "lqfs" would find nothing.
    static const std::unordered_map<std::string, Column> columns = {
        {"YWSJFE", YWSJFE}, {"QBJFE", QBJFE},   {"FTYFS", FTYFS},   {"SFYCXLQ", SFYCXLQ}, {"LQFS", LQFS},
        {"LQYY", LQYY},     {"SYJKBX", SYJKBX}, {"SYYLBX", SYYLBX}, {"QT", QT}};
    const auto it = columns.find(field);
    // A column unknown here is dropped before the record is examined, so it raises nothing even
    // for a record of another item.
    if (it == columns.end()) return;
    AnnuityParts annuity(item);
    auto* r = annuity.record.get();
    auto* o = annuity.other.get();
    switch (it->second) {
        case YWSJFE: r->SetYWSJFE(StoredAmount(value)); break;
        case QBJFE: r->SetQBJFE(StoredAmount(value)); break;
        case FTYFS: r->SetFTYFS(StoredInteger(value)); break;
        case SFYCXLQ: r->SetSFYCXLQ(StoredInteger(value)); break;
        case LQFS: r->SetLQFS(StoredText(value)); break;
        case LQYY: r->SetLQYY(StoredText(value)); break;
        // The last three columns belong to the deductions object, not to the annuity record
        // itself.
        case SYJKBX: o->SetSYJKBX(StoredAmount(value)); break;
        case SYYLBX: o->SetSYYLBX(StoredAmount(value)); break;
        case QT: o->SetQT(StoredAmount(value)); break;
    }
}

void TQWT_YKYJ_TaxItemManagerNJLQ::GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    AnnuityParts annuity(item);
    auto* r = annuity.record.get();
    auto* o = annuity.other.get();
    std::string table, kjyf, bz, lqfs, lqyy;
    GetTableName(table);
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    r->GetLQFS(lqfs);
    r->GetLQYY(lqyy);
    // PeriodKey has to supply the first six values: KJYWRID, NSRID, QSRQ, ZZRQ, SDYF and SDXM. The
    // 23 added below bring the list to 29, one for each question mark.
    BoundValues values = PeriodKey(item);
    values.insert(values.end(),
                  {kjyf, std::int64_t{item->GetSJLY()}, StoredMoney(item->GetSRE()), StoredMoney(r->GetYWSJFE()),
                   StoredMoney(r->GetQBJFE()), std::int64_t{r->GetFTYFS()}, std::int64_t{r->GetSFYCXLQ()},
                   StoredMoney(item->GetMSSD()), StoredMoney(o->GetNJ()), StoredMoney(o->GetSYJKBX()),
                   StoredMoney(o->GetSYYLBX()), StoredMoney(o->GetQT()), StoredMoney(item->GetQTJE()),
                   StoredMoney(o->GetBQQTKCHJ()), StoredMoney(item->GetKCJJCHJ()), StoredMoney(item->GetZYKCDJZE()),
                   StoredMoney(item->GetJMSE()), StoredMoney(item->GetYKJSE()), std::int64_t{item->GetGXBZ()}, bz,
                   StoredMoney(o->GetJCFY()), lqfs, lqyy});
    out.sql = "INSERT INTO " + table +
              "(KJYWRID, NSRID, QSRQ, ZZRQ,"
              "SDYF, SDXM, KJYF, SJLY, SRE, YWSJFE, QBJFE, FTYFS, SFYCXLQ, MSSD, NJ, SYJKBX, SYYLBX,"
              "QT, QTJE, BQQTKCHJ, KCJJCHJ, ZYKCDJZE, JMSE, YKJSE, GXBZ, BZ, JCFY, LQFS, LQYY) VALUES(?, ?, ?, ?,"
              " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    out.values = std::move(values);
}

// Needs just the common interface, so it builds no AnnuityParts. Period dates are not in the
// condition: rows of one payee, month and item go together even if their dates differ.
void TQWT_YKYJ_TaxItemManagerNJLQ::GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    std::string table;
    GetTableName(table);
    out.sql = "DELETE FROM " + table + " WHERE KJYWRID = ? AND NSRID = ? " + "AND SDYF = ? AND SDXM = ?";
    out.values = monthKey(item);
}

void TQWT_YKYJ_TaxItemManagerNJLQ::GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    AnnuityParts annuity(item);
    auto* r = annuity.record.get();
    auto* o = annuity.other.get();
    std::string table, kjyf, bz, lqfs, lqyy;
    GetTableName(table);
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    r->GetLQFS(lqfs);
    r->GetLQYY(lqyy);
    // The 23 values of the SET list come first because its question marks precede those of the
    // WHERE clause; the four key values make 27. QSRQ and ZZRQ are not among them, so an update
    // leaves the stored dates as they were.
    BoundValues values{kjyf,
                       std::int64_t{item->GetSJLY()},
                       StoredMoney(item->GetSRE()),
                       StoredMoney(r->GetYWSJFE()),
                       StoredMoney(r->GetQBJFE()),
                       std::int64_t{r->GetFTYFS()},
                       std::int64_t{r->GetSFYCXLQ()},
                       StoredMoney(item->GetMSSD()),
                       StoredMoney(o->GetNJ()),
                       StoredMoney(o->GetSYJKBX()),
                       StoredMoney(o->GetSYYLBX()),
                       StoredMoney(o->GetQT()),
                       StoredMoney(item->GetQTJE()),
                       StoredMoney(o->GetBQQTKCHJ()),
                       StoredMoney(item->GetKCJJCHJ()),
                       StoredMoney(item->GetZYKCDJZE()),
                       StoredMoney(item->GetJMSE()),
                       StoredMoney(item->GetYKJSE()),
                       std::int64_t{item->GetGXBZ()},
                       bz,
                       StoredMoney(o->GetJCFY()),
                       lqfs,
                       lqyy};
    const BoundValues key = monthKey(item);
    values.insert(values.end(), key.begin(), key.end());
    out.sql = "UPDATE " + table +
              " SET KJYF = ?, SJLY = ?, "
              "SRE = ?, YWSJFE = ?, QBJFE = ?, FTYFS = ?, SFYCXLQ = ?, "
              "MSSD = ?, NJ = ?, SYJKBX = ?, SYYLBX = ?, QT = ?, QTJE = ?, "
              "BQQTKCHJ = ?, KCJJCHJ = ?, ZYKCDJZE = ?, JMSE = ?, YKJSE = ?, "
              "GXBZ = ?, BZ = ?, JCFY = ?, LQFS = ?, LQYY = ? WHERE KJYWRID = ? AND NSRID = ? AND SDYF = ? AND SDXM = ?";
    out.values = std::move(values);
}

std::int32_t TQWT_YKYJ_TaxItemManagerNJLQ::SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) {
    TraceScope trace(TraceName("SaveObject"));
    try {
        // Clears what an earlier call left, so an error found afterwards belongs to this save.
        ErrorInfo->Reset();
        if (!SupportsRecord(item)) {
            ErrorInfo->SetError(1, kForeignAnnuityMsg);
            return -1;
        }
        const std::string saveType = ParamOf(options, "SAVETYPE");
        // Must run before the statement is built: the builders copy the item's values, and a later
        // change to the item would not reach the row.
        MarkForCalculation(item, saveType);
        SaveStatement statement;
        // The comparison is exact, so "insert" matches nothing. With an unmatched type the
        // statement stays empty and is handed on like that.
        if (saveType == "INSERT")
            GetInsertSQL(item, statement);
        else if (saveType == "DELETE")
            GetDeleteSQL(item, statement);
        else if (saveType == "UPDATE")
            GetUpdateSQL(item, statement);
        return SaveStatementOfRecord(statement, saveType);
    } catch (const std::exception& e) {
        Fail("SaveObject", e.what());
        return -1;
    }
}

void TQWT_YKYJ_TaxItemManagerNJLQ::DoGetTextByColumn(const std::string& value, IColumnInfo* column,
                                                     std::string& out) {
    // propOf cannot take a null column, so that case is left to the base.
    if (!column) return TQWT_YKYJ_TaxItemManager::DoGetTextByColumn(value, column, out);
    const std::string prop = propOf(column);
    try {
        if (sameText(prop, "SFYCXLQ")) {
            // Anything but 1 and 0 shows as blank, including the -1 that DoSetTextByColumn stores
            // for unrecognised text.
            out = value == "1" ? "是" : value == "0" ? "否" : "";
            return;
        }
        if (sameText(prop, "LQFS")) {
            // Cleared first, so that text left in the caller's string cannot pass for the name of
            // this code.
            out.clear();
            receivingModes()->GetNameByCode(value, out);
            return;
        }
        if (sameText(prop, "LQYY")) {
            out.clear();
            receivingReasons()->GetNameByCode(value, out);
            return;
        }
    } catch (const std::exception& e) {
        // A failed lookup shows the raw code and is logged; the display goes on without an error
        // for the user.
        out = value;
        LogError("[" + TraceName("DoGetTextByColumn") + "]" + e.what());
        return;
    }
    TQWT_YKYJ_TaxItemManager::DoGetTextByColumn(value, column, out);
}

bool TQWT_YKYJ_TaxItemManagerNJLQ::DoSetTextByColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column,
                                                     const std::string& text) {
    if (!item || !column) return TQWT_YKYJ_TaxItemManager::DoSetTextByColumn(item, column, text);
    const std::string prop = propOf(column);
    std::string code;
    if (sameText(prop, "LQFS")) {
        // Here a failing lookup is not caught, unlike in DoGetTextByColumn; the exception reaches
        // the caller and the property keeps its old value.
        receivingModes()->GetCodeByName(text, code);
        item->SetPropValueByName("LQFS", code);
        return true;
    }
    if (sameText(prop, "SFYCXLQ")) {
        // "是" is stored as 1, "否" as 0 and other text, blank included, as -1.
        item->SetPropValueByName("SFYCXLQ", text == "是" ? "1" : text == "否" ? "0" : "-1");
        return true;
    }
    if (sameText(prop, "LQYY")) {
        receivingReasons()->GetCodeByName(text, code);
        item->SetPropValueByName("LQYY", code);
        return true;
    }
    return TQWT_YKYJ_TaxItemManager::DoSetTextByColumn(item, column, text);
}

// Counts the agent's rows over all months, since the query has no month condition. A failure gives
// -1, which keeps it apart from a true count of 0.
std::int32_t TQWT_YKYJ_TaxItemManagerNJLQ::CountAgentRecords() {
    TraceScope trace(TraceName("CountAgentRecords"));
    try {
        std::string table, reason, count;
        GetTableName(table);
        ComPtr<IDBQuery> query;
        WagetaxDatabase()->NewQuery(0, query);
        if (!OpenQuery(query.get(), "SELECT COUNT(1) FROM " + table + " WHERE KJYWRID = ?",
                       {std::int64_t{RequiredAgentId()}}, reason))
            throw std::runtime_error(reason);
        query->GetFirstText(count);
        query->Close();
        // Empty text counts as 0; text that is not a number makes stoi throw and ends in -1.
        return count.empty() ? 0 : std::stoi(count);
    } catch (const std::exception& e) {
        Fail("CountAgentRecords", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
