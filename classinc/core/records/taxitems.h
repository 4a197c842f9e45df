#pragma once
// The list classified-income records travel in: the kernel's keyed list (WYID, payee id) with the
// totals of SREHS and YBTSE.
#include <cstdint>
#include <stdexcept>
#include <string>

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

// A new empty unique list for the table.
ComPtr<IQWT_FLSD_TaxItems> NewFLSDTaxItems(const std::string& tableName);

}  // namespace qwt::classinc
