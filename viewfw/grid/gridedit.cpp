#include "viewfw/grid/gridedit.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>

#include "viewfw/controls/qwtedit.h"

namespace qwt::viewfw {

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

TVSTEditDelegate::TVSTEditDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

TVSTEditDelegate::~TVSTEditDelegate() = default;

QWidget* TVSTEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (!index.isValid() || (edit_ && edit_->holder)) return nullptr;
    if (canEdit_ && !canEdit_(index)) return nullptr;
    auto* self = const_cast<TVSTEditDelegate*>(this);
    auto e = std::make_unique<Edit>();
    e->index = index;
    e->holder = new QWidget(parent);
    if (linkFactory_) e->link = linkFactory_(index);
    if (!e->link) {
        QPersistentModelIndex at(index);
        e->link = std::make_shared<TPropertyEditLink>([self, at](kit::EditNode) {
            if (self->onDblClick_ && at.isValid()) self->onDblClick_(at);
        });
    }
    QWidget* holder = e->holder;
    edit_ = std::move(e);
    edit_->link->PrepareEdit(self, edit_.get(), index.column());
    // The view focuses the widget it manages; the focus belongs to the link's editor inside.
    if (auto* inner = holder->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) holder->setFocusProxy(inner);
    return holder;
}

void TVSTEditDelegate::setEditorData(QWidget* editor, const QModelIndex&) const {
    // Once: the link loaded the cell's text when it prepared the edit.
    if (!edit_ || edit_->holder != editor || edit_->begun) return;
    edit_->begun = true;
    edit_->link->BeginEdit();
}

void TVSTEditDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
    editor->setGeometry(option.rect);
    if (edit_ && edit_->holder == editor) edit_->link->SetBounds(QRect(0, 0, option.rect.width(), option.rect.height()));
}

void TVSTEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    // The view commits when the current cell changes; the edit closes after this whatever the writer says.
    if (edit_ && edit_->holder == editor && !edit_->ended) const_cast<TVSTEditDelegate*>(this)->Commit();
}

void TVSTEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (edit_ && edit_->holder == editor) {
        // The link may be inside its own key handler (Enter, Escape): it goes with its holder,
        // once control is back in the event loop.
        Edit* done = edit_.release();
        connect(editor, &QObject::destroyed, [done] { delete done; });
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TVSTEditDelegate::eventFilter(QObject* object, QEvent* event) {
    if (edit_ && edit_->holder && (object == edit_->holder || object == edit_->holder->focusProxy())) {
        // A key the link's editor left alone (Shift+Down) stays with the editor instead of
        // moving the grid; focus changes do not end the edit, the link's keys and the grid do.
        if (object == edit_->holder && event->type() == QEvent::KeyPress) return true;
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool TVSTEditDelegate::Commit() {
    if (!edit_ || edit_->ended) return true;
    Edit* running = edit_.get();
    std::shared_ptr<kit::IVTEditLink> link = running->link;  // the view may close the edit meanwhile
    writeRefused_ = false;
    lastError_.clear();
    // The link hides its editor; were the editor still focused, hiding it would hand the focus
    // on as by Tab and the view would move to the next cell.
    view_->setFocus();
    try {
        link->EndEdit();
    } catch (const std::exception& e) {
        // A text the editor cannot turn into a value (a month that is no month).
        writeRefused_ = true;
        lastError_ = e.what();
    }
    if (edit_.get() != running) return !writeRefused_;  // closed by the view while the link ended
    if (writeRefused_) {
        link->BeginEdit();
        return false;
    }
    running->ended = true;
    return true;
}

bool TVSTEditDelegate::EndCellEdit() {
    if (!edit_ || !edit_->holder) return true;
    if (!Commit()) return false;
    if (edit_ && edit_->holder) emit closeEditor(edit_->holder, QAbstractItemDelegate::NoHint);
    return true;
}

QWidget* TVSTEditDelegate::EditorParent() { return edit_ ? edit_->holder.data() : nullptr; }

QString TVSTEditDelegate::CellText(kit::EditNode, int column) {
    if (!edit_) return {};
    return edit_->index.sibling(edit_->index.row(), column).data(Qt::DisplayRole).toString();
}

void TVSTEditDelegate::SetCellText(kit::EditNode, int column, const QString& text) {
    if (!edit_) return;
    const QModelIndex index = edit_->index.sibling(edit_->index.row(), column);
    std::string error;
    bool ok = false;
    if (writer_) {
        ok = writer_(index, text, error);
    } else if (auto* model = const_cast<QAbstractItemModel*>(index.model())) {
        ok = model->setData(index, text, Qt::EditRole);
    }
    if (!ok) {
        writeRefused_ = true;
        lastError_ = error;
    }
}

void TVSTEditDelegate::ColumnEdges(int, int& left, int& right) {
    left = 0;
    right = edit_ && edit_->holder ? edit_->holder->width() : right;
}

Qt::Alignment TVSTEditDelegate::ColumnAlignment(int column) {
    if (!edit_) return Qt::AlignLeft;
    const QVariant a = edit_->index.sibling(edit_->index.row(), column).data(Qt::TextAlignmentRole);
    return a.isValid() ? Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
}

void TVSTEditDelegate::EndEditNode() { EndCellEdit(); }

void TVSTEditDelegate::CancelEditNode() {
    if (!edit_ || !edit_->holder) return;
    edit_->ended = true;
    edit_->link->CancelEdit();
    if (edit_ && edit_->holder) emit closeEditor(edit_->holder, QAbstractItemDelegate::RevertModelCache);
}

void TVSTEditDelegate::PostKeyDown(int key) {
    QCoreApplication::postEvent(view_, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

void TVSTEditDelegate::InvalidateNode(kit::EditNode) { view_->viewport()->update(); }

void TVSTEditDelegate::FocusGrid() { view_->setFocus(); }

}  // namespace qwt::viewfw
