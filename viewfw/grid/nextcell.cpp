/*
 * Moves a cell edit on to the next editable cell when Enter or Tab is pressed in the editor. An
 * event filter swallows the key and queues the move, which ends the edit, tries the rest of the
 * row and then the row below. Only that one further row is tried, so editing stops if it offers no
 * editable cell.
 */
#include "viewfw/grid/nextcell.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "viewfw/grid/vsttree.h"

namespace qwt::grid {

namespace nextcell_detail {  // named: the library's files compile in batches

// Focuses and edits the first visible editable column from `from` on; false when a visible
// column without a column information comes first, or none follows.
bool EditFrom(TVSTTree* tree, const ColumnLookup& lookup, TVSTNode* node, int from) {
    const int count = tree->model()->columnCount();
    for (int c = from; c < count; ++c) {
        if (tree->isColumnHidden(c)) continue;
        auto info = lookup(HeaderCaption(tree, c));
        if (!info) {
            // A search from column 0 stops at the first visible column without information, column
            // 0 itself excepted; a search begun further right passes over such columns. With
            // column 2 unknown, a search from 2 goes on to 3.
            if (from == 0 && c > 0) return false;
            continue;
        }
        if (!info->GetEditable()) continue;
        tree->SetFocusedNode(node, c);
        tree->scrollTo(tree->Model()->IndexOf(node, c));
        tree->EditNode(node, c);
        return true;
    }
    return false;
}

class Keys : public QObject {
public:
    Keys(QWidget* editor, TVSTTree* tree, ColumnLookup lookup)
        : QObject(editor), tree_(tree), lookup_(std::move(lookup)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Tab) return false;
        // Copied, since ending the edit may delete the editor, and this filter with it, while the
        // queued call still runs.
        QPointer<TVSTTree> tree = tree_;
        auto lookup = lookup_;
        // After the key, once the editor's own handling is over.
        QTimer::singleShot(0, tree_, [tree, lookup] {
            if (tree) MoveToNextEditable(tree, lookup);
        });
        return true;
    }

private:
    TVSTTree* tree_;
    ColumnLookup lookup_;
};

}  // namespace nextcell_detail

ComPtr<IColumnInfo> ColumnByCaption(IColumnInfos* infos, const std::string& caption) {
    ComPtr<IColumnInfo> info;
    if (!infos || caption.empty()) return info;
    const int at = infos->IndexOfCaption(caption);
    if (at >= 0) infos->GetColumn(at, info);
    return info;
}

std::string HeaderCaption(TVSTTree* tree, int column) {
    if (!tree || !tree->model()) return {};
    return tree->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
}

void MoveToNextEditable(TVSTTree* tree, const ColumnLookup& lookup) {
    if (!tree || !tree->IsEditing()) return;
    // Node and column are read before EndEdit, which may move the focus. If the edit does not end,
    // nothing moves.
    TVSTNode* node = tree->FocusedNode();
    const int column = tree->FocusedColumn();
    if (!tree->EndEdit() || !node) return;
    if (nextcell_detail::EditFrom(tree, lookup, node, column + 1)) return;
    const QModelIndex at = tree->Model()->IndexOf(node, 0);
    TVSTNode* next = at.isValid() ? tree->Model()->TopNode(at.row() + 1) : nullptr;
    // After the last row the edit has ended and no other begins.
    if (!next) return;
    tree->SetSelected(node, false);
    tree->SetSelected(next, true);
    nextcell_detail::EditFrom(tree, lookup, next, 0);
    // Selected again in case focusing or editing the cell changed the selection.
    tree->SetSelected(next, true);
}

void InstallNextCellKeys(QWidget* editor, TVSTTree* tree, ColumnLookup lookup) {
    if (!editor) return;
    editor->installEventFilter(new nextcell_detail::Keys(editor, tree, std::move(lookup)));
}

}  // namespace qwt::grid
