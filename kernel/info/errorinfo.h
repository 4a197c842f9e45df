#pragma once
// Error information: the code and text of the last failure that every manager and service keeps.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

class TErrorInfo : public BusinessObject<IErrorInfo> {
    QWT_PROPERTIES(TErrorInfo, TBusinessObject,
        qwt::prop("Code", &TErrorInfo::code_),
        qwt::prop("Msg", &TErrorInfo::msg_))

public:
    // Codes from this value on are internal: the user sees the fixed text with the code.
    static constexpr std::int32_t InternalCodeFrom = 1000000;

    std::int32_t GetErrorCode() override { return code_; }
    void GetErrorMsg(std::string& out) override { out = msg_; }
    void SetErrorCode(std::int32_t code) override { code_ = code; }
    void SetErrorMsg(const std::string& msg) override { msg_ = msg; }
    TBusinessObject* GetObject() override { return this; }
    void Assign(IErrorInfo* source) override;
    void Reset() override;
    void SetError(std::int32_t code, const std::string& msg) override;
    void SetErrorFmt(std::int32_t code, const std::string& fmt, std::initializer_list<FmtArg> args) override;
    void GetErrorText(std::string& out) override;

private:
    std::int32_t code_ = 0;
    std::string msg_;
};

// Body of the export "NewErrorInfo": a new object, its one reference handed to the caller.
void NewErrorInfoImpl(IErrorInfo** out);

}  // namespace qwt
