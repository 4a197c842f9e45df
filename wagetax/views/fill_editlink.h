#pragma once
// The in-place cell editor of the report fill grid: an edit opens only on a column bound to an
// editable column of the item manager; ending it validates the record and saves it at once
// through the item manager (the summary-item manager for summary records); Enter and Tab move to
// the next editable cell. A refused value keeps the editor open with the text typed.
#include <QWidget>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "viewfw/controls/propertyeditlink.h"

namespace qwt::grid {
class TVSTTree;
}

namespace qwt::wagetax::views {

class TPropertyEditLink_TaxBase : public kit::TPropertyEditLink {
public:
    using DblClickHandler = std::function<void(kit::EditNode node)>;
    using AfterEditFn = std::function<void(bool saved)>;

    TPropertyEditLink_TaxBase(ComPtr<IQWT_YKYJ_TaxItemManager> manager, DblClickHandler onDblClick,
                              AfterEditFn afterEdit);
    ~TPropertyEditLink_TaxBase() override;

    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override;
    bool EndEdit() override;

    const std::string& EditedProperty() const { return editedProperty_; }

    // Enter or Tab in the editor of the tree's running edit: ends it and, when it ended, edits
    // the next editable cell (of the next row after the last column).
    static void MoveToNextEditable(grid::TVSTTree* tree, IQWT_YKYJ_TaxItemManager* manager);

private:
    bool GoOn();
    std::string ColumnCaption() const;

    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
    ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary_;
    DblClickHandler onDblClick_;
    AfterEditFn afterEdit_;
    std::string editedProperty_;
    grid::TVSTTree* tree_ = nullptr;  // the tree being edited; it outlives the edit
};

}  // namespace qwt::wagetax::views
