#pragma once
// The columns of the payment views' grids, each given by one line: caption, bound name, width,
// alignment (0 left, 1 right, 2 centre) and whether the footer sums it ("#,##0.00;-#,##0.00").
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::widgets {

struct ColumnDef {
    const char* caption;
    const char* name;
    int width;
    std::uint8_t align = 0;
    bool sum = false;
};

// Adds the columns after those the grid has.
void AddColumns(grid::TVSTGridViewer* grid, const ColumnDef* columns, std::size_t count);
inline void AddColumns(grid::TVSTGridViewer* grid, std::initializer_list<ColumnDef> columns) {
    AddColumns(grid, columns.begin(), columns.size());
}

}  // namespace qwt::pay::widgets
