/*
 * Totals, reads and saves the equity-incentive rows, filling in what the own-table base leaves to
 * each kind of income. The constructor gives the base the table facts, the item code and the
 * record factory. Stored rows come in one column at a time through DoReadField and go out as a
 * statement that GetInsertSQL, GetUpdateSQL or GetDeleteSQL fills. Columns and bound values are
 * matched by position alone, so a new column has to be added at the same place in the SQL text and
 * in the values.
 */
#include "wagetax/core/managers/gqjl_manager.h"

#include <exception>
#include <stdexcept>
#include <unordered_map>

#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/taxitem_gqjl.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kForeignEquityMsg = "传入的税收对象不支持股权激励接口。";

// The income expression names its columns through the alias B, so it works only in a query that
// gives the table this alias. A row with SRE 1000 and LJSRE 5000 counts as 6000.
const OwnTableItemFacts kEquityFacts{kGqjlDetailTable, kGqjlResultTable, "B.SRE + B.LJSRE",
                                     &IsRecordOf<IQWT_YKYJ_TaxItemGQJL>, kForeignEquityMsg};

ComPtr<IQWT_YKYJ_TaxItem> newEquityRecord() { return makeCom<TQWT_YKYJ_TaxItemGQJL>(); }

// Throws instead of returning null, so DoReadField and the insert and update builders use the
// result unchecked.
ComPtr<IQWT_YKYJ_TaxItemGQJL> equityRecord(IQWT_YKYJ_TaxItem* item) {
    auto record = queryAs<IQWT_YKYJ_TaxItemGQJL>(item);
    if (!record) throw std::invalid_argument(kForeignEquityMsg);
    return record;
}

}  // namespace

TQWT_YKYJ_TaxItemManagerGQJL::TQWT_YKYJ_TaxItemManagerGQJL() : BusinessObjectOn<TQWT_YKYJ_OwnTableItemManager, IQWT_YKYJ_TaxItemManagerGQJL>(kEquityFacts) {
    ItemClass = &newEquityRecord;
    SDXM = ItemCode(&ISDXMCodeDict::Get0109DM);
    TempletName = "个人股权激励收入";
    LogOnlySaveFaults = true;
}

Currency TQWT_YKYJ_TaxItemManagerGQJL::GetTotalYKJSE() {
    TraceScope trace(TraceName("GetTotalYKJSE"));
    try {
        std::string table, condition;
        GetTableName(table);
        BoundValues values{std::int64_t{RequiredAgentId()}, CurrentMonth()};
        // Runs before the query text is joined, since it fills both the condition and its values.
        // Anything it binds must come after the agent and the month, because the condition stands
        // last in the text.
        GetSDXMCondition(condition, values);
        // SUM over no rows is NULL and stays NULL after adding 0.00, so an empty month reaches
        // FirstAmount as NULL and not as zero.
        return FirstAmount("GetTotalYKJSE",
                           "SELECT sum(YKJSE + 0.00) + 0.00 AS YKJSE FROM " + table + " WHERE KJYWRID=? AND SDYF =? " +
                               condition,
                           values);
    } catch (const std::exception& e) {
        Fail("GetTotalYKJSE", e.what());
        return {};
    }
}

// Sums SRE alone and binds SDXM directly. A row with SRE 1000 and LJSRE 5000 adds 1000 here but
// 6000 in UpdateSBCB.
Currency TQWT_YKYJ_TaxItemManagerGQJL::GetBQSRE() {
    TraceScope trace(TraceName("GetBQSRE"));
    try {
        std::string table;
        GetTableName(table);
        return FirstAmount("GetBQSRE",
                           "SELECT SUM(SRE) + 0.00 FROM " + table + " WHERE KJYWRID=? AND SDYF=? AND SDXM =?",
                           {std::int64_t{RequiredAgentId()}, CurrentMonth(), SDXM});
    } catch (const std::exception& e) {
        Fail("GetBQSRE", e.what());
        return {};
    }
}

void TQWT_YKYJ_TaxItemManagerGQJL::DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) {
    // The base takes the shared columns first; what is left is looked up among the seven columns
    // special to this table.
    if (ReadCommonField(field, value, item)) return;
    enum Column { LJSRE, QT, SYGS, JNTS, JWTS, JNZF, JWZF };
    static const std::unordered_map<std::string, Column> columns = {
        {"LJSRE", LJSRE}, {"QT", QT}, {"SYGS", SYGS}, {"JNTS", JNTS}, {"JWTS", JWTS}, {"JNZF", JNZF}, {"JWZF", JWZF}};
    const auto it = columns.find(field);
    // An unknown column is passed over before the record is cast, so a record of another kind
    // throws only for one of the seven.
    if (it == columns.end()) return;
    auto record = equityRecord(item);
    switch (it->second) {
        case LJSRE: record->SetLJSRE(StoredAmount(value)); break;
        case QT: record->SetQT(StoredAmount(value)); break;
        case SYGS: record->SetSYGS(StoredText(value)); break;
        case JNTS: record->SetJNTS(StoredAmount(value)); break;
        case JWTS: record->SetJWTS(StoredAmount(value)); break;
        case JNZF: record->SetJNZF(StoredAmount(value)); break;
        case JWZF: record->SetJWZF(StoredAmount(value)); break;
    }
}

void TQWT_YKYJ_TaxItemManagerGQJL::GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    auto r = equityRecord(item);
    std::string table, kjyf, bz, sygs;
    GetTableName(table);
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    r->GetSYGS(sygs);
    // PeriodKey supplies the first six of the 22 values, in the order KJYWRID, NSRID, QSRQ, ZZRQ,
    // SDYF, SDXM. The sixteen added next follow the rest of the column list.
    BoundValues values = PeriodKey(item);
    values.insert(values.end(),
                  {kjyf, std::int64_t{item->GetSJLY()}, StoredMoney(item->GetSRE()), StoredMoney(r->GetLJSRE()),
                   StoredMoney(item->GetMSSD()), StoredMoney(r->GetQT()), StoredMoney(item->GetZYKCDJZE()),
                   StoredMoney(item->GetJMSE()), StoredMoney(item->GetYKJSE()), std::int64_t{item->GetGXBZ()}, bz,
                   sygs, StoredMoney(r->GetJNTS()), StoredMoney(r->GetJWTS()), StoredMoney(r->GetJNZF()),
                   StoredMoney(r->GetJWZF())});
    out.sql = "INSERT INTO " + table +
              " (KJYWRID,NSRID,QSRQ,ZZRQ, SDYF,SDXM,KJYF,SJLY,SRE,LJSRE,MSSD,QT,"
              "ZYKCDJZE,JMSE,YKJSE,GXBZ,BZ,SYGS,JNTS,JWTS,JNZF,JWZF) VALUES("
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?,?, ?, ?, ?, ?, ?, ?, ?, ?)";
    out.values = std::move(values);
}

// Needs nothing but the period key, so the record is not cast to the equity interface here.
void TQWT_YKYJ_TaxItemManagerGQJL::GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    std::string table;
    GetTableName(table);
    out.sql = "DELETE FROM " + table + " WHERE KJYWRID=? AND NSRID=? " + "AND QSRQ=? AND ZZRQ=? AND SDYF=? AND SDXM=?";
    out.values = PeriodKey(item);
}

void TQWT_YKYJ_TaxItemManagerGQJL::GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    auto r = equityRecord(item);
    std::string table, kjyf, bz, sygs;
    GetTableName(table);
    item->GetKJYF(kjyf);
    item->GetBZ(bz);
    r->GetSYGS(sygs);
    BoundValues values{kjyf,
                       std::int64_t{item->GetSJLY()},
                       StoredMoney(item->GetSRE()),
                       StoredMoney(r->GetLJSRE()),
                       StoredMoney(item->GetMSSD()),
                       StoredMoney(r->GetQT()),
                       StoredMoney(item->GetZYKCDJZE()),
                       StoredMoney(item->GetJMSE()),
                       StoredMoney(item->GetYKJSE()),
                       std::int64_t{item->GetGXBZ()},
                       bz,
                       sygs,
                       StoredMoney(r->GetJNTS()),
                       StoredMoney(r->GetJWTS()),
                       StoredMoney(r->GetJNZF()),
                       StoredMoney(r->GetJWZF())};
    // The key goes last because WHERE follows the sixteen SET columns. It is taken from the record
    // as it is now and SET does not touch it, so an update cannot move a row to another payee or
    // period.
    const BoundValues key = PeriodKey(item);
    values.insert(values.end(), key.begin(), key.end());
    out.sql = "UPDATE " + table +
              " SET KJYF=?, SJLY=?, SRE=?, LJSRE=?, MSSD=?, QT=?, "
              " ZYKCDJZE=?, JMSE=?, YKJSE=?, GXBZ=?, BZ=?, "
              " SYGS=?, JNTS=?, JWTS=? ,JNZF=? ,JWZF=? "
              " WHERE KJYWRID=? AND NSRID=? AND QSRQ=? AND ZZRQ=? AND SDYF=? AND SDXM=?";
    out.values = std::move(values);
}

std::int32_t TQWT_YKYJ_TaxItemManagerGQJL::SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) {
    TraceScope trace(TraceName("SaveObject"));
    try {
        return SaveThroughList(item, options);
    } catch (const std::exception& e) {
        // The fault is logged here without the Fail call that the totals make; the -1 tells the
        // caller.
        LogError("[" + TraceName("SaveObject") + "]" + e.what());
        return -1;
    }
}

void TQWT_YKYJ_TaxItemManagerGQJL::DoBeforeModifyColumn(IQWT_YKYJ_TaxItem* item, const std::string& column) {
    // A new income no longer follows from the apportionment formula: the formula is dropped.
    if (column != "SRE") return;
    if (auto record = queryAs<IQWT_YKYJ_TaxItemGQJL>(item)) record->SetSYGS("");
}

std::int32_t TQWT_YKYJ_TaxItemManagerGQJL::UpdateSBCB() {
    // The income declared is what the year has reached: the month's plus what earlier months carried.
    return UpdateSBCBFrom("sum(SRE + LJSRE) SRE, sum(QT) KCJJCHJ, sum(MSSD) MSSD, count(*) SBRC");
}

}  // namespace qwt::wagetax
