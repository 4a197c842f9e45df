/*
 * Creates an empty record list and sets its table name before returning it.
 */
#include "classinc/core/records/taxitems.h"

namespace qwt::classinc {

ComPtr<IQWT_FLSD_TaxItems> NewFLSDTaxItems(const std::string& tableName) {
    auto list = makeCom<TQWT_FLSD_TaxItems>();
    list->SetTableName(tableName);
    return list;
}

}  // namespace qwt::classinc
