/*
 * Turns a table of column definitions into grid columns, appended in table order, so that a view
 * can describe its grid as data.
 */
#include "pay/views/widgets/paygrid.h"

#include "viewfw/grid/vstviewer.h"

namespace qwt::pay::widgets {

void AddColumns(grid::TVSTGridViewer* grid, const ColumnDef* columns, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnDef& d = columns[i];
        grid::TVSTColumn* c = grid->Columns().Add();
        c->Caption = d.caption;
        c->PropName = d.name;
        c->Width = d.width;
        c->Alignment = d.align;
        // Columns without a sum keep the footer settings the grid gave them.
        if (d.sum) {
            c->Footer().SummaryType = grid::stSum;
            c->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
            c->Footer().Alignment = 1;
        }
    }
}

}  // namespace qwt::pay::widgets
