// The exemption schedule's import template, import and export workbooks: not built yet, every
// operation refuses.
#include "wagetax/core/schedules/jm_manager.h"

namespace qwt::wagetax {

namespace {
constexpr const char* kJMIoMissing = "减免事项附表的导入导出功能尚未提供。";
}  // namespace

std::int32_t TQWT_YKYJ_JMXXManager::ImportJMFromFile(const std::string&, ComPtr<IQWT_YKYJ_JMSummarys>&,
                                                     IProgressView*) {
    error_->SetError(1, kJMIoMissing);
    return -1;
}

std::int32_t TQWT_YKYJ_JMXXManager::ExportTemplate(const std::string&, IProgressView*) {
    error_->SetError(1, kJMIoMissing);
    return -1;
}

std::int32_t TQWT_YKYJ_JMXXManager::ExportObjects(IQWT_YKYJ_JMSummarys*, IQWT_YKYJ_JMSummarys*, const std::string&) {
    error_->SetError(1, kJMIoMissing);
    return -1;
}

std::int32_t TQWT_YKYJ_JMXXManager::ExportObjects(IQWT_YKYJ_JMSummarys*, IQWT_YKYJ_JMSummarys*, IProgressView*,
                                                  IExportInfo*) {
    error_->SetError(1, kJMIoMissing);
    return -1;
}

std::int32_t TQWT_YKYJ_JMXXManager::ExportObjectsWithList(IQWT_YKYJ_JMSummarys*, IQWT_YKYJ_JMSummarys*,
                                                          IProgressView*, IExportInfo*) {
    error_->SetError(1, kJMIoMissing);
    return -1;
}

std::string TQWT_YKYJ_JMXXManager::ImportTemplatePath() { return {}; }

}  // namespace qwt::wagetax
