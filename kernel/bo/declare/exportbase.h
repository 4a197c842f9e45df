#pragma once
// What the families' form and package exports share: the error information they report through,
// the declaration record they export and their two ways of failing.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"

namespace qwt {

class DeclareExportBase {
public:
    DeclareExportBase(const DeclareExportBase&) = delete;
    DeclareExportBase& operator=(const DeclareExportBase&) = delete;

    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }

protected:
    DeclareExportBase();
    virtual ~DeclareExportBase() = default;

    // A refusal for the agent: code 1 with text; -1.
    std::int32_t fail(const std::string& text);
    // A caught failure, logged and kept as code 1000001 with "[tag]what"; -1.
    std::int32_t caught(const std::string& tag, const std::string& what);

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
};

}  // namespace qwt
