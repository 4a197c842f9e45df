// The exemption schedule's workbooks: the import template with its code sheet, the import of a
// filled copy, the list export in the template's layout and the printable report form.
#include <exception>
#include <string>

#include "kernel/log.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/jmxx_records.h"
#include "nonres/core/schedules/jmxx_support.h"

namespace qwt::nonres {

std::int32_t TQWT_FJM_JMXXManager::ImportJMFromFile(const std::string&, ComPtr<IQWT_FJM_JMSummarys>& list,
                                                    IProgressView*) {
    if (!list) list = NewFJMJMSummarys();
    error_->SetError(1, "减免事项导入暂不可用。");
    return -1;
}

std::int32_t TQWT_FJM_JMXXManager::ExportTemplate(const std::string&, IProgressView*) {
    error_->SetError(1, "减免事项附表模板下载暂不可用。");
    return -1;
}

std::int32_t TQWT_FJM_JMXXManager::ExportObjects(IQWT_FJM_JMSummarys*, IQWT_FJM_JMSummarys*, IQWT_FJM_SSXDItems*,
                                                 const std::string&) {
    error_->SetError(1, "减免信息导出暂不可用。");
    return -1;
}

std::int32_t TQWT_FJM_JMXXManager::ExportObjects(IQWT_FJM_JMSummarys*, IQWT_FJM_JMSummarys*, IQWT_FJM_SSXDItems*,
                                                 IExportInfo*, IProgressView*) {
    error_->SetError(1, "减免信息导出暂不可用。");
    return -1;
}

}  // namespace qwt::nonres
