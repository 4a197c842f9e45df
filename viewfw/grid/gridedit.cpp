#include "viewfw/grid/gridedit.h"

#include <QKeyEvent>

#include "viewfw/controls/qwtedit.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::grid {

class TPropertyEditLink::Filter : public QObject {
public:
    explicit Filter(TPropertyEditLink* link) : link_(link) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            return link_->Key(ke->key(), ke->modifiers());
        }
        if (e->type() == QEvent::MouseButtonDblClick && link_->onDblClick_) link_->onDblClick_(link_->node_);
        return false;
    }

private:
    TPropertyEditLink* link_;
};

TPropertyEditLink::TPropertyEditLink(DblClickHandler onDblClick) : onDblClick_(std::move(onDblClick)) {}

TPropertyEditLink::~TPropertyEditLink() { FreeEdit(); }

void TPropertyEditLink::FreeEdit() {
    delete edit_.data();
    edit_ = nullptr;
    delete filter_;
    filter_ = nullptr;
}

bool TPropertyEditLink::Key(int key, Qt::KeyboardModifiers mods) {
    if (!host_) return false;
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: host_->EndEditNode(); return true;
        case Qt::Key_Escape: host_->CancelEditNode(); return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
            host_->PostKeyDown(key);
            return true;
        default: return false;
    }
}

bool TPropertyEditLink::PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) {
    host_ = host;
    node_ = node;
    column_ = column;
    FreeEdit();
    QWidget* parent = host->EditorParent();
    auto* e = new kit::TQWTEdit(parent);
    e->hide();
    e->setFont(parent->font());
    e->setAlignment(host->ColumnAlignment(column));
    e->setReadOnly(true);
    e->setText(host->CellText(node, column));
    filter_ = new Filter(this);
    e->installEventFilter(filter_);
    edit_ = e;
    return true;
}

bool TPropertyEditLink::BeginEdit() {
    if (!edit_) return true;
    edit_->show();
    edit_->setFocus();
    return true;
}

bool TPropertyEditLink::EndEdit() {
    if (edit_) edit_->hide();
    if (host_) host_->FocusGrid();
    return true;
}

bool TPropertyEditLink::CancelEdit() {
    if (edit_) edit_->hide();
    return true;
}

QRect TPropertyEditLink::GetBounds() const { return edit_ ? edit_->geometry() : QRect(); }

void TPropertyEditLink::SetBounds(const QRect& r) {
    if (!edit_ || !host_) return;
    int left = r.left(), right = r.right() + 1;
    host_->ColumnEdges(column_, left, right);
    edit_->setGeometry(QRect(left, r.top(), right - left, r.height()));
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
