/*
 * Supplies a concrete item manager over the labour table, so that the base manager can be run
 * without a column file. The caller passes the record maker and the columns; DoInitColumnInfos
 * turns the columns into column infos, and the statement methods bind a record's values to SQL.
 * Delete and update find their row by the same six key columns, whose text and values come from
 * where() and key(). A test can make the statement of one payee's record fail by setting
 * refusedPayee.
 */
#pragma once
// A non-resident wage manager for the base manager's tests and benchmark: the labour table, its
// columns set up here instead of read from a column file, records made by the maker given, and the
// three statements of a period-keyed record over the common columns.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/rtl/datetime.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/schema.h"

namespace qwt::nonres::test {

// Holds bare pointers, not copies, so the texts must outlive the manager that keeps the columns;
// string literals do.
struct StandInColumn {
    const char* caption;
    const char* prop;
    int type;   // 0 text, 2 amount
    bool must;  // the import refuses a row without it
};

class StandInWageManager : public TQWT_FJM_TaxItemManager {
    QWT_CLASS_NAME(StandInWageManager)
public:
    StandInWageManager(FJMItemMaker maker, std::vector<StandInColumn> columns) : columns_(std::move(columns)) {
        ItemClass = maker;
        SDXM = "0102";
        TempletName = "外籍人正常工资薪金";
        CheckRepeatNsr = true;
    }
    void GetTableName(std::string& out) override { out = kLabourTable; }
    void GetBGTableName(std::string& out) override { out = kLabourBackupTable; }
    void GetSDXMMC(std::string& out) override { out = "外籍人正常工资薪金"; }
    std::int32_t DoInitColumnInfos() override {
        // Emptied first, so that a second call rebuilds the list instead of doubling the columns.
        ColumnInfos->Clear();
        for (const auto& c : columns_) {
            ComPtr<IColumnInfo> column, self;
            NewColumnInfo(column);
            column->Setup(c.caption, true, false, c.must, true, true, c.type, c.prop, c.prop, 0, "", 0, false, 90,
                          true, "", self);
            ColumnInfos->Add(column.get());
        }
        return 0;
    }
    // The markers are bound by position: thirteen columns, thirteen markers and thirteen values in
    // the same order. A new column has to be added at the same place in the column list and the
    // values.
    void GetInsertSQL(IQWT_FJM_TaxItem* r, SaveStatement& out) override {
        out.sql = std::string("INSERT INTO ") + kLabourTable +
                  " (KJYWRID, NSRID, QSRQ, ZZRQ, SDYF, SDXM, KJYF, SJLY, SRE, MSSD, YBTSE, BZ, WYID) "
                  "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)";
        out.values = {std::int64_t{r->GetKJYWRID()}, text(r, &IQWT_FJM_TaxItem::GetNSRID), dateToStr(r->GetQSRQ()),
                      dateToStr(r->GetZZRQ()), text(r, &IQWT_FJM_TaxItem::GetSDYF), text(r, &IQWT_FJM_TaxItem::GetSDXM),
                      text(r, &IQWT_FJM_TaxItem::GetKJYF), std::int64_t{r->GetSJLY()}, amount(r->GetSRE()),
                      amount(r->GetMSSD()), amount(r->GetYBTSE()), text(r, &IQWT_FJM_TaxItem::GetBZ),
                      text(r, &IQWT_FJM_TaxItem::GetWYID)};
    }
    bool GetDeleteSQL(IQWT_FJM_TaxItem* r, SaveStatement& out) override {
        out.sql = "DELETE FROM " + std::string(kLabourTable) + where();
        out.values = key(r);
        return true;
    }
    // The four SET values come first and the six key values follow, matching the markers from left
    // to right. The key columns are not in SET, so a record whose key property has changed no
    // longer matches the row it was stored as.
    void GetUpdateSQL(IQWT_FJM_TaxItem* r, SaveStatement& out) override {
        out.sql = "UPDATE " + std::string(kLabourTable) + " SET KJYF=?, SJLY=?, SRE=?, YBTSE=?" + where();
        out.values = {text(r, &IQWT_FJM_TaxItem::GetKJYF), std::int64_t{r->GetSJLY()}, amount(r->GetSRE()),
                      amount(r->GetYBTSE())};
        const auto k = key(r);
        out.values.insert(out.values.end(), k.begin(), k.end());
    }
    // The payee whose record's statement cannot be made (none when empty).
    std::string refusedPayee;
    // For the refused payee the statement is emptied, the error is set and -1 returned; other
    // records go on to the base method. With refusedPayee empty nothing is refused, not even a
    // record without a payee id.
    std::int32_t DoGetSQL(SaveStatement& out, IQWT_FJM_TaxItem* item) override {
        if (!refusedPayee.empty() && text(item, &IQWT_FJM_TaxItem::GetNSRID) == refusedPayee) {
            out = {};
            ErrorInfo->SetError(1, "拒绝生成语句");
            return -1;
        }
        return TQWT_FJM_TaxItemManager::DoGetSQL(out, item);
    }

private:
    std::vector<StandInColumn> columns_;

    // The record's getters write to an out parameter; this turns one, given as a member pointer,
    // into a value that fits in an initializer list.
    static std::string text(IQWT_FJM_TaxItem* r, void (IQWT_FJM_TaxItem::*get)(std::string&)) {
        std::string out;
        (r->*get)(out);
        return out;
    }
    // Rounds to two decimals while still a Currency, before the value becomes a double: 10.005 is
    // bound as 10.01.
    static BoundValue amount(Currency v) { return v.round2(RoundMode::HalfUp).toDouble(); }
    // The order of the markers here must stay that of the values in key(); a swap would still run
    // but match the wrong rows or none.
    static std::string where() { return " WHERE KJYWRID=? AND NSRID=? AND QSRQ=? AND ZZRQ=? AND SDYF=? AND SDXM=?"; }
    static BoundValues key(IQWT_FJM_TaxItem* r) {
        return {std::int64_t{r->GetKJYWRID()}, text(r, &IQWT_FJM_TaxItem::GetNSRID), dateToStr(r->GetQSRQ()),
                dateToStr(r->GetZZRQ()), text(r, &IQWT_FJM_TaxItem::GetSDYF), text(r, &IQWT_FJM_TaxItem::GetSDXM)};
    }
};

}  // namespace qwt::nonres::test
