/*
 * Creates the error object on construction and throws if none can be had, so both failure paths
 * write to it unchecked; their -1 can serve directly as an export's result.
 */
#include "kernel/bo/declare/exportbase.h"

#include "kernel/log.h"
#include "kernel/rendezvous.h"

namespace qwt {

DeclareExportBase::DeclareExportBase() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

std::int32_t DeclareExportBase::fail(const std::string& text) {
    error_->SetError(1, text);
    return -1;
}

std::int32_t DeclareExportBase::caught(const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

}  // namespace qwt
