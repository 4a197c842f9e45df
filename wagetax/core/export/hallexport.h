#pragma once
// The hall filing package of a month's comprehensive-income return: the detail workbooks in a zip
// archive and, where income is declared in summary, the summary workbook, copied into the folder
// the agent chose. One exporter per export.
//
// The driver reads the month's results into detail rows (payees declared in detail) and summary
// rows (the rest, merged by income item, refund sign and rate); the detail exporter writes the
// detail rows and the attached schedules into copies of the detail template, moving on to a
// further copy after 5,000 rows; the summary exporter writes the summary rows into a copy of the
// summary template. All of them work in the sub-application's folder "temp/ExportExcel/".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/bo/declare/hallcopies.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"
#include "wagetax/core/calc/calcsql.h"

namespace qwt::wagetax {

// One detail row: one payee and income item.
struct TQWT_YKYJ_HallExcelDetailData {
    std::string SDXM;
    Currency BQSR, BQFY, BQMSSR, BQJCFY;
    std::string SFYCXLQ, LQFS, LQYY;  // annuity receipts only
    Currency YWSJFE, QBJFE;           // annuity receipts only
    std::string FTFS;                 // early-retirement subsidy only
    Currency JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, BQZXKCHJ;
    Currency ZNJY, SYLR, ZFDKLX, ZFZJ, JXJY, LJZXKCHJ;
    Currency NJ, SYJKBX, SYYLBX, YXKCDSF, QT, QTKCHJ;
    Currency BQZYKCDJZE, YNSSDE, SL, SSKCS, YNSE, BQJMSE, BQYKJSE;
    std::string BZ;
    std::int32_t SFCXJSLJJCFY = 0;  // 1 or 2 for the cumulatively withheld items
    ComPtr<INsrItem> payee;
};

// One summary row (and the summary exporter's totals).
struct TQWT_YKYJ_HallExcelSummaryHZData {
    std::string SDXM;
    Currency BQSR, LJSR, BQFY, LJFY, YJCFY, LJJCFY;
    Currency JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, BQZXKCHJ, LJZXKC;
    Currency ZNJY, SYLR, ZFDKLX, ZFZJ, JXJY, LJZXKCHJ;
    Currency NJ, YXKCDSF, QT, BQQTKCHJ, LJQTKC;
    Currency BQZYKCDJZE, LJZYKCDJZE, LJYNSSDE, SL, SSKCS, LJYNSE, LJYINGKJSE, BQYKJSE, LJYKJSE, YBTSE;
    std::string BZ;
    bool IsFS = false;  // the cumulative tax is below what was withheld already
};

using HallDetailList = std::vector<std::unique_ptr<TQWT_YKYJ_HallExcelDetailData>>;
using HallSummaryList = std::vector<std::unique_ptr<TQWT_YKYJ_HallExcelSummaryHZData>>;

inline constexpr const char* kHallPayeeMissing = "导出申报表失败，明细数据中查询不到对应的人员信息。";

// What the package's exporters share: the error information, the declaration record, the target
// and the note, and the check of the arguments.
class TQWT_YKYJ_AbstractExportExcel {
public:
    TQWT_YKYJ_AbstractExportExcel();
    virtual ~TQWT_YKYJ_AbstractExportExcel() = default;
    TQWT_YKYJ_AbstractExportExcel(const TQWT_YKYJ_AbstractExportExcel&) = delete;
    TQWT_YKYJ_AbstractExportExcel& operator=(const TQWT_YKYJ_AbstractExportExcel&) = delete;

    // The base keeps the arguments and refuses a missing declaration record; 0 or -1.
    virtual std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& target, IProgressView* progress,
                                     const std::string& note);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }
    // After a successful export of a writer: the file it wrote in the work folder.
    const std::string& Target() const { return target_; }

protected:
    std::int32_t caught(const std::string& tag, const std::string& what);
    std::string month() const;       // the declaration's income month
    std::string workFolder() const;  // "<sub-application>/temp/ExportExcel/"
    // Opens sql with the values on a new query of the database; none after the database failure
    // was set and logged as "<logTag> 执行SQL【<what>】异常，原因：<reason>。".
    ComPtr<IDBQuery> openRows(const std::string& sql, const SqlValues& values, const std::string& logTag,
                              const std::string& what);
    // The payee of a row in the loaded list; none after the missing payee was set and logged
    // (its id masked).
    ComPtr<INsrItem> rowPayee(INsrItems* payees, const std::string& nsrid, const std::string& logTag);
    // The declaration method "in detail" of the payees.
    static std::string detailDeclareCode();
    // The agent's header: cols are the columns of the agent's code, name, first and last day of
    // the month in row 2, and of the department flag, number and name in row 3.
    void writeAgentHeader(IExcelCells* cells, const int (&cols)[4]);

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
    std::string target_;
    std::string note_;
};

// The detail workbooks and their archive.
class TQWT_YKYJ_ExportHallExcelDetail : public TQWT_YKYJ_AbstractExportExcel {
public:
    explicit TQWT_YKYJ_ExportHallExcelDetail(const HallDetailList& details);
    ~TQWT_YKYJ_ExportHallExcelDetail() override;
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& target, IProgressView* progress,
                             const std::string& note) override;

private:
    struct Dicts;
    std::int32_t DoExportExcel();
    void DoExportMisc(IExcelCells* cells);
    void DoExportSummaryData(IExcelCells* cells);
    void writeDetailRow(IExcelCells* cells, int row, const TQWT_YKYJ_HallExcelDetailData& d);
    std::int32_t DoExportJMSX(int mode, int row);
    std::int32_t DoExportSYJKBX(int row);
    std::int32_t DoExportSYYLBX(int row);
    std::int32_t DoExportJZKCFB(int row);
    using ScheduleRowWriter = std::function<void(IExcelCells*, int, RowReader&)>;
    std::int32_t scheduleRows(const char* step, const char* sheetName, const std::string& sql,
                              const SqlValues& values, int row, const ScheduleRowWriter& write);
    std::int32_t exportSchedule(const char* sheetName, int firstRow);
    bool SwitchToFile(int number, const std::string& sheetName);
    bool switchToFileEx(int& row, ComPtr<IExcelCells>& cells, const std::string& sheetName);
    ComPtr<IExcelCells> sheetCells(const std::string& sheetName);
    bool saveOpen();
    void writePayee(IExcelCells* cells, int row, INsrItem* payee);
    void stepProgress();
    std::string fileOf(int number) const;

    const HallDetailList& details_;
    std::unique_ptr<Dicts> dicts_;
    ComPtr<IExcelService> excel_;
    ComPtr<IProgressView> progress_;
    ComPtr<INsrItems> payees_;
    std::string templatePath_;
    std::string detailCode_;  // the declaration method "in detail"
    std::unique_ptr<HallCopies> copies_;
    TQWT_YKYJ_HallExcelDetailData totals_;
};

// The summary workbook.
class TQWT_YKYJ_ExportHallExcelSummary : public TQWT_YKYJ_AbstractExportExcel {
public:
    explicit TQWT_YKYJ_ExportHallExcelSummary(const HallSummaryList& summaries);
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& target, IProgressView* progress,
                             const std::string& note) override;

private:
    std::int32_t DoExportExcel(IProgressView* progress);
    void DoExportMisc(IExcelCells* cells);
    std::int32_t DoExportHZSB(IExcelCells* cells, IProgressView* progress);
    void DoExportSummaryData(IExcelCells* cells);

    const HallSummaryList& summaries_;
    TQWT_YKYJ_HallExcelSummaryHZData totals_;
};

// The driver of the package.
class TQWT_YKYJ_ExportHallExcel : public TQWT_YKYJ_AbstractExportExcel {
public:
    TQWT_YKYJ_ExportHallExcel() = default;
    // 0 when the package was written into folder (ending with a path separator); -1 with the
    // reason in the error information. note is only traced.
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& folder, IProgressView* progress,
                             const std::string& note) override;

    // The package's file names for an agent and month: a single plain path component each.
    static std::string DetailPackageName(const std::string& agentName, const std::string& month);
    static std::string SummaryPackageName(const std::string& agentName, const std::string& month);

private:
    std::int32_t LoadDetailData();
    std::int32_t LoadSummaryData();
    std::int32_t DoLoadData(const std::string& sql, const std::string& tables);
    void LoadAmendData(const std::string& sdxm);
    void GetHZDataFromQuery(TQWT_YKYJ_HallExcelSummaryHZData& r, RowReader& row, bool fromSummaryTable);
    void GetMXDataFromQuery(TQWT_YKYJ_HallExcelDetailData& r, RowReader& row);
    static void AddHZdata(TQWT_YKYJ_HallExcelSummaryHZData& target, const TQWT_YKYJ_HallExcelSummaryHZData& source);
    TQWT_YKYJ_HallExcelSummaryHZData* FindHZData(const std::string& sdxm, bool isFS, Currency sl);
    void addSummaryRow(RowReader& row, bool fromSummaryTable);
    bool prepareWorkFolder();
    bool copyOut(const std::string& from, const std::string& to);

    HallDetailList details_;
    HallSummaryList summaries_;
    std::unordered_map<std::string, std::string> amend_;  // payee id + item code -> basic deduction
    ComPtr<INsrItems> payees_;
    std::string detailCode_;
    std::int32_t agent_ = 0;
    std::string noCode_;  // the yes/no dictionary's "no" as the payees store it
};

}  // namespace qwt::wagetax
