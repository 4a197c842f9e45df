// Spreadsheet import, the import template and the export of a non-resident item manager.
#include <exception>
#include <string>

#include "kernel/log.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres {

std::int32_t TQWT_FJM_TaxItemManager::DownLoadTemplet() { return -1; }

std::int32_t TQWT_FJM_TaxItemManager::ExportObjects(IExportInfo*, IProgressView*) { return -1; }

std::int32_t TQWT_FJM_TaxItemManager::ExportObjects(IExportInfo*, IColumnInfos*, IProgressView*) { return -1; }

std::int32_t TQWT_FJM_TaxItemManager::ExportErrorObjects(IExportInfo*, IExcelColumnInfoItems*, IProgressView*) {
    return -1;
}

std::int32_t TQWT_FJM_TaxItemManager::ImportExcelObjects(const std::string&, IQWT_FJM_TaxItems*, IProgressView*,
                                                         std::string&, IExcelColumnInfoItems*, IQWT_FJM_TaxItems*) {
    return -1;
}

}  // namespace qwt::nonres
