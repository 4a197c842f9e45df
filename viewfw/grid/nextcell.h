#pragma once
// Enter and Tab in a grid's cell editor move on to the next editable cell: right along the row,
// then to the first editable cell of the next row. Which columns can be edited is the caller's
// column set, looked up by the grid column's caption; a visible column without an entry there ends
// the move along the row.
#include <QWidget>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt::grid {

class TVSTTree;
class TVSTNode;

// The column information of a caption; none for an empty caption or one the set lacks.
using ColumnLookup = std::function<ComPtr<IColumnInfo>(const std::string& caption)>;
ComPtr<IColumnInfo> ColumnByCaption(IColumnInfos* infos, const std::string& caption);
std::string HeaderCaption(TVSTTree* tree, int column);

// Ends the tree's running edit and, when it ended, edits the next editable cell.
void MoveToNextEditable(TVSTTree* tree, const ColumnLookup& lookup);
// Makes Enter and Tab of editor run MoveToNextEditable after the key; the filter lives with the
// editor.
void InstallNextCellKeys(QWidget* editor, TVSTTree* tree, ColumnLookup lookup);

}  // namespace qwt::grid
