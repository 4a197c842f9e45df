#pragma once
// The hall filing package of a family's month: the work folder emptied, the hall template copied
// as often as the rows need (kernel/bo/declare/hallcopies.h), the family's sheets written, the
// copies zipped under the family's package name and the archive copied to the chosen path. A
// family names its template, copies and main sheet, writes its sheets, the main sheet's header
// and a copy's totals.
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/bo/declare/exportbase.h"
#include "kernel/bo/declare/hallcopies.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excel.h"

namespace qwt {

class HallPackageExport : public DeclareExportBase {
public:
    ~HallPackageExport() override;

    // 0 when the package was copied to target; -1 with the reason in the error information. note
    // is only traced.
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& target, const std::string& note,
                             IProgressView* progress);

protected:
    // The names the traces and logs carry: the class, the one a missing record logs, and the one a
    // failure caught before the export started is kept under.
    struct Tags {
        const char* own;
        const char* abstract;
        const char* started;
    };
    // steps: the progress view's steps; templateFile: the hall template below the sub-application;
    // copyName: the work copies' name ("<name>.xlsx", "<name><n>.xlsx"); mainSheet: the sheet with
    // the header and the totals; package: the archive's file name of an agent's name and a month.
    using PackageNameOf = std::string (*)(const std::string& agentName, const std::string& month);
    HallPackageExport(Tags tags, int steps, const char* templateFile, const char* copyName, const char* mainSheet,
                      PackageNameOf package);

    // The family's dictionaries and look-ups of one export, before the copies are made.
    virtual void Prepare() {}
    // Every sheet, each from copy 0 on; false with the reason set.
    virtual bool WriteSheets() = 0;
    // The main sheet's header of a new copy.
    virtual void WriteHeader(IExcelCells* cells) = 0;
    // The totals into the copy being left; they start again from nothing.
    virtual void CloseTotals(IExcelCells* cells) = 0;

    ComPtr<IProgressView> progress_;
    std::unique_ptr<HallCopies> copies_;
    std::string sdyf_;

private:
    std::int32_t DoExportExcel(const std::string& target);

    Tags tags_;
    int steps_;
    const char* templateFile_;
    const char* copyName_;
    const char* mainSheet_;
    PackageNameOf package_;
};

}  // namespace qwt
