/*
 * Keeps the last failure and turns it into the text a user may see. SetErrorFmt formats its
 * message and passes it to SetError, which stores and logs it; GetErrorText later chooses between
 * the stored message and a fixed one.
 */
#include "kernel/info/errorinfo.h"

#include "kernel/log.h"
#include "kernel/rtl/format.h"

namespace qwt {

void TErrorInfo::Assign(IErrorInfo* source) {
    if (!source) return;
    code_ = source->GetErrorCode();
    source->GetErrorMsg(msg_);
}

void TErrorInfo::Reset() {
    // A reset object carries code 1, while a new one starts at 0.
    code_ = 1;
    msg_.clear();
}

void TErrorInfo::SetError(std::int32_t code, const std::string& msg) {
    code_ = code;
    msg_ = msg;
    if (!msg.empty()) LogInfo("UpdateError:" + msg);
}

void TErrorInfo::SetErrorFmt(std::int32_t code, const std::string& fmt, std::initializer_list<FmtArg> args) {
    std::string msg;
    try {
        msg = formatArgs(fmt, args);
    } catch (const FormatError&) {
        // A caller's mismatched arguments must not hide the failure it is reporting.
        msg = fmt;
    }
    SetError(code, msg);
}

void TErrorInfo::GetErrorText(std::string& out) {
    // Code 5 with a message shows that message; code 1000001, or an empty message, gives the fixed
    // text with the code.
    if (code_ < InternalCodeFrom && !msg_.empty())
        out = msg_;
    else
        out = Format("系统处理失败，请联系主管税务机关。错误代码[%d]", code_);
}

void NewErrorInfoImpl(IErrorInfo** out) {
    if (!out) return;
    *out = static_cast<IErrorInfo*>(makeCom<TErrorInfo>().detach());
}

}  // namespace qwt
