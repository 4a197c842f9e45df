#pragma once
// The list non-resident records travel in: the kernel's keyed list (record key, payee id) over
// the records' GetUniqueKey, with the look-ups by key switchable off.
#include <string>

#include "kernel/bo/keyeditems.h"
#include "kernel/intf/nonres.h"

namespace qwt::nonres {

class TQWT_FJM_TaxItems
    : public TKeyedItems<IQWT_FJM_TaxItems, IQWT_FJM_TaxItem, &IQWT_FJM_TaxItem::GetUniqueKey> {
public:
    bool GetUseHash() override { return useHash(); }
    void SetUseHash(bool v) override { setUseHash(v); }
    TItems* GetItemsObject() override { return this; }
    // The order follows the first property alone; the second direction is not used.
    std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending,
                        bool /*ascending2*/) override {
        return sortByProperty(propName, propName2, ascending, "TQWT_FJM_TaxItems.SortBy");
    }
};

// A new empty list with hashing on, for the detail table given.
ComPtr<IQWT_FJM_TaxItems> NewFJMTaxItems(const std::string& tableName);

}  // namespace qwt::nonres
