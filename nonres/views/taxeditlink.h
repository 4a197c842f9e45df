#pragma once
// The cell editor of the income-type list grids: an edit opens only on a column bound to a column
// of the item manager (read-only unless that column is editable; numbers with the decimals of their
// column kind); ending it writes the value into a copy of the row's record, which recalculates, is
// checked and saved at once. A refused value keeps the editor open with the text typed; Enter and
// Tab move to the next editable cell.
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/nonresmgr.h"
#include "viewfw/controls/propertyeditlink.h"

namespace qwt::grid {
class TVSTTree;
}

namespace qwt::nonres::views {

class TPropertyEditLink_TaxBase : public kit::TPropertyEditLink {
public:
    using DblClickHandler = std::function<void(kit::EditNode node)>;
    using SavedHandler = std::function<void(bool saved)>;

    TPropertyEditLink_TaxBase(ComPtr<IQWT_FJM_TaxItemManager> manager, DblClickHandler onDblClick,
                              SavedHandler onSaved);
    ~TPropertyEditLink_TaxBase() override;

    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override;
    bool EndEdit() override;

    const std::string& EditedProperty() const { return property_; }
    // The decimals a column's number entry takes: -1 for free text.
    static int DecimalsOf(std::int32_t columnType, const std::string& property);

private:
    bool KeepOpen();

    ComPtr<IQWT_FJM_TaxItemManager> manager_;
    DblClickHandler onDblClick_;
    SavedHandler onSaved_;
    std::string property_;
    grid::TVSTTree* tree_ = nullptr;  // the tree being edited; it outlives the edit
};

}  // namespace qwt::nonres::views
