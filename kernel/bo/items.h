#pragma once
// TItems: the list of counted interface references through which managers hand business objects
// to their callers. The list holds a reference to each item, so an item lives at least as long as
// it is in the list.
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

class TItems : public ComObject<IItems> {
public:
    TItems() = default;
    // Clears first, so a change handler hears of every item leaving. A handler whose context dies
    // before the list must be unset (SetOnNotify with an empty handler) by its owner.
    ~TItems() override;

    // IItems. GetItem outside 0..count-1 gives none; SetItem, Delete and Exchange ignore an
    // invalid index. The change handler fires after each add and after each delete (Clear
    // included, once per item, from the last to the first), with the item still alive.
    void GetItem(int index, ComPtr<IInterface>& out) override;
    int GetCount() override;
    void GetOnNotify(ItemsNotify& out) override;
    void SetOnNotify(const ItemsNotify& handler) override;
    void SetItem(int index, IInterface* item) override;
    TItems* GetObject() override { return this; }
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    int Add(IInterface* item) override;

    // Uncounted access for code of the same library; null outside the range.
    IInterface* item(int index) const;
    int count() const { return static_cast<int>(items_.size()); }

protected:
    // Subclasses (sorted lists) may reorder in place; adding and removing goes through the
    // operations above so that the change handler hears of it.
    std::vector<ComPtr<IInterface>>& list() { return items_; }
    void notify(IInterface* item, ListNotification action);

private:
    std::vector<ComPtr<IInterface>> items_;
    ItemsNotify onNotify_;
};

ComPtr<IItems> NewItems();

// The item at index as interface I; none when absent or when it does not implement I.
template <ComInterface I>
ComPtr<I> itemAs(IItems* items, int index) {
    if (!items) return {};
    ComPtr<IInterface> it;
    items->GetItem(index, it);
    return it.template as<I>();
}

}  // namespace qwt
