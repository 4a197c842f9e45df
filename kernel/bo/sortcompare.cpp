/*
 * Orders property values held as text, either pairwise through CompareSortValues or in bulk
 * through SortKeys. Both convert by type code with the same helpers, so they agree on the order.
 * For SortKeys, a caller adds one text per entry in list order and then calls quickSort, whose
 * exchange callback moves the list's own entries in step with the keys.
 */
#include "kernel/bo/sortcompare.h"

#include <stdexcept>
#include <utility>

#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/getters.h"

namespace qwt {

namespace {

int sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

long long toInteger(const std::string& text) {
    long long v = 0;
    if (!tryParseInt(trim(text), v)) throw std::invalid_argument(Format("'%s'不是有效的整数", text));
    return v;
}

double toNumber(const std::string& text) {
    double v = 0;
    return tryParseFloat(trim(text), v) ? v : 0.0;
}

Currency toMoney(const std::string& text) { return Currency::parse(text).value_or(Currency()); }

int compareTexts(const std::string& a, const std::string& b, IBaseFuncs* staff) {
    // Folding to -1, 0 or 1 keeps a text result such as -2 from being mistaken for NoOrder.
    return sign(staff ? staff->CompareJobNumbers(a, b) : compareText(a, b));
}

}  // namespace

bool IsSortableKind(int kind) { return kind >= 0 && kind <= 6; }

int CompareSortValues(const std::string& a, const std::string& b, int kind, IBaseFuncs* staffNumbers) {
    switch (kind) {
        case 0: {
            const long long x = toInteger(a), y = toInteger(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case 2: {
            const double x = toNumber(a), y = toNumber(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case 3: {
            const Currency x = toMoney(a), y = toMoney(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case 1:
        case 4:
        case 5:
        case 6: return compareTexts(a, b, staffNumbers);
        default: return NoOrder;
    }
}

ComPtr<IBaseFuncs> StaffNumberOrder(const std::string& propName) {
    if (!sameText(propName, "GH")) return {};
    // When this comes back null, compareTexts falls back to the plain text comparison.
    ComPtr<IBaseFuncs> bf = GetGlobalBaseFuncs();
    return bf;
}

SortKeys::SortKeys(const std::string& propName, int kind) : kind_(kind) {
    // Rejecting other codes here leaves just the text kinds 1, 4, 5 and 6 for the default branches
    // of add and compare.
    if (!IsSortableKind(kind)) throw std::runtime_error(Format("属性[%s]的数据类型[%d]不能排序", propName, kind));
    if (kind == 1 || kind >= 4) staff_ = StaffNumberOrder(propName);
}

void SortKeys::add(const std::string& text) {
    Value v;
    // Just the field that compare reads for this kind is filled; the others keep their defaults.
    switch (kind_) {
        case 0: v.integer = toInteger(text); break;
        case 2: v.number = toNumber(text); break;
        case 3: v.money = toMoney(text); break;
        default: v.text = text; break;
    }
    values_.push_back(std::move(v));
}

int SortKeys::compare(const Value& a, const Value& b) const {
    switch (kind_) {
        case 0: return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        case 2: return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case 3: return a.money < b.money ? -1 : (a.money > b.money ? 1 : 0);
        default: return compareTexts(a.text, b.text, staff_.get());
    }
}

void SortKeys::quickSort(bool ascending, const std::function<void(int, int)>& exchange) {
    // The first lambda returns the pivot by value, so the swaps below cannot change it during a
    // pass.
    QuickSortPositions(
        static_cast<int>(values_.size()), [&](int i) { return values_[static_cast<std::size_t>(i)]; },
        [&](int i, const Value& pivot) {
            const int r = compare(values_[static_cast<std::size_t>(i)], pivot);
            // Descending order flips the sign: 3 against pivot 5 gives -1, turned into 1, so 3
            // moves behind it.
            return ascending ? r : -r;
        },
        [&](int i, int j) {
            // Key and list entry must move together, or later exchanges would name the wrong
            // positions.
            std::swap(values_[static_cast<std::size_t>(i)], values_[static_cast<std::size_t>(j)]);
            exchange(i, j);
        });
}

}  // namespace qwt
