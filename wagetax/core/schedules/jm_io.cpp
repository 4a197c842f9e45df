// The exemption manager's workbook operations: each runs its steps (jm_import.cpp,
// jm_export.cpp) on the manager's held lists and error information.
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "wagetax/core/schedules/jm_import.h"
#include "wagetax/core/schedules/jm_io_steps.h"
#include "wagetax/core/schedules/jm_manager.h"

namespace qwt::wagetax {

// Each operation builds a fresh JMIoSteps for the one call, so nothing is kept between calls
// except what the steps leave in the manager.
std::int32_t TQWT_YKYJ_JMXXManager::ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_JMSummarys>& list,
                                                     IProgressView* progress) {
    return JMIoSteps(*this).ImportJMFromFile(fileName, list, progress);
}

std::int32_t TQWT_YKYJ_JMXXManager::ExportTemplate(const std::string& fileName, IProgressView* progress) {
    return JMIoSteps(*this).ExportTemplate(fileName, progress);
}

// The overloads differ in their third argument: a file name leads to the report form, a progress
// view to the list export. This one clears the old error itself before the step starts.
std::int32_t TQWT_YKYJ_JMXXManager::ExportObjects(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                                  const std::string& fileName) {
    error_->Reset();
    return JMIoSteps(*this).ExportReportForm(jmList, mssdList, fileName);
}

std::int32_t TQWT_YKYJ_JMXXManager::ExportObjects(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                                  IProgressView* progress, IExportInfo* info) {
    return JMIoSteps(*this).ExportObjects(jmList, mssdList, progress, info);
}

std::int32_t TQWT_YKYJ_JMXXManager::ExportObjectsWithList(IQWT_JMSummarys* jmList,
                                                          IQWT_JMSummarys* mssdList, IProgressView* progress,
                                                          IExportInfo* info) {
    error_->Reset();
    return JMIoSteps(*this).ExportObjectsWithList(jmList, mssdList, progress, info);
}

// Folder and file are joined without a separator, so the folder has to end in one. If there is no
// sub-application the folder stays empty and the path is relative to the working directory.
std::string TQWT_YKYJ_JMXXManager::ImportTemplatePath() {
    std::string folder;
    if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetPath(folder);
    return folder + jm::kImportTemplateFile;
}

}  // namespace qwt::wagetax
