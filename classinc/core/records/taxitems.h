#pragma once
// The lists classified-income records travel in: the kernel's keyed list (WYID, payee id) with
// the totals of SREHS and YBTSE, and the list filled page by page from an open query.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/keyeditems.h"
#include "kernel/intf/classinc.h"

namespace qwt::classinc {

template <class ListI>
class TQWT_FLSD_TaxItemsOf : public TKeyedItems<ListI, IQWT_FLSD_TaxItem, &IQWT_FLSD_TaxItem::GetWYID> {
public:
    using Base = TKeyedItems<ListI, IQWT_FLSD_TaxItem, &IQWT_FLSD_TaxItem::GetWYID>;
    using Base::GetTaxItem;

    void GetTaxItem(int index, ComPtr<IQWT_FLSD_ImportRow>& out) override {
        ComPtr<IQWT_FLSD_TaxItem> item;
        GetTaxItem(index, item);
        out = item;
    }
    bool IsTaxItemList() override { return true; }
    // The sums over the records the list holds; a list whose totals were set from outside (a
    // query list over a whole selection) keeps those until it accumulates again.
    Currency GetTotalSREHS() override { return totalsSet_ ? totalSREHS_ : sum(&IQWT_FLSD_TaxItem::GetSREHS); }
    Currency GetTotalYBTSE() override { return totalsSet_ ? totalYBTSE_ : sum(&IQWT_FLSD_TaxItem::GetYBTSE); }
    void SetIsUnique(bool v) override {
        if (v == this->useHash()) return;
        if (this->GetCount() > 0) throw std::logic_error("在列表中有数据时不能设置IsUnique！");
        this->setUseHash(v);
    }
    std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending,
                        std::int32_t) override {
        return this->sortByProperty(propName, propName2, ascending, "TTaxItems.SortBy");
    }

protected:
    void setTotals(Currency srehs, Currency ybtse) {
        totalSREHS_ = srehs;
        totalYBTSE_ = ybtse;
        totalsSet_ = true;
    }
    void accumulate() { totalsSet_ = false; }

private:
    Currency sum(Currency (IQWT_FLSD_TaxItem::*amount)()) {
        Currency total;
        for (int i = 0; i < this->count(); ++i)
            if (IQWT_FLSD_TaxItem* r = this->taxItem(i)) total = total + (r->*amount)();
        return total;
    }

    bool totalsSet_ = false;
    Currency totalSREHS_, totalYBTSE_;
};

class TQWT_FLSD_TaxItems : public TQWT_FLSD_TaxItemsOf<IQWT_FLSD_TaxItems> {};

// Loads rows only when asked for a position beyond what it holds, a page at a time.
class TQWT_FLSD_QueryTaxItems : public TQWT_FLSD_TaxItemsOf<IQWT_FLSD_QueryTaxItems> {
public:
    // columns: the column set whose field names map query fields to properties.
    TQWT_FLSD_QueryTaxItems(IColumnInfos* columns, int pageSize);

    int GetCount() override;
    void GetItem(int index, ComPtr<IInterface>& out) override;
    void GetTaxItem(int index, ComPtr<IQWT_FLSD_TaxItem>& out) override;
    using TQWT_FLSD_TaxItemsOf::GetTaxItem;
    void SetItem(int index, IInterface* item) override;
    void SetTaxItem(int index, IQWT_FLSD_TaxItem* item) override;
    void Clear() override;

    int GetPageSize() override { return pageSize_; }
    void GetQuery(ComPtr<IDBQuery>& out) override { out = query_; }
    void GetOnNewTaxItem(FLSDNewTaxItemFunc& out) override { out = onNew_; }
    void SetPageSize(int v) override { pageSize_ = v > 0 ? v : 1; }
    void SetQuery(IDBQuery* query, int rowCount) override;
    void SetOnNewTaxItem(const FLSDNewTaxItemFunc& v) override { onNew_ = v; }
    void SetQueryWithProps(IDBQuery* query, int rowCount, const std::vector<std::string>& propNames) override;
    void SetTotals(Currency totalSREHS, Currency totalYBTSE) override { setTotals(totalSREHS, totalYBTSE); }

    // The records loaded so far.
    int loadedCount() const { return this->count(); }

private:
    // Loads whole pages until the index is loaded or the query ends.
    void loadUpTo(int index);
    void addRow();
    void mapFields(bool byColumns);
    void closeQuery();

    ComPtr<IColumnInfos> columns_;
    int pageSize_;
    ComPtr<IDBQuery> query_;  // held while rows remain
    int rowCount_ = 0;
    FLSDNewTaxItemFunc onNew_;
    std::vector<std::string> propNames_;   // SetQueryWithProps: the names to map by
    std::vector<std::string> fieldProps_;  // per query field: the property it fills, or empty
    int sdxmField_ = -1;
    int nsridField_ = -1;
};

// A new empty unique list for the table.
ComPtr<IQWT_FLSD_TaxItems> NewFLSDTaxItems(const std::string& tableName);

}  // namespace qwt::classinc
