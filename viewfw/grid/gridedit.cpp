#include "viewfw/grid/gridedit.h"

#include <QKeyEvent>

#include "viewfw/grid/vstviewer.h"

namespace qwt::grid {

class TPropertyEditLink::DblClickFilter : public QObject {
public:
    explicit DblClickFilter(TPropertyEditLink* link) : link_(link) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonDblClick && link_->onDblClick_) link_->onDblClick_(link_->Node());
        return false;
    }

private:
    TPropertyEditLink* link_;
};

TPropertyEditLink::TPropertyEditLink(DblClickHandler onDblClick)
    : kit::TPropertyEditLink(kit::ekText), onDblClick_(std::move(onDblClick)) {}

TPropertyEditLink::~TPropertyEditLink() { delete filter_; }

bool TPropertyEditLink::PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) {
    const bool ok = kit::TPropertyEditLink::PrepareEdit(host, node, column);
    if (QLineEdit* box = Edit()) {
        box->setReadOnly(true);
        if (!filter_) filter_ = new DblClickFilter(this);
        box->installEventFilter(filter_);
    }
    return ok;
}

bool TPropertyEditLink::EndEdit() {
    // The text is only shown: nothing goes back.
    if (Editor()) Editor()->hide();
    if (Host()) Host()->FocusGrid();
    return true;
}

// ---------------------------------------------------------------------------------------------

TAccessorEditLink::TAccessorEditLink(std::shared_ptr<kit::IVTEditLink> inner, ComPtr<IPropValue> accessor,
                                     RowObject row, std::string propName)
    : inner_(std::move(inner)), accessor_(std::move(accessor)), row_(row), propName_(std::move(propName)) {}

TAccessorEditLink::~TAccessorEditLink() = default;

bool TAccessorEditLink::PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) {
    host_ = host;
    return inner_->PrepareEdit(this, node, column);
}

void TAccessorEditLink::SetCellText(kit::EditNode node, int column, const QString& text) {
    if (accessor_ && row_ && !propName_.empty()) {
        try {
            accessor_->SetValue(row_, propName_, GridValue(text.toStdString()));
        } catch (const std::exception& e) {
            // The property's own rules refused the text: neither the object nor the cell changes.
            refused_ = true;
            lastError_ = e.what();
            return;
        }
    }
    host_->SetCellText(node, column, text);
}

bool TAccessorEditLink::EndEdit() {
    if (!host_) return false;
    refused_ = false;
    lastError_.clear();
    // The link hides its editor; were the editor still focused, hiding it would hand the focus
    // on to the next widget.
    host_->FocusGrid();
    bool ended = false;
    try {
        ended = inner_->EndEdit();
    } catch (const std::exception& e) {
        // An editor text that is no value of its kind (a month that is none).
        refused_ = true;
        lastError_ = e.what();
    }
    if (refused_) {
        inner_->BeginEdit();
        return false;
    }
    return ended;
}

void InstallCellEditing(TVSTGridViewer* grid) {
    TVSTTree* tree = grid->MainTree();
    auto viewHandler = tree->OnCreateEditor;
    tree->OnCreateEditor = [grid, viewHandler](TVSTNode* node, int column, std::shared_ptr<kit::IVTEditLink>& link) {
        if (viewHandler) viewHandler(node, column, link);
        if (!link)
            link = std::make_shared<TPropertyEditLink>([grid](kit::EditNode n) {
                const auto* row = static_cast<const TVSTNode*>(n);
                if (row && grid->Events().OnDblClick) grid->Events().OnDblClick(row->Data(), row->Level());
            });
        TVSTColumn* c = grid->Columns().GetItem(column);
        link = std::make_shared<TAccessorEditLink>(std::move(link), ComPtr<IPropValue>(grid->ValueAccessor()),
                                                   node ? node->Data() : nullptr, c ? c->PropName : std::string());
    };
    // Keys that reach the tree while a cell is edited: Up and Down with a modifier come from the
    // editor, which keeps them; without one the link handed them over to move to the next row,
    // which first ends the edit (a refused value keeps the editor and the row).
    auto viewKeys = tree->OnKeyDown;
    tree->OnKeyDown = [tree, viewKeys](QKeyEvent* e, bool& handled) {
        if (tree->IsEditing() && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
            if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
                handled = true;
                return;
            }
            if (!tree->EndEdit()) {
                handled = true;
                return;
            }
        }
        if (viewKeys) viewKeys(e, handled);
    };
}

}  // namespace qwt::grid
