#pragma once
// The rules of the column-set dialog over the column-set service's items of one grid: which
// columns are shown, in which order, and which are totalled. A fixed column cannot be hidden,
// moved or totalled; a required column cannot be hidden; a column that cannot be totalled has
// IsSum -1 and keeps it.
#include <cstdint>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/operator.h"

namespace qwt::viewfw {

class TColumnSetRules {
public:
    // Takes the items (the service's list, edited in place) and puts them in XH order.
    void Load(IColumnSetItems* items);
    IColumnSetItems* Items() const { return items_.get(); }
    int Count() const { return static_cast<int>(rows_.size()); }
    // The item of a row; none outside the rows.
    IColumnSetItem* Row(int row) const;

    // Shown and totalled as the cells show them: a fixed item counts as never totalled.
    bool IsVisible(int row) const;
    bool IsSummed(int row) const;
    // Whether any item can be totalled at all (the total column is hidden otherwise).
    bool AnySummable() const;
    bool AllVisible() const;

    // Clicks on a cell's check mark; false (and nothing changed) when the rules refuse.
    bool ToggleVisible(int row);
    bool ToggleSum(int row);
    // The header box: every item that is neither fixed nor required-and-visible is shown, or
    // hidden (hidden ones lose their total mark unless they cannot be totalled).
    void SetAllVisible(bool visible);
    // Moves the item of a row one place; the row it then has, or -1 when it cannot move.
    int MoveUp(int row);
    int MoveDown(int row);

    bool Modified() const { return modified_; }
    void SetModified(bool m) { modified_ = m; }

private:
    int Move(int row, int delta);
    void Sort();

    ComPtr<IColumnSetItems> items_;
    std::vector<ComPtr<IColumnSetItem>> rows_;
    bool modified_ = false;
};

}  // namespace qwt::viewfw
