#include "wagetax/core/export/genreport.h"

#include "kernel/getters.h"
#include "kernel/log.h"

namespace qwt::wagetax {

TQWT_YKYJ_GenerateReport::TQWT_YKYJ_GenerateReport() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

std::int32_t TQWT_YKYJ_GenerateReport::GenerateReport(IQWT_DeclareInfo*, const std::string&, IProgressView*) {
    error_->SetError(1, "当前版本暂不支持导出申报表。");
    return -1;
}

}  // namespace qwt::wagetax
