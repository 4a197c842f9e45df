#pragma once
// The general withholding form written from a family's stored month: the template opened, its
// sheet found, the header lines, the family's rows from the first data row on, the totals row
// below them (numbers, but "-" in the columns the form leaves unsummed) and the workbook saved.
// A family names its template and writes its rows, summing them into totals_ by form column.
#include <array>
#include <cstdint>
#include <string>

#include "kernel/bo/declare/exportbase.h"
#include "kernel/bo/declare/formsheet.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/currency.h"

namespace qwt {

class StandardFormExport : public DeclareExportBase {
public:
    // 0 when the workbook was written to target; -1 with the reason in the error information.
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& target, IProgressView* progress);

protected:
    // tag: the class name the traces and logs carry; abstractTag: the one a missing record logs.
    StandardFormExport(const char* tag, const char* abstractTag);

    virtual std::string TemplatePath() = 0;
    // The header lines of the month; by default a failure fails the export.
    virtual void WriteHeader(IExcelCells* cells, const std::string& sdyf);
    // The family's rows from row on, row left below the last; false: the export fails, the reason
    // set (fail) already.
    virtual bool WriteRows(IExcelSheet* sheet, IExcelCells* cells, int& row) = 0;

    const char* tag_;
    std::array<Currency, kFormColumns> totals_{};  // by form column

private:
    std::int32_t DoExportExcel(const std::string& target, IProgressView* progress);

    const char* abstractTag_;
};

}  // namespace qwt
