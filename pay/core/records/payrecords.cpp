/*
 * Gives a payment batch its detail lines and its agreement, and finds entries in the record lists
 * by key. A batch stores only the agreement's number; GetSFXY loads the agreements through the
 * payment service and looks that number up. The text searches mostly share firstWhere, which
 * returns an index, or -1 when nothing matches.
 */
#include "pay/core/records/payrecords.h"

#include <exception>

#include "kernel/log.h"
#include "pay/core/access.h"

namespace qwt::pay {

// The list is made with the batch, so lines can be added without creating one first.
TTaxPayK7PCItem::TTaxPayK7PCItem() : lines_(makeCom<TTaxPayK7ZSPMItems>()) {}

void TTaxPayK7PCItem::GetZSPMItems(ComPtr<ITaxPayK7ZSPMItems>& out) { out = lines_; }

// Loaded afresh at each read: the agreements may have been downloaded again meanwhile.
void TTaxPayK7PCItem::GetSFXY(ComPtr<ITaxPayK7XYItem>& out) {
    // Cleared first, so that each early return and a caught exception leave the caller with null.
    out = nullptr;
    TraceScope trace("TTaxPayK7PCItem.GetSFXY");
    try {
        ComPtr<ITaxPayK7Manager> manager = GetTaxPayK7Manager();
        if (!manager) return;
        ComPtr<ITaxPayK7XYItems> list;
        // This load runs at every call, so code that needs the agreement repeatedly should keep
        // the result.
        if (manager->LoadXYObjects(list, nullptr, nullptr) != 0 || !list) return;
        ComPtr<ITaxPayK7XYItem> found;
        list->GetItem(list->IndexOfSFXYH(sfxyh_), found);
        out = found;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxPayK7PCItem.GetSFXY]") + e.what());
    }
}

ComPtr<IInterface> TTaxPayK7PCItem::readSfxy() const {
    ComPtr<ITaxPayK7XYItem> agreement;
    // The cast is needed because GetSFXY is not const; it only reads the stored number and changes
    // no member.
    const_cast<TTaxPayK7PCItem*>(this)->GetSFXY(agreement);
    return agreement.as<IInterface>();
}

namespace {

// The getter is passed as a member pointer, so one loop serves several keys. Null entries are
// skipped but still counted in the index, the first of several equal keys wins, and an empty key
// matches an entry whose value is empty.
template <class I, class List, class Read>
int firstWhere(List& list, const std::string& key, Read read) {
    for (int i = 0; i < list.GetCount(); ++i) {
        ComPtr<I> e = list.get(i);
        if (!e) continue;
        std::string value;
        (e.get()->*read)(value);
        if (value == key) return i;
    }
    return -1;
}

}  // namespace

int TTaxPayK7PCItems::IndexOfWYSBH(const std::string& wysbh) {
    return firstWhere<ITaxPayK7PCItem>(*this, wysbh, &ITaxPayK7PCItem::GetWYSBH);
}

int TTaxPayK7PCItems::IndexOfYZPZXH(const std::string& yzpzxh) {
    return firstWhere<ITaxPayK7PCItem>(*this, yzpzxh, &ITaxPayK7PCItem::GetYZPZXH);
}

// This key is a returned integer, not text written to an argument, so firstWhere does not fit.
int TTaxPayK7ZSPMItems::IndexOfYZPZMXXH(std::int32_t yzpzmxxh) {
    for (int i = 0; i < GetCount(); ++i)
        if (auto e = get(i); e && e->GetYZPZMXXH() == yzpzmxxh) return i;
    return -1;
}

int TTaxPayK7XYItems::IndexOfSFXYH(const std::string& sfxyh) {
    return firstWhere<ITaxPayK7XYItem>(*this, sfxyh, &ITaxPayK7XYItem::GetSFXYH);
}

int TTaxPayK7XYItems::IndexOfJKZH(const std::string& jkzh) {
    return firstWhere<ITaxPayK7XYItem>(*this, jkzh, &ITaxPayK7XYItem::GetJKZH);
}

// An unknown name leaves the result empty; when accounts share a name, the first one's number is
// given.
void TTaxPayK7XYItems::GetJKZHByJKZHMC(const std::string& jkzhmc, std::string& out) {
    out.clear();
    const int at = firstWhere<ITaxPayK7XYItem>(*this, jkzhmc, &ITaxPayK7XYItem::GetJKZHMC);
    if (auto e = get(at)) e->GetJKZH(out);
}

void TTaxPayK7YHXXItems::FindByFKRZH(const std::string& fkrzh, ComPtr<ITaxPayK7YHXXItem>& out) {
    out = nullptr;
    for (int i = 0; i < count(); ++i) {
        // Entries that do not offer the interface are passed over.
        auto e = queryAs<ITaxPayK7YHXXItem>(item(i));
        if (!e) continue;
        std::string zh;
        e->GetFKRZH(zh);
        if (zh == fkrzh) {
            out = e;
            return;
        }
    }
}

}  // namespace qwt::pay
