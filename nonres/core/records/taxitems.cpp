/*
 * Creates the lists that hold non-resident records, each given its table name before it is
 * returned.
 */
#include "nonres/core/records/taxitems.h"

namespace qwt::nonres {

ComPtr<IQWT_FJM_TaxItems> NewFJMTaxItems(const std::string& tableName) {
    auto list = makeCom<TQWT_FJM_TaxItems>();
    list->SetTableName(tableName);
    return list;
}

}  // namespace qwt::nonres
