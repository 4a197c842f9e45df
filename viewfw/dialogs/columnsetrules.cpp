#include "viewfw/dialogs/columnsetrules.h"

namespace qwt::viewfw {

void TColumnSetRules::Load(IColumnSetItems* items) {
    items_ = items;
    rows_.clear();
    if (items) {
        for (std::int32_t i = 0; i < items->GetCount(); ++i) {
            ComPtr<IColumnSetItem> item;
            items->GetItem(i, item);
            if (!item) continue;
            // A fixed column is never totalled, whatever was stored for it.
            if (item->GetIsFix()) item->SetIsSum(-1);
            rows_.push_back(item);
        }
    }
    Sort();
}

// Insertion sort by XH: an item goes before every earlier item whose XH is not smaller, so items
// of equal XH come out in reverse order.
void TColumnSetRules::Sort() {
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        ComPtr<IColumnSetItem> item = rows_[i];
        const std::int32_t xh = item->GetXH();
        std::size_t j = i;
        while (j > 0 && rows_[j - 1]->GetXH() >= xh) {
            rows_[j] = rows_[j - 1];
            --j;
        }
        rows_[j] = item;
    }
}

IColumnSetItem* TColumnSetRules::Row(int row) const {
    return row >= 0 && row < Count() ? rows_[static_cast<std::size_t>(row)].get() : nullptr;
}

bool TColumnSetRules::IsVisible(int row) const {
    auto* item = Row(row);
    return item && item->GetIsVisible();
}

bool TColumnSetRules::IsSummed(int row) const {
    auto* item = Row(row);
    return item && !item->GetIsFix() && item->GetIsSum() == 1;
}

bool TColumnSetRules::AnySummable() const {
    for (const auto& item : rows_)
        if (item->GetIsSum() != -1) return true;
    return false;
}

bool TColumnSetRules::AllVisible() const {
    for (const auto& item : rows_)
        if (!item->GetIsVisible()) return false;
    return true;
}

bool TColumnSetRules::ToggleVisible(int row) {
    auto* item = Row(row);
    if (!item || item->GetIsFix()) return false;
    if (item->GetbMust() && item->GetIsVisible()) return false;
    item->SetIsVisible(!item->GetIsVisible());
    modified_ = true;
    return true;
}

bool TColumnSetRules::ToggleSum(int row) {
    auto* item = Row(row);
    if (!item || item->GetIsFix() || !item->GetIsVisible() || item->GetIsSum() == -1) return false;
    item->SetIsSum(item->GetIsSum() == 1 ? 0 : 1);
    modified_ = true;
    return true;
}

void TColumnSetRules::SetAllVisible(bool visible) {
    for (const auto& item : rows_) {
        if (item->GetIsFix() || (item->GetbMust() && item->GetIsVisible())) continue;
        item->SetIsVisible(visible);
        if (!visible && item->GetIsSum() != -1) item->SetIsSum(0);
    }
    modified_ = true;
}

int TColumnSetRules::MoveUp(int row) { return Move(row, -1); }
int TColumnSetRules::MoveDown(int row) { return Move(row, 1); }

int TColumnSetRules::Move(int row, int delta) {
    IColumnSetItem* item = Row(row);
    IColumnSetItem* other = Row(row + delta);
    if (!item || !other || item->GetIsFix() || other->GetIsFix()) return -1;
    // Equal order numbers (stored settings can hold them) would make the swap a no-op and the
    // sort flip the pair: number the rows as shown first.
    if (item->GetXH() == other->GetXH())
        for (int i = 0; i < Count(); ++i) rows_[static_cast<std::size_t>(i)]->SetXH(i);
    const std::int32_t xh = item->GetXH();
    item->SetXH(other->GetXH());
    other->SetXH(xh);
    ComPtr<IColumnSetItem> moved(item);
    Sort();
    modified_ = true;
    for (int i = 0; i < Count(); ++i)
        if (rows_[static_cast<std::size_t>(i)] == moved) return i;
    return -1;
}

}  // namespace qwt::viewfw
