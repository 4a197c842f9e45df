/*
 * Arranges a desk's rows as grid lines and lets the grid's callbacks find the row for a node by
 * its position.
 */
#include "viewfw/desklines.h"

#include <utility>

#include "viewfw/grid/vsttree.h"

namespace qwt::viewfw {

std::vector<DeskRow> DeskLines(DeskRow root, bool schedulesApart) {
    std::vector<DeskRow> lines;
    std::vector<DeskRow> apart;
    if (schedulesApart) {
        std::vector<DeskRow> items;
        // Children A (main), S, B (main) become one line holding A and B, then a line S.
        for (auto& child : root.children) (child.main ? items : apart).push_back(std::move(child));
        root.children = std::move(items);
    }
    lines.push_back(std::move(root));
    for (auto& schedule : apart) lines.push_back(std::move(schedule));
    return lines;
}

const DeskRow* DeskLineOf(const std::vector<DeskRow>& lines, const grid::TVSTNode* node) {
    if (!node) return nullptr;
    const std::vector<DeskRow>* rows = &lines;
    // Below the top level the parent's row is found first, by recursion, and the node's index
    // counts within its children.
    if (node->Level() > 0) {
        const DeskRow* parent = DeskLineOf(lines, node->Parent());
        if (!parent) return nullptr;
        rows = &parent->children;
    }
    const int index = node->Index();
    return index >= 0 && index < static_cast<int>(rows->size()) ? &(*rows)[static_cast<std::size_t>(index)] : nullptr;
}

void BindDeskLines(grid::TVSTTree* tree, const std::vector<DeskRow>& lines) {
    // Captured by reference: each callback reads the lines as they are then.
    tree->OnInitNode = [&lines](grid::TVSTNode* node) {
        if (const DeskRow* row = DeskLineOf(lines, node)) node->SetHasChildren(!row->children.empty());
    };
    tree->OnInitChildren = [&lines](grid::TVSTNode* node, int& count) {
        const DeskRow* row = DeskLineOf(lines, node);
        count = row ? static_cast<int>(row->children.size()) : 0;
    };
}

}  // namespace qwt::viewfw
