#pragma once
// The column map of a spreadsheet import as the views' import dialog builds it, for the tests and
// the benchmark of the import.
#include <string>
#include <vector>

#include "kernel/intf/ykyj.h"

namespace qwt::wagetax::test {

// The template's header: the manager's importable columns in order, required ones with "*".
std::vector<std::string> TemplateHeader(IQWT_YKYJ_TaxItemManager* manager);

// Every importable column of the manager (a required one's caption with "*"), mapped to the sheet
// column whose header, without a leading "*", is the column's caption; -1 when none is.
std::vector<TExcelColumnInfoRec> ImportColumnMap(IQWT_YKYJ_TaxItemManager* manager,
                                                 const std::vector<std::string>& header);

}  // namespace qwt::wagetax::test
