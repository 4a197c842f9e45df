#pragma once
// The steps of the exemption schedule's workbooks, run on behalf of the manager (whose held
// lists and error information they use): the template's code sheet, the import's rows and
// summaries, the report form and the list in the import layout.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/schedjm.h"

namespace qwt::wagetax {

class TQWT_YKYJ_JMXXManager;

class JMIoSteps {
public:
    explicit JMIoSteps(TQWT_YKYJ_JMXXManager& manager);

    // The manager's operations.
    std::int32_t ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_JMSummarys>& list,
                                  IProgressView* progress);
    std::int32_t ExportTemplate(const std::string& fileName, IProgressView* progress);
    std::int32_t ExportReportForm(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                  const std::string& fileName);
    std::int32_t ExportObjects(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                               IProgressView* progress, IExportInfo* info);
    std::int32_t ExportObjectsWithList(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                       IProgressView* progress, IExportInfo* info);

    // Fills the code sheet of a copy of the import template with the month's valid items and
    // natures and saves it: 0, or -1 (code 1 "写文件失败！" when the save fails).
    std::int32_t WriteTemplateToFile(const std::string& fileName, IProgressView* progress);

private:
    // Sets the error with code 1000001 and logs "[<tag>]<what>"; answers -1.
    std::int32_t Caught(const std::string& tag, const std::string& what);

    TQWT_YKYJ_JMXXManager& manager_;
    IErrorInfo* error_;  // the manager's, for the manager's life
};

}  // namespace qwt::wagetax
