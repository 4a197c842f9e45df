#include "wagetax/core/schedules/syylbx_manager.h"

namespace qwt::wagetax {

std::string TQWT_YKYJ_SYYLBXManager::DeclarationFormTemplatePath() { return {}; }

std::int32_t TQWT_YKYJ_SYYLBXManager::ExportObjects(const std::string&, IQWT_YKYJ_SYYLBXItems*, IProgressView*) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYYLBXManager::ImportObjectsFromFile(const std::string&, ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>&,
                                                            IProgressView*) {
    return -1;
}
std::int32_t TQWT_YKYJ_SYYLBXManager::ExportObjects(IExportInfo*, IQWT_YKYJ_SYYLBXItems*, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_SYYLBXManager::exportWithList(IExportInfo*, IProgressView*) { return -1; }

}  // namespace qwt::wagetax
