#pragma once
// The month's non-resident return as the hall filing package: copies of the hall template, the
// return's rows from row 9 of its sheet with a further copy after 5,000 rows, each copy with the
// agent's header and the totals of its own rows in row 8, zipped and copied to the path the agent
// chose.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/bo/declare/hallcopies.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/currency.h"

namespace qwt::nonres {

inline constexpr const char* kFJMHallReturnSheet = "非居民个人所得税代扣代缴申报表";
inline constexpr int kFJMHallFirstRow = 9;
inline constexpr int kFJMHallRowsPerCopy = 5000;

class TQWT_FJM_ExportHallExcel {
public:
    TQWT_FJM_ExportHallExcel();
    ~TQWT_FJM_ExportHallExcel();
    // 0 when the package was copied to target; -1 with the reason in the error information. note
    // is only traced.
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& target, const std::string& note,
                             IProgressView* progress);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }
    // The package's file name for an agent and month: one plain path component.
    static std::string PackageName(const std::string& agentName, const std::string& month);
    // The work folder "<sub-application>/temp/ExportExcel/".
    static std::string WorkFolder();

private:
    struct Dicts;
    std::int32_t DoExportExcel(const std::string& target);
    bool exportRows(bool labour, ComPtr<IExcelCells>& cells, int& row);
    void DoExportMisc(IExcelCells* cells);
    void DoExportSummaryData(IExcelCells* cells);
    std::int32_t fail(const std::string& text);
    std::int32_t caught(const std::string& tag, const std::string& what);

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
    ComPtr<IProgressView> progress_;
    std::unique_ptr<HallCopies> copies_;
    std::unique_ptr<Dicts> dicts_;
    std::string sdyf_;
    std::array<Currency, 14> totals_{};  // SR, FY, MSSR, CCYZ, YXKCDSF, QT, SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, YNSE, JMSE, YKJSE, YBTSE
};

}  // namespace qwt::nonres
