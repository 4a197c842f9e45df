#include "wagetax/core/export/hallexport.h"

#include "kernel/getters.h"
#include "kernel/log.h"

namespace qwt::wagetax {

TQWT_YKYJ_ExportHallExcel::TQWT_YKYJ_ExportHallExcel() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

std::int32_t TQWT_YKYJ_ExportHallExcel::ExportExcel(IQWT_DeclareInfo*, const std::string&, IProgressView*,
                                                    const std::string&) {
    error_->SetError(1, "当前版本暂不支持导出大厅申报文件。");
    return -1;
}

}  // namespace qwt::wagetax
