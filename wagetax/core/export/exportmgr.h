#pragma once
// The export manager of comprehensive income: each call makes the exporter that does the work,
// hands it the declaration manager's current record and keeps only the error of a failure.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

class TYKYJExportMgr : public BusinessObject<IQWT_ExportMgr> {
    QWT_CLASS_NAME(TYKYJExportMgr)
public:
    TYKYJExportMgr();

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    std::int32_t ExportStandardExcel(const std::string& fileName, IProgressView* progress) override;
    std::int32_t ExportHallExcel(const std::string& folder, const std::string& note, IProgressView* progress) override;

private:
    ComPtr<IErrorInfo> error_;  // the last failure's; a success leaves it
};

}  // namespace qwt::wagetax
