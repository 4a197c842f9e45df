#pragma once
// The sortable list (sorts its business objects by one or two published properties) and the
// list sorter (sorts any item list by values its owner supplies).
#include <string>

#include "kernel/bo/items.h"
#include "kernel/intf/ykyjrecords.h"

namespace qwt::wagetax {

// 1, -1 or 0 as a's value of the property is above, below or equal to b's; NoOrder (-2) for a
// property type without order. Traced as "CompareItem".
int CompareItem(IBusinessObject* a, IBusinessObject* b, const std::string& propName);

class TSortItems : public ComImplements<TItems, ISortItems> {
public:
    using TItems::GetItem;
    ComPtr<IInterface> GetItem(int index) override { return ComPtr<IInterface>(item(index)); }
    // Exchange sort: fine for the short lists it serves (schedule rows).
    std::int32_t SortBy(const std::string& propName, const std::string& propName2, bool ascending1,
                        bool ascending2) override;
};

// Refers to its list without holding it: the list owns the sorter and outlives it.
class TSortImpl : public ComObject<ISortIntf> {
public:
    explicit TSortImpl(IItems* list) : list_(list) {}
    void GetValueFunc(SortValueFunc& out) override { out = valueFunc_; }
    void SetValueFunc(const SortValueFunc& f) override { valueFunc_ = f; }
    void Sort(const std::string& propName, bool ascending) override;

private:
    int compare(IInterface* a, IInterface* b, const std::string& propName, bool ascending);

    IItems* list_;  // not owned
    SortValueFunc valueFunc_;
};

ComPtr<ISortItems> NewSortItems();
ComPtr<ISortIntf> NewSorter(IItems* list);

}  // namespace qwt::wagetax
