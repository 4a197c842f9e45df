#pragma once
// Editing a grid cell in place. The default editor is a read-only text box over the cell that
// shows its text for selecting and copying; views that change values hand the grid a typed link
// of the kit (viewfw/controls/propertyeditlink.h). Either way the link sits in a delegate of the
// grid's view, which is the link's host: the edited text goes back through the grid's writer (the
// value accessor), and a value the writer refuses keeps the editor open with the text typed.
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <string>

#include "viewfw/controls/propertyeditlink.h"

class QAbstractItemView;

namespace qwt::viewfw {

// The read-only link: Enter ends the edit (nothing is written), Escape cancels it, Up and Down
// without a modifier go to the grid, which moves to the neighbouring row. Double-clicking the
// box calls the link's handler with the row being edited.
class TPropertyEditLink : public kit::IVTEditLink {
public:
    using DblClickHandler = std::function<void(kit::EditNode node)>;

    explicit TPropertyEditLink(DblClickHandler onDblClick = {});
    virtual ~TPropertyEditLink();
    TPropertyEditLink(const TPropertyEditLink&) = delete;
    TPropertyEditLink& operator=(const TPropertyEditLink&) = delete;

    bool PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) override;
    bool BeginEdit() override;
    bool EndEdit() override;
    bool CancelEdit() override;
    QRect GetBounds() const override;
    void SetBounds(const QRect& r) override;

    QLineEdit* Edit() const { return edit_; }

private:
    class Filter;
    bool Key(int key, Qt::KeyboardModifiers mods);
    void FreeEdit();

    QPointer<QLineEdit> edit_;  // owned; a child of the grid, so it may go with the grid first
    Filter* filter_ = nullptr;  // owned
    kit::IEditLinkHost* host_ = nullptr;
    kit::EditNode node_ = nullptr;
    int column_ = -1;
    DblClickHandler onDblClick_;
};

// The delegate through which a grid view edits its cells with links. One edit at a time.
class TVSTEditDelegate : public QStyledItemDelegate, private kit::IEditLinkHost {
    Q_OBJECT
public:
    // Whether the cell may be edited now (the view's OnEditing); none allows every cell.
    using CanEdit = std::function<bool(const QModelIndex& index)>;
    // The link of a cell (the view's OnCreateEditor); none, or a factory answering none, gives
    // the read-only link.
    using LinkFactory = std::function<std::shared_ptr<kit::IVTEditLink>(const QModelIndex& index)>;
    // Writes an edited text; false refuses it, with the reason in error. None writes through the
    // model's setData.
    using Writer = std::function<bool(const QModelIndex& index, const QString& text, std::string& error)>;
    // A double-click in the read-only box.
    using DblClick = std::function<void(const QModelIndex& index)>;

    explicit TVSTEditDelegate(QAbstractItemView* view);
    ~TVSTEditDelegate() override;

    void SetCanEdit(CanEdit f) { canEdit_ = std::move(f); }
    void SetLinkFactory(LinkFactory f) { linkFactory_ = std::move(f); }
    void SetWriter(Writer f) { writer_ = std::move(f); }
    void SetOnDblClick(DblClick f) { onDblClick_ = std::move(f); }

    // Ends a running edit from outside; true when none runs or it ended (a refused value keeps
    // the edit running and answers false).
    bool EndCellEdit();
    bool IsEditing() const { return static_cast<bool>(edit_); }
    // The cell being edited; invalid when none.
    QModelIndex EditingIndex() const { return edit_ ? QModelIndex(edit_->index) : QModelIndex(); }
    kit::IVTEditLink* Link() const { return edit_ ? edit_->link.get() : nullptr; }
    // Why the last write was refused; empty after an accepted one.
    const std::string& LastError() const { return lastError_; }

    // QStyledItemDelegate
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    // The holder carries the link's editor; the view's own key and focus handling of editors
    // must not act on it (the link's keys do).
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    struct Edit {
        QPersistentModelIndex index;
        QPointer<QWidget> holder;  // the widget the view manages; the link's editor is its child
        std::shared_ptr<kit::IVTEditLink> link;
        bool begun = false;
        bool ended = false;
    };

    // kit::IEditLinkHost
    QWidget* EditorParent() override;
    QString CellText(kit::EditNode node, int column) override;
    void SetCellText(kit::EditNode node, int column, const QString& text) override;
    void ColumnEdges(int column, int& left, int& right) override;
    Qt::Alignment ColumnAlignment(int column) override;
    void EndEditNode() override;
    void CancelEditNode() override;
    void PostKeyDown(int key) override;
    void InvalidateNode(kit::EditNode node) override;
    void FocusGrid() override;

    // Ends the link and writes its text; false when the writer refused (the editor is shown again).
    bool Commit();

    QAbstractItemView* view_;  // the view this delegate is installed on; owns the delegate
    CanEdit canEdit_;
    LinkFactory linkFactory_;
    Writer writer_;
    DblClick onDblClick_;
    // The running edit; mutable because Qt's delegate operations are const.
    mutable std::unique_ptr<Edit> edit_;
    bool writeRefused_ = false;
    std::string lastError_;
};

}  // namespace qwt::viewfw
