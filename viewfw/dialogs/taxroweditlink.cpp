/*
 * Edits one grid cell and saves the whole row's record as soon as the edit ends. PrepareEdit finds
 * the manager's column by the header caption, remembers its property name and sets up the editor.
 * EndEdit then writes the text into a copy of the record and takes it through recalculation, check
 * and save before the row itself is touched. PrepareEdit must have succeeded first, since EndEdit
 * relies on the tree and the property it stored.
 */
#include "viewfw/dialogs/taxroweditlink.h"

#include "viewfw/failurereport.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/grid/nextcell.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::viewfw {

namespace taxrowedit {  // named: the library's files compile in batches

// The lookup holds its own share of the family, so it stays usable for as long as the key handler
// keeps it. The columns are asked for anew on each call.
grid::ColumnLookup LookupOf(std::shared_ptr<TaxRowEditFamily> family) {
    return [family](const std::string& caption) {
        ComPtr<IColumnInfos> infos = family ? family->Columns() : nullptr;
        return grid::ColumnByCaption(infos.get(), caption);
    };
}

// A missing node yields null, which EndEdit treats as nothing to save.
IInterface* RowOf(kit::EditNode node) {
    const auto* row = static_cast<const grid::TVSTNode*>(node);
    return row ? static_cast<IInterface*>(row->Data()) : nullptr;
}

}  // namespace taxrowedit

TTaxRowEditLink::TTaxRowEditLink(std::shared_ptr<TaxRowEditFamily> family, DblClickHandler onDblClick,
                                 SavedHandler onSaved)
    : kit::TPropertyEditLink(kit::ekText),
      family_(std::move(family)),
      onDblClick_(std::move(onDblClick)),
      onSaved_(std::move(onSaved)) {}

TTaxRowEditLink::~TTaxRowEditLink() = default;

bool TTaxRowEditLink::PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) {
    tree_ = dynamic_cast<grid::TVSTTree*>(host);
    if (!tree_ || !family_) return false;
    // The lookup comes before the base class opens its editor, so a column unknown to the manager
    // never gets one.
    auto info = taxrowedit::LookupOf(family_)(grid::HeaderCaption(tree_, column));
    if (!info) return false;
    if (!kit::TPropertyEditLink::PrepareEdit(host, node, column)) return false;
    auto* edit = qobject_cast<kit::TQWTEdit*>(Editor());
    if (!edit) return false;
    info->GetPropName(property_);
    // A negative count leaves free text, 0 allows whole numbers, and 2, for example, allows a
    // number with two decimals.
    const int decimals = family_->DecimalsOf(info->GetColumnType(), property_);
    if (decimals >= 0) {
        edit->SetInputStyle(decimals == 0 ? kit::TInputStyle::ISNumber : kit::TInputStyle::IsFloat);
        edit->SetDecimalLength(decimals);
    }
    edit->setText(host->CellText(node, column));
    edit->setReadOnly(!info->GetEditable());
    grid::InstallNextCellKeys(edit, tree_, taxrowedit::LookupOf(family_));
    return true;
}

// Always returns false, so EndEdit can return it directly to refuse closing.
bool TTaxRowEditLink::KeepOpen() {
    if (QWidget* editor = Editor()) {
        editor->show();
        editor->setFocus();
    }
    if (tree_) tree_->viewport()->update();
    return false;
}

bool TTaxRowEditLink::EndEdit() {
    if (!Host() || !Node()) return false;
    const std::string text = GetEditorText().toStdString();
    const std::string cell = Host()->CellText(Node(), Column()).toStdString();
    // True means that the editor closed, not that something was saved; an unchanged text ends here
    // too.
    auto finish = [this] {
        if (QWidget* editor = Editor()) editor->hide();
        Host()->FocusGrid();
        return true;
    };
    IInterface* row = taxrowedit::RowOf(Node());
    if (sameText(text, cell) || !row || !family_) return finish();
    const std::string caption = grid::HeaderCaption(tree_, Column());
    if (auto* amount = qobject_cast<kit::TQWTEdit*>(Editor())) {
        // The asterisk is taken out of the caption so that the message names the column without
        // it.
        const QString refusal = amount->TypedRefusal(QString::fromStdString(caption).remove(QLatin1Char('*')));
        if (!refusal.isEmpty()) {
            if (auto ui = GetUIService()) ui->ShowInfo(refusal.toStdString(), 0);
            return KeepOpen();
        }
    }
    try {
        // All steps work on the copy, so a refusal at any of them leaves the grid's row as it was.
        // The save comes after recalculation and check because it stores the derived figures as
        // well.
        ComPtr<IInterface> edited = family_->CopyOfRow(row);
        if (!edited) return finish();
        family_->WriteText(edited.get(), caption, property_, text);
        if (!family_->Recalculate(edited.get())) return KeepOpen();
        if (!family_->Check(edited.get(), caption)) return KeepOpen();
        if (!family_->Save(edited.get())) return KeepOpen();
        family_->CopyBack(row, edited.get());
        Host()->InvalidateNode(Node());
        // Called after the row holds the saved values, so the handler already sees them.
        if (onSaved_) onSaved_(true);
        return finish();
    } catch (const std::exception& e) {
        // A value the record refuses: its setters name the property, the clerk sees the column.
        if (auto ui = GetUIService()) ui->ShowInfo(CellRefusalText(e.what(), caption), 0);
        return KeepOpen();
    }
}

}  // namespace qwt::viewfw
