#pragma once
// The list comprehensive-income records travel in: the kernel's keyed list (record key, payee id)
// over the records' GetKey.
#include <string>

#include "kernel/bo/keyeditems.h"
#include "kernel/intf/ykyjrecords.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxItems
    : public TKeyedItems<IQWT_YKYJ_TaxItems, IQWT_YKYJ_TaxItem, &IQWT_YKYJ_TaxItem::GetKey> {
public:
    TItems* GetListObject() override { return this; }
    std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending,
                        std::int32_t /*reserved: the grids pass 1*/) override {
        return sortByProperty(propName, propName2, ascending, "TTaxItems.SortBy");
    }
};

ComPtr<IQWT_YKYJ_TaxItems> NewTaxItems();

}  // namespace qwt::wagetax
