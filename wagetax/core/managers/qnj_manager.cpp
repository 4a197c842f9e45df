/*
 * Manages the bonus records kept in the table kQnjTableName, on top of the shared own-table
 * manager. That base picks the statement and calls the builders here, which take the record apart
 * through BonusParts and bind its amounts in the order of the SQL's columns. DoReadField goes the
 * other way, from a stored column to the record. Builders and reader may raise, whereas SaveObject
 * and ClearPreBonusDeductions catch failures and return -1. ClearPreBonusDeductions works on the
 * stored rows directly, without loading records.
 */
#include "wagetax/core/managers/qnj_manager.h"

#include <exception>

#include "kernel/db/declared.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/managers/repairrows.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/taxitem_qnj.h"

namespace qwt::wagetax {

namespace {

// The prefix in B.SRE is the alias that the income total's query gives the detail table; A is the
// result table there.
const OwnTableItemFacts kBonusFacts{kQnjTableName, "QWT_YKYJ_QNJMXJSB", "B.SRE", &IsRecordOf<IQWT_YKYJ_TaxItemQNJ>,
                                    "传入的税收对象不支持全年奖接口。"};

ComPtr<IQWT_YKYJ_TaxItem> newBonusRecord() { return makeCom<TQWT_YKYJ_TaxItemQNJ>(); }

// The bonus record and its other deductions; raises for a record of another item.
struct BonusParts {
    ComPtr<IQWT_YKYJ_TaxItemQNJ> record;
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    // Both pointers are set once construction succeeds, so code holding a BonusParts need not test
    // them.
    explicit BonusParts(IQWT_YKYJ_TaxItem* item) : record(queryAs<IQWT_YKYJ_TaxItemQNJ>(item)) {
        if (!record) throw std::invalid_argument("传入的税收对象不支持全年奖接口。");
        record->GetBQQTKC(other);
        if (!other) throw std::logic_error("全年奖的其他扣除不存在。");
    }
};

}  // namespace

// The base starts with the table facts only. The item code set here is what IsMySDXM and
// GetSDXMCondition compare and bind, so it must be in place before the manager is used.
TQWT_YKYJ_TaxItemManagerQNJ::TQWT_YKYJ_TaxItemManagerQNJ() : BusinessObjectOn<TQWT_YKYJ_OwnTableItemManager, IQWT_YKYJ_TaxItemManagerQNJ>(kBonusFacts) {
    ItemClass = &newBonusRecord;
    SDXM = ItemCode(&ISDXMCodeDict::Get0103DM);
    TempletName = kQnjCaption;
}

void TQWT_YKYJ_TaxItemManagerQNJ::DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) {
    // The shared columns come first; what is left is either an amount of the other deductions,
    // chosen as a setter, or the record's own YGZXJSDYJCFYECE.
    if (ReadCommonField(field, value, item)) return;
    using Setter = void (IQWT_YKYJ_BQQTKC::*)(Currency);
    Setter other = nullptr;
    if (field == "NJ")
        other = &IQWT_YKYJ_BQQTKC::SetNJ;
    else if (field == "SYJKBX")
        other = &IQWT_YKYJ_BQQTKC::SetSYJKBX;
    else if (field == "SYYLBX")
        other = &IQWT_YKYJ_BQQTKC::SetSYYLBX;
    else if (field == "QT")
        other = &IQWT_YKYJ_BQQTKC::SetQT;
    else if (field != "YGZXJSDYJCFYECE")
        return;
    // Taken apart only after the column is known, so an unknown column is passed over without
    // raising. Columns that are written but not listed above, such as BQQTKCHJ, are passed over
    // too.
    BonusParts bonus(item);
    if (other)
        (bonus.other.get()->*other)(StoredAmount(value));
    else
        bonus.record->SetYGZXJSDYJCFYECE(StoredAmount(value));
}

void TQWT_YKYJ_TaxItemManagerQNJ::GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    BonusParts bonus(item);
    std::string table, kjyf, bz;
    GetTableName(table);
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    BoundValues values = PeriodKey(item);
    auto* o = bonus.other.get();
    auto* r = bonus.record.get();
    // Twenty values follow the six of the key, 26 in all, matching the 26 columns and question
    // marks. JCFY stands last in both lists, apart from the other deductions; a new column must be
    // added at the same place in the columns and the values, plus one placeholder.
    values.insert(values.end(),
                  {kjyf, std::int64_t{item->GetSJLY()}, StoredMoney(item->GetSRE()), StoredMoney(item->GetMSSD()),
                   StoredMoney(o->GetNJ()), StoredMoney(o->GetSYJKBX()), StoredMoney(o->GetSYYLBX()),
                   StoredMoney(r->GetDYGZ()), StoredMoney(r->GetDYGZJCFY()), StoredMoney(r->GetYGZXJSDYJCFYECE()),
                   StoredMoney(o->GetQT()), StoredMoney(item->GetQTJE()), StoredMoney(o->GetBQQTKCHJ()),
                   StoredMoney(item->GetKCJJCHJ()), StoredMoney(item->GetZYKCDJZE()), StoredMoney(item->GetJMSE()),
                   StoredMoney(item->GetYKJSE()), std::int64_t{item->GetGXBZ()}, bz, StoredMoney(o->GetJCFY())});
    out.sql = "INSERT INTO " + table +
              " (KJYWRID,NSRID,QSRQ,ZZRQ,SDYF,SDXM,KJYF,SJLY,SRE,MSSD,NJ,SYJKBX,SYYLBX,DYGZ,DYGZJCFY,YGZXJSDYJCFYECE,QT,"
              "QTJE,"
              "BQQTKCHJ,KCJJCHJ,ZYKCDJZE,JMSE,YKJSE,GXBZ,BZ,JCFY) VALUES("
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
              "?,?, ?, ?, ?, ?, ?, ?)";
    // The output is filled only after every value has been read, so a getter that raises leaves no
    // half-built statement.
    out.values = std::move(values);
}

// Needs only the key, so the record is not taken apart here; the check that it belongs to this
// item is made in DoGetSaveSQL.
void TQWT_YKYJ_TaxItemManagerQNJ::GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    std::string table;
    GetTableName(table);
    out.sql = "DELETE FROM " + table + " WHERE KJYWRID=? AND NSRID=? " + "AND QSRQ=? AND ZZRQ=? AND SDYF=? AND SDXM=?";
    out.values = PeriodKey(item);
}

// The key columns are only matched, not changed. A record whose period or month was altered after
// loading would look for its new key and miss the old row.
void TQWT_YKYJ_TaxItemManagerQNJ::GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    BonusParts bonus(item);
    std::string table, kjyf, bz;
    GetTableName(table);
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    auto* o = bonus.other.get();
    auto* r = bonus.record.get();
    BoundValues values{kjyf,
                       std::int64_t{item->GetSJLY()},
                       StoredMoney(item->GetSRE()),
                       StoredMoney(item->GetMSSD()),
                       StoredMoney(o->GetNJ()),
                       StoredMoney(o->GetSYJKBX()),
                       StoredMoney(o->GetSYYLBX()),
                       StoredMoney(r->GetDYGZ()),
                       StoredMoney(r->GetDYGZJCFY()),
                       StoredMoney(r->GetYGZXJSDYJCFYECE()),
                       StoredMoney(o->GetQT()),
                       StoredMoney(item->GetQTJE()),
                       StoredMoney(o->GetBQQTKCHJ()),
                       StoredMoney(item->GetKCJJCHJ()),
                       StoredMoney(item->GetZYKCDJZE()),
                       StoredMoney(item->GetJMSE()),
                       StoredMoney(item->GetYKJSE()),
                       std::int64_t{item->GetGXBZ()},
                       bz,
                       StoredMoney(o->GetJCFY())};
    const BoundValues key = PeriodKey(item);
    // The key goes behind the twenty SET values because its placeholders stand in the WHERE clause
    // at the end.
    values.insert(values.end(), key.begin(), key.end());
    out.sql = "UPDATE " + table +
              " SET KJYF=?, SJLY=?, SRE=?, MSSD=?, NJ=?, SYJKBX=?,"
              "SYYLBX=?, DYGZ=?, DYGZJCFY=?, YGZXJSDYJCFYECE=?, QT=?, QTJE=?, BQQTKCHJ=?, "
              "KCJJCHJ=?, ZYKCDJZE=?, JMSE=?, YKJSE=?, GXBZ=?,"
              "BZ=?, JCFY=? WHERE KJYWRID=? AND NSRID=? AND QSRQ=? AND ZZRQ=? AND SDYF=? AND SDXM=?";
    out.values = std::move(values);
}

std::int32_t TQWT_YKYJ_TaxItemManagerQNJ::SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) {
    TraceScope trace(TraceName("SaveObject"));
    try {
        // The list save may raise, for instance when no list can be made; the handler turns that
        // into -1.
        return SaveThroughList(item, options);
    } catch (const std::exception& e) {
        Fail("SaveObject", e.what());
        return -1;
    }
}

// Takes the three deductions out of both totals before setting them to zero. With NJ 100, SYJKBX
// 0, SYYLBX 50, BQQTKCHJ 500 and KCJJCHJ 5500, the row ends with 350 and 5350. Rows with none of
// the three above zero are not selected, so a second run finds nothing more to subtract.
std::int32_t TQWT_YKYJ_TaxItemManagerQNJ::ClearPreBonusDeductions(std::int32_t& cleared) {
    TraceScope trace(TraceName("ClearPreBonusDeductions"));
    // Set before anything can fail, so the caller does not read an old count after an early
    // failure.
    cleared = 0;
    try {
        // Declared months stay as they were sent.
        const std::string where = " WHERE KJYWRID = ? AND (NJ > 0 OR SYJKBX > 0 OR SYYLBX > 0)" +
                                  (WagetaxDatabase()->TableExists("QWT_YKYJ_SBZB") ? UndeclaredMonthFilter(kQnjTableName)
                                                                                   : std::string());
        // Keep the subtractions ahead of the zeroing: a database that applies assignments from
        // left to right would otherwise subtract zeros and leave the totals too high. GXBZ is set
        // to 1 to mark the row as changed. If the table QWT_YKYJ_SBZB does not exist, the month
        // filter is left out and the condition covers all months of the agent.
        return RepairRows(kQnjTableName,
                          "BQQTKCHJ = BQQTKCHJ - NJ - SYJKBX - SYYLBX, KCJJCHJ = KCJJCHJ - NJ - SYJKBX - SYYLBX, "
                          "GXBZ = 1, NJ = 0, SYJKBX = 0, SYYLBX = 0",
                          where, {std::int64_t{RequiredAgentId()}}, TraceName("ClearPreBonusDeductions"), ErrorInfo.get(),
                          cleared);
    } catch (const std::exception& e) {
        Fail("ClearPreBonusDeductions", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
