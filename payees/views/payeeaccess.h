#pragma once
// The collection grid's value accessor: the cell text of a payee's field, codes shown by their
// names and dates as "yyyy-MM-dd". Read only; a row that is no payee shows nothing.
#include <string>

#include "viewfw/grid/vstcolumns.h"

namespace qwt::payees::views {

class TPayeeValueObject : public ComObject<grid::IPropValue> {
public:
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override;
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
};

// The grid's columns: field and caption, in order.
struct PayeeColumn {
    const char* field;
    const char* caption;
    int width;
};
extern const PayeeColumn kPayeeColumns[];
extern const int kPayeeColumnCount;

}  // namespace qwt::payees::views
