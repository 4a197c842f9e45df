#pragma once
// The lines of a declaration desk's grid, for every family: the desk's rows (kernel/intf/declaredesk.h)
// are the lines, the grid's nodes point into them. The return is the first line with its items
// below it; the schedules are below it too, or lines of their own after it, as the family's page
// shows them.
#include <vector>

#include "kernel/intf/declaredesk.h"

namespace qwt::grid {
class TVSTTree;
class TVSTNode;
}  // namespace qwt::grid

namespace qwt::viewfw {

// The grid's lines of a desk's return; schedulesApart: its schedules (rows without amounts) become
// lines of their own after it, in their order.
std::vector<DeskRow> DeskLines(DeskRow root, bool schedulesApart);

// The row of a grid node over the lines; none for a node past them.
const DeskRow* DeskLineOf(const std::vector<DeskRow>& lines, const grid::TVSTNode* node);

// Binds the grid's nodes to the lines, which outlive the grid: a node has children when its row has.
void BindDeskLines(grid::TVSTTree* tree, const std::vector<DeskRow>& lines);

}  // namespace qwt::viewfw
