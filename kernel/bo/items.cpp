/*
 * Keeps an ordered vector of counted references and reports changes of membership through one
 * optional callback. An addition appends and then notifies; a removal takes the reference out,
 * notifies, and lets it go last. Replacing or swapping entries raises no notification.
 */
#include "kernel/bo/items.h"

#include <utility>

namespace qwt {

// Any derived part is already destroyed here, so this runs the base Clear; a subclass with data of
// its own clears it in its own destructor, as TKeyedItems does.
TItems::~TItems() { Clear(); }

void TItems::notify(IInterface* item, ListNotification action) {
    if (onNotify_) onNotify_.proc(onNotify_.context, item, action);
}

void TItems::GetItem(int index, ComPtr<IInterface>& out) {
    out = item(index);
}

IInterface* TItems::item(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

int TItems::GetCount() { return count(); }

void TItems::GetOnNotify(ItemsNotify& out) { out = onNotify_; }

void TItems::SetOnNotify(const ItemsNotify& handler) { onNotify_ = handler; }

void TItems::SetItem(int index, IInterface* item) {
    if (index < 0 || index >= count()) return;
    items_[static_cast<std::size_t>(index)] = item;
}

void TItems::Clear() {
    // Emptiness is tested anew each round, so an item the handler adds meanwhile is removed too.
    while (!items_.empty()) {
        // Taken out before the handler runs, so a handler that looks at the list sees it without
        // the item; the reference is released after the handler returns.
        ComPtr<IInterface> gone = std::move(items_.back());
        items_.pop_back();
        notify(gone.get(), ListNotification::Deleted);
    }
}

void TItems::Delete(int index) {
    if (index < 0 || index >= count()) return;
    ComPtr<IInterface> gone = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    notify(gone.get(), ListNotification::Deleted);
}

void TItems::Exchange(int index1, int index2) {
    if (index1 < 0 || index1 >= count() || index2 < 0 || index2 >= count()) return;
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

int TItems::Add(IInterface* item) {
    items_.emplace_back(item);
    // Taken before the handler runs, since a handler that changes the list would change count().
    int index = count() - 1;
    notify(item, ListNotification::Added);
    return index;
}

ComPtr<IItems> NewItems() { return makeCom<TItems>(); }

}  // namespace qwt
