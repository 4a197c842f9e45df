/*
 * Sorts lists of business objects in two ways. TSortItems exchanges its own items by one or two
 * properties, comparing through CompareItem and undoing its exchanges when a comparison raises.
 * TSortImpl runs a quicksort over a list it does not own, taking values from a supplied function
 * when one is set and from the items' properties otherwise. Both end in CompareSortValues and keep
 * NoOrder apart from the ordered results.
 */
#include "wagetax/core/records/sortitems.h"

#include <utility>
#include <vector>

#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "kernel/bo/sortcompare.h"

namespace qwt::wagetax {

// The type is asked of a alone and applied to both texts, so the two objects must publish the
// property with the same type.
int CompareItem(IBusinessObject* a, IBusinessObject* b, const std::string& propName) {
    TraceScope trace("CompareItem");
    std::string va, vb;
    a->GetPropValueByName(propName, va);
    b->GetPropValueByName(propName, vb);
    const int kind = a->GetPropDataTypeByName(propName);
    if (!IsSortableKind(kind)) return NoOrder;
    auto staff = StaffNumberOrder(propName);
    return CompareSortValues(va, vb, kind, staff.get());
}

// Returns 0 once sorted and -1 otherwise; an empty list or a blank first property also gives -1,
// without a log entry.
std::int32_t TSortItems::SortBy(const std::string& propName, const std::string& propName2, bool ascending1,
                                bool ascending2) {
    TraceScope trace("TSortItems.SortBy");
    const std::string first = trim(propName);
    const std::string second = trim(propName2);
    if (first.empty() || count() == 0) return -1;
    auto head = queryAs<IBusinessObject>(item(0));
    if (!head) {
        LogError("[TSortItems.SortBy]出现异常：列表中第1个元素不能被转变为可排序的对象");
        return -1;
    }
    if (!head->HasProperty(first) || (!second.empty() && !head->HasProperty(second))) {
        LogError("要排序的属性不存在");
        return -1;
    }
    // A value that cannot be compared (an integer property holding no integer, the host's
    // functions gone) must not escape the list's interface: the exchanges made so far are undone
    // in reverse, so the caller gets -1 and the list as it was.
    std::vector<std::pair<int, int>> done;
    try {
        const int n = count();
        // After the inner loop, position i holds its final item. Ascending 3,1,2 becomes 1,3,2 at
        // i=0 and 1,2,3 at i=1, leaving (0,1),(1,2) in done.
        for (int i = 0; i < n; ++i) {
            for (int c = i + 1; c < n; ++c) {
                // Fetched again for each c, because an exchange may have put another item at i.
                auto a = queryAs<IBusinessObject>(item(i));
                auto b = queryAs<IBusinessObject>(item(c));
                if (!a || !b) continue;  // no order for what is no business object
                int r = CompareItem(a.get(), b.get(), first);
                // Tested against exactly 1 or -1, not by sign: NoOrder is -2 and must not count as
                // below in a descending sort. It also skips the second property, which decides
                // only ties.
                bool swap = ascending1 ? r == 1 : r == -1;
                if (r == 0 && !second.empty()) {
                    r = CompareItem(a.get(), b.get(), second);
                    swap = ascending2 ? r == 1 : r == -1;
                }
                if (swap) {
                    Exchange(i, c);
                    done.emplace_back(i, c);
                }
            }
        }
    } catch (const std::exception& e) {
        // Undoing (1,2) before (0,1) turns 1,2,3 back into 3,1,2; the forward order would not
        // restore the list.
        for (auto it = done.rbegin(); it != done.rend(); ++it) Exchange(it->first, it->second);
        LogError(std::string("[TSortItems.SortBy]出现异常：") + e.what());
        return -1;
    }
    return 0;
}

int TSortImpl::compare(IInterface* a, IInterface* b, const std::string& propName, bool ascending) {
    // An item equals itself even without an order, so the pivot always stops both scans and
    // every partition makes progress.
    if (a == b) return 0;
    std::string va, vb;
    int kind = 1;
    if (valueFunc_) {
        int kindA = 1;
        valueFunc_.proc(valueFunc_.context, a, propName, va, kindA);
        valueFunc_.proc(valueFunc_.context, b, propName, vb, kind);  // B's kind decides
    } else {
        auto boA = queryAs<IBusinessObject>(a);
        auto boB = queryAs<IBusinessObject>(b);
        if (!boA || !boB) return NoOrder;
        try {
            boA->GetPropValueByName(propName, va);
            boB->GetPropValueByName(propName, vb);
            kind = boA->GetPropDataTypeByName(propName);
        } catch (const std::exception& e) {
            LogError(std::string("[TSortItemsEx.Sort]") + e.what());
            va.clear();
            vb.clear();
            kind = 1;
        }
    }
    // Kinds 0, 2 and 3 and those without an order skip the lookup and compare with a null helper.
    auto staff = IsSortableKind(kind) && kind != 0 && kind != 2 && kind != 3 ? StaffNumberOrder(propName)
                                                                             : ComPtr<IBaseFuncs>();
    const int r = CompareSortValues(va, vb, kind, staff.get());
    // Returned before the direction is applied, since negating -2 would give 2 and read as an
    // order.
    if (r == NoOrder) return NoOrder;
    return ascending ? r : -r;
}

void TSortImpl::Sort(const std::string& propName, bool ascending) {
    if (!list_ || list_->GetCount() <= 1) return;
    auto at = [this](int i) {
        ComPtr<IInterface> it;
        list_->GetItem(i, it);
        return it;
    };
    // The pivot is passed as a held item, not a position, so it stays the same object while
    // exchanges move the positions around.
    QuickSortPositions(
        list_->GetCount(), at,
        [&](int i, const ComPtr<IInterface>& pivot) { return compare(at(i).get(), pivot.get(), propName, ascending); },
        [&](int i, int j) { list_->Exchange(i, j); });
}

ComPtr<ISortItems> NewSortItems() { return makeCom<TSortItems>(); }
ComPtr<ISortIntf> NewSorter(IItems* list) { return makeCom<TSortImpl>(list); }

}  // namespace qwt::wagetax
