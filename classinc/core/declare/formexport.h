#pragma once
// The month's classified-income return saved as spreadsheets: the hall filing package (copies of
// the hall template with the return's sheet, the relief, exempt-income, equity-transfer and
// donation sheets, each sheet moving on to a further copy after 5,000 rows, zipped and copied to
// the path the agent chose) and the general withholding form (kernel/bo/declare/formsheet.h).
// The export manager the category manager hands out runs one exporter per call.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/bo/declare/hallcopies.h"
#include "kernel/bo/declare/hallexport.h"
#include "kernel/bo/declare/standardform.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"

namespace qwt::classinc {

inline constexpr const char* kFLSDHallFormSheet = "扣缴个人所得税申报表（适用于分类所得代扣代缴）";
inline constexpr const char* kFLSDHallReliefSheet = "减免事项报告表（减免税额明细）";
inline constexpr const char* kFLSDHallExemptSheet = "减免事项报告表（免税收入明细）";
inline constexpr const char* kFLSDHallEquitySheet = "个人股东股权转让信息表";
inline constexpr const char* kFLSDHallDonationSheet = "捐赠扣除明细";
inline constexpr const char* kFLSDHallTemplate = "Help/zy/flsddkdjbgb_template.xlsx";
inline constexpr int kFLSDHallRowsPerCopy = 5000;

class TQWT_FLSD_ExportHallExcel : public HallPackageExport {
public:
    TQWT_FLSD_ExportHallExcel();
    ~TQWT_FLSD_ExportHallExcel() override;
    // The package's file name for an agent and month: one plain path component.
    static std::string PackageName(const std::string& agentName, const std::string& month);

    // The amounts of a form row, a group of rows or a copy's totals, in the form's column order.
    struct Amounts {
        std::array<Currency, 15> v{};
        std::string bz;
        void add(const Amounts& row);
    };

private:
    struct Context;
    void Prepare() override;
    bool WriteSheets() override;
    void CloseTotals(IExcelCells* cells) override;
    // Each sheet's step: false with the reason set.
    bool DoExportFLSD(ComPtr<IExcelCells>& cells, int& row);
    bool DoExportJMSX(ComPtr<IExcelCells>& cells, int& row, int mode);
    bool DoExportGRGDGQZR(ComPtr<IExcelCells>& cells, int& row);
    bool DoExportJZKCFB(ComPtr<IExcelCells>& cells, int& row);
    void WriteHeader(IExcelCells* cells) override;
    void DoExportSummaryData(IExcelCells* cells);
    void step();

    std::unique_ptr<Context> context_;
    Amounts totals_;
};

class TQWT_FLSD_ExportStandardExcel : public StandardFormExport {
public:
    TQWT_FLSD_ExportStandardExcel();

private:
    std::string TemplatePath() override;
    // A header that cannot be written is reported; the rows go on.
    void WriteHeader(IExcelCells* cells, const std::string& sdyf) override;
    bool WriteRows(IExcelSheet* sheet, IExcelCells* cells, int& row) override;
};

// The export manager of the category manager.
ComPtr<IQWT_ExportMgr> NewFLSDExportMgr();

}  // namespace qwt::classinc
