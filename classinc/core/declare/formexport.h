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

class TQWT_FLSD_ExportHallExcel {
public:
    TQWT_FLSD_ExportHallExcel();
    ~TQWT_FLSD_ExportHallExcel();
    // 0 when the package was copied to target; -1 with the reason in the error information.
    // params is only traced.
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& target, const std::string& params,
                             IProgressView* progress);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }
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
    std::int32_t DoExportExcel(const std::string& target);
    // Each sheet's step: false with the reason set.
    bool DoExportFLSD(ComPtr<IExcelCells>& cells, int& row);
    bool DoExportJMSX(ComPtr<IExcelCells>& cells, int& row, int mode);
    bool DoExportGRGDGQZR(ComPtr<IExcelCells>& cells, int& row);
    bool DoExportJZKCFB(ComPtr<IExcelCells>& cells, int& row);
    void DoExportMisc(IExcelCells* cells);
    void DoExportSummaryData(IExcelCells* cells);
    void step();
    std::int32_t fail(const std::string& text);
    std::int32_t caught(const std::string& tag, const std::string& what);

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
    ComPtr<IProgressView> progress_;
    std::unique_ptr<HallCopies> copies_;
    std::unique_ptr<Context> context_;
    std::string sdyf_;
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
