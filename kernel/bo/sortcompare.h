#pragma once
// Ordering of published property values by their type code, shared by the record list and the
// sortable lists: 0 integers, 2 floating point and 3 money (a text that is no number counts as
// 0), 1, 4, 5 and 6 as texts (staff numbers "GH" in the host's order, others without regard to
// the case of ASCII letters). Other codes have no order.
#include <functional>
#include <string>
#include <vector>

#include "kernel/intf/basefuncs.h"
#include "kernel/rtl/currency.h"

namespace qwt {

inline constexpr int NoOrder = -2;

bool IsSortableKind(int kind);

// -1, 0 or 1 as a is below, equal to or above b; NoOrder for a kind without order. An integer
// that does not convert raises std::invalid_argument. staffNumbers: the base functions that
// order staff numbers, or null for any other property.
int CompareSortValues(const std::string& a, const std::string& b, int kind, IBaseFuncs* staffNumbers);

// The base functions when the property is the staff number "GH", else null.
ComPtr<IBaseFuncs> StaffNumberOrder(const std::string& propName);

// The quicksort both lists use on positions 0..count-1: the pivot is taken at (lo + hi) / 2 as
// pivotAt gives it (a value or a reference that stays valid while entries move), compare(i, pivot)
// orders the entry now at i against it, exchange(i, j) swaps two entries. Scans stay inside the
// range, so a comparison without order cannot run past it; the smaller part is sorted first so
// the depth stays logarithmic.
template <class PivotAt, class Compare, class Exchange>
void QuickSortPositions(int count, PivotAt pivotAt, Compare compare, Exchange exchange) {
    std::function<void(int, int)> sortRange = [&](int lo, int hi) {
        while (lo < hi) {
            const auto pivot = pivotAt((lo + hi) / 2);
            int i = lo, j = hi;
            do {
                while (i <= hi && compare(i, pivot) < 0) ++i;
                while (j >= lo && compare(j, pivot) > 0) --j;
                if (i <= j) {
                    if (i != j) exchange(i, j);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j - lo < hi - i) {
                if (lo < j) sortRange(lo, j);
                lo = i;
            } else {
                if (i < hi) sortRange(i, hi);
                hi = j;
            }
        }
    };
    if (count > 1) sortRange(0, count - 1);
}

// The values of one property of every entry, converted once, sorted by the quicksort the lists
// use (middle pivot, not stable), reporting every exchange so the list follows.
class SortKeys {
public:
    // Raises std::runtime_error for a kind without order.
    SortKeys(const std::string& propName, int kind);
    void reserve(std::size_t n) { values_.reserve(n); }
    // Raises std::invalid_argument for an integer property whose text is no integer.
    void add(const std::string& text);
    void quickSort(bool ascending, const std::function<void(int, int)>& exchange);

private:
    struct Value {
        std::string text;
        long long integer = 0;
        double number = 0;
        Currency money;
    };
    int compare(const Value& a, const Value& b) const;

    int kind_;
    ComPtr<IBaseFuncs> staff_;  // set for staff numbers
    std::vector<Value> values_;
};

}  // namespace qwt
