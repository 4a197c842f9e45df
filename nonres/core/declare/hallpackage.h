#pragma once
// The month's non-resident return as the hall filing package: copies of the hall template, the
// return's rows from row 9 of its sheet with a further copy after 5,000 rows, each copy with the
// agent's header and the totals of its own rows in row 8; then the reductions, tax-free income,
// treaty, equity-transfer and donation sheets, each from copy 0 on with its own rows per copy;
// zipped and copied to the path the agent chose.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kernel/bo/declare/hallcopies.h"
#include "kernel/bo/declare/hallexport.h"
#include "kernel/bo/declare/schedulelines.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/nonressched.h"
#include "kernel/rtl/currency.h"
#include "nonres/core/declare/formrows.h"

namespace qwt::nonres {

inline constexpr const char* kFJMHallReturnSheet = "非居民个人所得税代扣代缴申报表";
inline constexpr int kFJMHallFirstRow = 9;
inline constexpr int kFJMHallRowsPerCopy = 5000;
// The steps of the export's progress.
inline constexpr int kFJMHallSteps = 11;

// A schedule sheet of the hall template: its name, first data row and rows per copy (0: one copy
// holds them all).
struct FJMHallSheet {
    const char* name;
    int first;
    int rowsPerCopy;
};
inline constexpr FJMHallSheet kFJMHallReductions{"减免事项报告表（减免税额明细）", 4, 4999};
inline constexpr FJMHallSheet kFJMHallTaxFree{"减免事项报告表（免税收入明细）", 4, 0};
inline constexpr FJMHallSheet kFJMHallTreaty{"减免事项报告表（税收协定部分）", 4, 4999};
inline constexpr FJMHallSheet kFJMHallEquity{"个人股东股权转让信息表", 5, 5000};
inline constexpr FJMHallSheet kFJMHallDonations{"捐赠扣除明细", 4, 4999};

class TQWT_FJM_ExportHallExcel : public HallPackageExport {
public:
    TQWT_FJM_ExportHallExcel();
    ~TQWT_FJM_ExportHallExcel() override;
    // The package's file name for an agent and month: one plain path component.
    static std::string PackageName(const std::string& agentName, const std::string& month);

private:
    // The dictionaries' codes and names of one export.
    struct Dicts {
        TaxmlDictionaries taxml;
        HallNames names{true};
        std::string labourCode, authorCode, royaltyCode, dividends[3];

        std::string item(const std::string& code) { return names.sheetItem(code); }
    };
    void Prepare() override;
    bool WriteSheets() override;
    void CloseTotals(IExcelCells* cells) override;
    bool exportRows(bool labour, ComPtr<IExcelCells>& cells, int& row);
    // One schedule sheet: copy 0 opened, the sheet found, rows(cells, row) written, the copy saved.
    bool exportSheet(const FJMHallSheet& sheet,
                     const std::function<bool(const FJMHallSheet&, ComPtr<IExcelCells>&, int&)>& rows);
    // Runs a sheet writer's operation traced; an exception is the operation's failure.
    bool guarded(const char* operation, const std::function<bool()>& body);
    // Moves a full sheet on to the next copy before a row is written.
    bool nextRow(const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row);
    bool DoExportJMSX(std::int32_t mode, const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row);
    bool DoExportJMSXSSXD(const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row);
    bool DoExportGRGDGQZR(const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row);
    bool DoExportJZKCFB(const FJMHallSheet& sheet, ComPtr<IExcelCells>& cells, int& row);
    // The exemption and treaty schedule of the month, loaded at its first use.
    ComPtr<IQWT_FJM_JMXXManager> reliefs();
    // A schedule line's payee: its own, else its summary's, else the register's of the id; none
    // after the failure was set.
    ComPtr<INsrItem> linePayee(ComPtr<INsrItem> own, INsrItem* summary, const std::string& nsrid,
                               const char* operation);
    void writePayee(IExcelCells* cells, int row, INsrItem* payee);
    void WriteHeader(IExcelCells* cells) override;
    void DoExportSummaryData(IExcelCells* cells);

    std::unique_ptr<Dicts> dicts_;
    ComPtr<IQWT_FJM_JMXXManager> reliefs_;
    std::unique_ptr<FormPayees> payees_;
    std::array<Currency, 14> totals_{};  // SR, FY, MSSR, CCYZ, YXKCDSF, QT, SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, YNSE, JMSE, YKJSE, YBTSE
};

}  // namespace qwt::nonres
