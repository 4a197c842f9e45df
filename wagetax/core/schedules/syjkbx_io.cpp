// The commercial health insurance schedule's import and export workbooks.
#include "wagetax/core/schedules/syjkbx_manager.h"

namespace qwt::wagetax {

std::int32_t TQWT_YKYJ_SYJKBXManager::ImportObjectsFromFile(const std::string&,
                                                            ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>&, IProgressView*) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYJKBXManager::ExportObjectsToFile(const std::string&, IQWT_YKYJ_SYJKBXItems*,
                                                          IProgressView*) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYJKBXManager::ExportObjects(IExportInfo*, IQWT_YKYJ_SYJKBXItems*, IProgressView*) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYJKBXManager::ExportObjectsWithList(IExportInfo*, IProgressView*) { return -1; }

}  // namespace qwt::wagetax
