#pragma once
// Editing a grid cell in place. The main tree hosts one edit link per edit (it is the links'
// kit::IEditLinkHost); this file adds what the grid puts in between:
// - the default link, a read-only text box over the cell that shows its text for selecting and
//   copying, used when the view's OnCreateEditor supplies none;
// - the write-back link around every link: the edited text goes to the row object through the
//   grid's value accessor, and a value the accessor refuses keeps the editor open with the text
//   typed, the cell and the object unchanged.
// InstallCellEditing puts both on a grid; views that let the user edit call it once, with
// SetEditable.
#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>

#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::grid {

class TVSTGridViewer;

// The read-only link: the kit's text link with its box read-only and nothing written back. Enter
// ends the edit, Escape cancels it, Up and Down without a modifier go to the tree, which moves
// to the neighbouring row. Double-clicking the box calls the link's handler with the row being
// edited.
class TPropertyEditLink : public kit::TPropertyEditLink {
public:
    using DblClickHandler = std::function<void(kit::EditNode node)>;

    explicit TPropertyEditLink(DblClickHandler onDblClick = {});
    ~TPropertyEditLink() override;

    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override;
    bool EndEdit() override;

    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(Editor()); }

private:
    class DblClickFilter;
    DblClickFilter* filter_ = nullptr;  // owned
    DblClickHandler onDblClick_;
};

// Stands between a link and the tree: the text the link writes goes to the row object through
// the accessor first, then to the tree. EndEdit answers false, and shows the editor again, when
// the accessor refused the value or the link could not read its editor (a month that is none).
class TAccessorEditLink : public kit::IVTEditLink, private kit::IEditLinkHost {
public:
    TAccessorEditLink(std::shared_ptr<kit::IVTEditLink> inner, ComPtr<IPropValue> accessor, RowObject row,
                      std::string propName);
    virtual ~TAccessorEditLink();
    TAccessorEditLink(const TAccessorEditLink&) = delete;
    TAccessorEditLink& operator=(const TAccessorEditLink&) = delete;

    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override;
    bool BeginEdit() override { return inner_->BeginEdit(); }
    bool EndEdit() override;
    bool CancelEdit() override { return inner_->CancelEdit(); }
    QRect GetBounds() const override { return inner_->GetBounds(); }
    void SetBounds(const QRect& r) override { inner_->SetBounds(r); }

    kit::IVTEditLink* Inner() const { return inner_.get(); }
    // Why the last value was refused; empty after an accepted one.
    const std::string& LastError() const { return lastError_; }

private:
    // kit::IEditLinkHost, passed on to the tree except for the write.
    QWidget* EditorParent() override { return host_->EditorParent(); }
    QString CellText(kit::EditNode node, int column) override { return host_->CellText(node, column); }
    void SetCellText(kit::EditNode node, int column, const QString& text) override;
    void ColumnEdges(int column, int& left, int& right) override { host_->ColumnEdges(column, left, right); }
    Qt::Alignment ColumnAlignment(int column) override { return host_->ColumnAlignment(column); }
    QString ColumnCaption(int column) override { return host_->ColumnCaption(column); }
    void EndEditNode() override { host_->EndEditNode(); }
    void CancelEditNode() override { host_->CancelEditNode(); }
    void PostKeyDown(int key) override { host_->PostKeyDown(key); }
    void InvalidateNode(kit::EditNode node) override { host_->InvalidateNode(node); }
    void FocusGrid() override { host_->FocusGrid(); }

    std::shared_ptr<kit::IVTEditLink> inner_;
    ComPtr<IPropValue> accessor_;
    RowObject row_;  // not owned; the grid's data list keeps it
    std::string propName_;
    kit::IEditLinkHost* host_ = nullptr;  // the tree
    bool refused_ = false;
    std::string lastError_;
};

// Gives the grid's editing the default read-only link (its double-click raises the grid's
// OnDblClick) and the write-back through the grid's accessor. Call once per grid.
void InstallCellEditing(TVSTGridViewer* grid);

}  // namespace qwt::grid
