// The hall package's detail workbooks: the detail rows and the attached schedules written into
// copies of the detail template, a further copy after 5,000 rows of the main sheet or of a long
// schedule, and all copies packed into one archive.
//
// The spreadsheet service holds one workbook at a time: a workbook is saved whenever the export
// moves on to another one, so memory stays bounded by one workbook.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "kernel/bo/declare/schedulelines.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/schedule.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/export/hallexport.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/jm_schema.h"
#include "wagetax/core/schedules/syjkbx_schema.h"
#include "wagetax/core/schedules/syylbx_schema.h"

namespace qwt::wagetax {

namespace hallexport_detail {

constexpr const char* kMainSheet = "扣缴个人所得税申报表（适用于综合所得预扣预缴）";
constexpr const char* kJmSheet = "减免事项报告表（减免税额明细）";
constexpr const char* kMssdSheet = "减免事项报告表（免税收入明细）";
constexpr const char* kSyjkbxSheet = "商业保险附表";
constexpr const char* kSyylbxSheet = "税延养老保险附表";
constexpr const char* kJzSheet = "捐赠扣除明细";
constexpr const char* kPayeeListSheet = "纳税人名单";
constexpr const char* kDetailTemplateFile = "Help/zy/zhsdykyjsbb_template.xlsx";
constexpr const char* kDetailSheetMissing = "Excel模板文件读取出错。";
// The first number is the step counted from one, the second the maximum: position 0 shows as
// [1/15].
constexpr const char* kDetailProgressText = "正在导出[%d/%d]，请稍等";
// Each of the five schedule steps moves the position by one, and the finished archive then sets it
// straight to this maximum.
constexpr int kDetailProgressMax = 15;
// Row 8 just above holds the sheet's totals and rows 2 and 3 the agent's header, so the first
// record may not start higher.
constexpr int kMainFirstRow = 9;
constexpr int kScheduleFirstRow = 3;
// Counted from the first record row: on the main sheet 5,000 rows starting at row 9 end at row
// 5008, on a schedule starting at row 3 they end at row 5002.
constexpr int kRowsPerSheet = 5000;
constexpr int kHallDonationModule = 1;

// The items whose taxable income, rate and tax the main sheet shows per row.
bool showsTax(const std::string& sdxm) {
    // Any code not listed here gets blanks in columns 34, 35 and 37 and a zero in column 36 from
    // writeDetailRow.
    return sdxm == "0112" || sdxm == "0109" || sdxm == "0111" || sdxm == "0107" || sdxm == "0108" ||
           sdxm == "0110";
}

// Amounts stay exact Currency values until this point and become a double only for the cell, so
// sums must be made before calling it. Column comes before row, as in the cell calls.
void money(IExcelCells* cells, int col, int row, Currency value) { cells->SetNumber(col, row, value.toDouble()); }

// "%.2f(%.2f)" of the rate as a fraction and the quick deduction, from their exact values.
std::string rateText(Currency sl, Currency sskcs) {
    // The rate is held as a percentage: SL 10 with SSKCS 2520 gives "0.10(2520.00)".
    return sl.divInt(100).toString(2) + "(" + sskcs.toString(2) + ")";
}

// The payee's getters hand their text back through a reference, so taking the getter as a
// parameter lets one helper serve them all. Without a payee the result is empty text.
std::string payeeText(INsrItem* payee, void (INsrItem::*getter)(std::string&)) {
    std::string out;
    if (payee) (payee->*getter)(out);
    return out;
}

}  // namespace hallexport_detail

using namespace hallexport_detail;

// The dictionaries' names, each code asked for once per export.
struct TQWT_YKYJ_ExportHallExcelDetail::Dicts {
    HallNames names;
    ComPtr<INJLQFSCodeDict> methods = GetCodeDict(&ICodeDictService::GetNJLQFSCodeDict);
    ComPtr<INJLQYYCodeDict> reasons = GetCodeDict(&ICodeDictService::GetNJLQYYCodeDict);
    std::string item(const std::string& code) { return names.item(code); }
    // The code is put before its name between double underscores: code "01" gives "__01__"
    // followed by the name. An empty code gives empty text, so rows without a method get an empty
    // cell rather than bare underscores. The reason below follows the same pattern.
    std::string method(const std::string& code) {
        return code.empty() ? std::string() : "__" + code + "__" + names.name("lqfs", methods.get(), code);
    }
    std::string reason(const std::string& code) {
        return code.empty() ? std::string() : "__" + code + "__" + names.name("lqyy", reasons.get(), code);
    }
};

// The list is held by reference, not copied, so it must outlive this object and stay unchanged
// while the export runs.
TQWT_YKYJ_ExportHallExcelDetail::TQWT_YKYJ_ExportHallExcelDetail(const HallDetailList& details)
    : details_(details) {}

TQWT_YKYJ_ExportHallExcelDetail::~TQWT_YKYJ_ExportHallExcelDetail() {
    // An early return can leave a workbook open in the global service, and this closes it. The
    // pointer is still empty when the export failed before the service was fetched.
    if (excel_) excel_->Close();
}

std::int32_t TQWT_YKYJ_ExportHallExcelDetail::ExportExcel(IQWT_DeclareInfo* info, const std::string& target,
                                                          IProgressView* progress, const std::string& note) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelDetail.ExportExcel");
    try {
        // This must come first: it stores the declaration record and clears the way for month(),
        // which the schedule statements and the archive name depend on.
        if (TQWT_YKYJ_AbstractExportExcel::ExportExcel(info, target, progress, note) != 0) return -1;
        // Later steps call progress_ without testing it, so it has to be set before DoExportExcel
        // runs.
        progress_ = ViewOr(progress);
        return DoExportExcel();
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_ExportHallExcelDetail.ExportExcel", e.what());
    }
}

// The first file carries no number: 0 gives "zhsdykyjsbb_template.xlsx", 1 gives
// "zhsdykyjsbb_template1.xlsx".
std::string TQWT_YKYJ_ExportHallExcelDetail::fileOf(int number) const {
    return workFolder() + (number == 0 ? std::string("detail/zhsdykyjsbb_template.xlsx")
                                       : Format("detail/zhsdykyjsbb_template%d.xlsx", number));
}

ComPtr<IExcelCells> TQWT_YKYJ_ExportHallExcelDetail::sheetCells(const std::string& sheetName) {
    return copies_->SheetCells(sheetName);
}

bool TQWT_YKYJ_ExportHallExcelDetail::saveOpen() { return copies_->SaveOpen(); }

bool TQWT_YKYJ_ExportHallExcelDetail::SwitchToFile(int number, const std::string& sheetName) {
    return copies_->Open(number, sheetName);
}

// Called before every row is written. Row and cells are passed on by reference because moving to
// another copy changes both, so callers must use the values they hold after the call and not keep
// older ones.
bool TQWT_YKYJ_ExportHallExcelDetail::switchToFileEx(int& row, ComPtr<IExcelCells>& cells,
                                                     const std::string& sheetName) {
    const bool main = sheetName == kMainSheet;
    // The exempt income sheet is the one schedule not named here, so it passes 0 instead of 5,000
    // as its row limit. A new schedule that may grow long has to be added to this list.
    const bool moves = main || sheetName == kJmSheet || sheetName == kSyjkbxSheet || sheetName == kSyylbxSheet ||
                       sheetName == kJzSheet;
    return copies_->Advance(row, cells, sheetName, main ? kMainFirstRow : kScheduleFirstRow,
                            moves ? kRowsPerSheet : 0);
}

void TQWT_YKYJ_ExportHallExcelDetail::stepProgress() {
    // The position is raised first and the text then adds one again, so the first schedule moves
    // the position from 0 to 1 and shows [2/15].
    progress_->SetPosition(progress_->GetPosition() + 1);
    progress_->SetText(Format(kDetailProgressText, progress_->GetPosition() + 1, progress_->GetMax()));
    progress_->ProcessMessages();
}

// The main sheet and the schedules all begin with these four columns, which is why their own
// values start at column 5.
void TQWT_YKYJ_ExportHallExcelDetail::writePayee(IExcelCells* cells, int row, INsrItem* payee) {
    cells->SetText(1, row, payeeText(payee, &INsrItem::GetXM));
    cells->SetText(2, row, dicts_->names.document(payeeText(payee, &INsrItem::GetZZLX)));
    cells->SetText(3, row, payeeText(payee, &INsrItem::GetZZHM));
    cells->SetText(4, row, dicts_->names.countryMarked(payeeText(payee, &INsrItem::GetGJ)));
}

std::int32_t TQWT_YKYJ_ExportHallExcelDetail::DoExportExcel() {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelDetail.DoExportExcel");
    try {
        excel_ = GetGlobalExcelService();
        if (!excel_) throw ServiceError("创建Excel管理组件接口失败！");
        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) throw ServiceError("创建全局访问接口失败！");
        subApp->GetPath(templatePath_);
        // A separator is added only when the path lacks one, so the template's relative path can
        // be appended directly.
        if (!templatePath_.empty() && templatePath_.back() != '/') templatePath_ += '/';
        templatePath_ += kDetailTemplateFile;
        // Built anew for each run, so names looked up in an earlier export are not carried over.
        dicts_ = std::make_unique<Dicts>();
        payees_ = LoadedPayees();
        if (!payees_) throw ServiceError("获取人员信息失败。");
        // Compared as text with the decimal form of each payee's GetSBFS(), so it must be written
        // without leading zeros: "01" would not match 1.
        detailCode_ = detailDeclareCode();
        // A schedule never opened has no table yet: it then has no rows to give.
        ComPtr<IDBMechanism> db = CalcDB();
        EnsureJMSchema(db.get());
        EnsureSyjkbxSchema(db.get());
        EnsureSyylbxSchema(db.get());
        // The service is shared, so whatever workbook it still holds is closed before the copies
        // are started.
        excel_->Close();
        HallCopies::Layout layout{templatePath_, [this](int n) { return fileOf(n); }, kMainSheet,
                                  "[TQWT_YKYJ_ExportHallExcelDetail.switchToFileEx]"};
        // Both callbacks take only the cells, so swapping them would still compile. The first
        // writes the running totals and clears them, so the rows that follow are summed from zero;
        // the second fills in the header.
        copies_ = std::make_unique<HallCopies>(
            layout, excel_, error_.get(),
            [this](IExcelCells* cells) {
                DoExportSummaryData(cells);
                totals_ = TQWT_YKYJ_HallExcelDetailData();
            },
            [this](IExcelCells* cells) { DoExportMisc(cells); });

        // The destructor finishes the progress view on every way out, including the early returns
        // and exceptions below. It holds a plain pointer, which is valid because progress_
        // outlives this scope.
        struct Finish {
            IProgressView* view;
            ~Finish() { view->Finish(); }
        } finish{progress_.get()};
        progress_->Start("", kDetailProgressMax, "进度");
        progress_->SetPosition(0);

        if (!SwitchToFile(0, kMainSheet)) return -1;
        ComPtr<IExcelCells> cells = sheetCells(kMainSheet);
        if (!cells) {
            error_->SetError(1, kDetailSheetMissing);
            return -1;
        }
        progress_->SetText(Format(kDetailProgressText, progress_->GetPosition() + 1, kDetailProgressMax));
        int row = kMainFirstRow;
        for (const auto& record : details_) {
            // Must precede the write: it can put row back to the first record row and replace
            // cells with those of another copy.
            if (!switchToFileEx(row, cells, kMainSheet)) return -1;
            writeDetailRow(cells.get(), row, *record);
            TQWT_YKYJ_HallExcelDetailData& t = totals_;
            const TQWT_YKYJ_HallExcelDetailData& d = *record;
            // Adds the plain amounts through member pointers. An amount that is to appear in the
            // totals row must be listed here and also written in DoExportSummaryData; BQJCFY,
            // YWSJFE and QBJFE are not summed.
            for (Currency TQWT_YKYJ_HallExcelDetailData::*f :
                 {&TQWT_YKYJ_HallExcelDetailData::BQSR, &TQWT_YKYJ_HallExcelDetailData::BQFY,
                  &TQWT_YKYJ_HallExcelDetailData::BQMSSR, &TQWT_YKYJ_HallExcelDetailData::JBYLAOBXF,
                  &TQWT_YKYJ_HallExcelDetailData::JBYLBXF, &TQWT_YKYJ_HallExcelDetailData::SYBXF,
                  &TQWT_YKYJ_HallExcelDetailData::ZFGJJ, &TQWT_YKYJ_HallExcelDetailData::ZNJY,
                  &TQWT_YKYJ_HallExcelDetailData::SYLR, &TQWT_YKYJ_HallExcelDetailData::ZFDKLX,
                  &TQWT_YKYJ_HallExcelDetailData::ZFZJ, &TQWT_YKYJ_HallExcelDetailData::JXJY,
                  &TQWT_YKYJ_HallExcelDetailData::NJ, &TQWT_YKYJ_HallExcelDetailData::SYJKBX,
                  &TQWT_YKYJ_HallExcelDetailData::SYYLBX, &TQWT_YKYJ_HallExcelDetailData::YXKCDSF,
                  &TQWT_YKYJ_HallExcelDetailData::QT, &TQWT_YKYJ_HallExcelDetailData::BQZYKCDJZE,
                  &TQWT_YKYJ_HallExcelDetailData::YNSSDE, &TQWT_YKYJ_HallExcelDetailData::YNSE,
                  &TQWT_YKYJ_HallExcelDetailData::BQJMSE, &TQWT_YKYJ_HallExcelDetailData::BQYKJSE})
                t.*f += d.*f;
            // The three subtotals are worked out from the summed parts, not by adding the rows'
            // own subtotals. Parts of 800, 200, 50 and 700 give 1750 here, whatever BQZXKCHJ the
            // records carry.
            t.BQZXKCHJ = t.JBYLAOBXF + t.JBYLBXF + t.SYBXF + t.ZFGJJ;
            t.LJZXKCHJ = t.ZNJY + t.SYLR + t.ZFDKLX + t.ZFZJ + t.JXJY;
            t.QTKCHJ = t.NJ + t.SYJKBX + t.SYYLBX + t.YXKCDSF + t.QT;
            ++row;
            progress_->ProcessMessages();
        }
        // Writes the totals of the copy still in hand, as no further row will trigger it. It has
        // to happen before the schedules, which open workbook 0 again. With no records the totals
        // row shows zeros.
        DoExportSummaryData(cells.get());

        // A workbook is saved when the export moves on to another one and once at the end.
        if (exportSchedule(kJmSheet, kScheduleFirstRow) != 0 || exportSchedule(kMssdSheet, kScheduleFirstRow) != 0 ||
            exportSchedule(kSyjkbxSheet, kScheduleFirstRow) != 0 ||
            exportSchedule(kSyylbxSheet, kScheduleFirstRow) != 0 || exportSchedule(kJzSheet, kScheduleFirstRow) != 0)
            return -1;
        // The payee list of the yearly basic deduction belongs to other editions of the program:
        // this one leaves it out of the package.
        if (!SwitchToFile(0, kPayeeListSheet)) return -1;
        ComPtr<IExcelSheets> sheets;
        excel_->GetSheets(sheets);
        if (sheets) sheets->DeleteByName(kPayeeListSheet);
        // The last workbook is saved and closed before packing, so its final changes are in the
        // file that goes into the archive.
        if (!saveOpen()) return -1;
        copies_->Close();

        std::string agentName;
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        const std::string archive = workFolder() + TQWT_YKYJ_ExportHallExcel::DetailPackageName(agentName, month());
        if (!copies_->Zip(archive)) return -1;
        // Until now target_ held the caller's argument. It is replaced only after the archive was
        // written, so Target() names the archive just after a successful export.
        target_ = archive;
        progress_->SetPosition(kDetailProgressMax);
        return 0;
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_ExportHallExcelDetail.DoExportExcel", e.what());
    }
}

void TQWT_YKYJ_ExportHallExcelDetail::writeDetailRow(IExcelCells* c, int row, const TQWT_YKYJ_HallExcelDetailData& d) {
    writePayee(c, row, d.payee.get());
    c->SetText(5, row, dicts_->item(d.SDXM));
    money(c, 6, row, d.BQSR);
    money(c, 7, row, d.BQFY);
    money(c, 8, row, d.BQMSSR);
    // For "0111" the cell is not touched and keeps whatever the template has there.
    if (d.SDXM != "0111") money(c, 9, row, d.BQJCFY);
    c->SetText(10, row, d.SFYCXLQ);
    c->SetText(11, row, dicts_->method(d.LQFS));
    c->SetText(12, row, dicts_->reason(d.LQYY));
    if (d.SDXM == "0110") {
        money(c, 13, row, d.YWSJFE);
        money(c, 14, row, d.QBJFE);
    }
    if (d.SDXM == "0111") c->SetText(15, row, d.FTFS);
    // The order of this array is the order of the columns: 18 values fill columns 16 to 33. Column
    // 34 is written separately below, so an added value would collide with it.
    const Currency contributions[] = {d.JBYLAOBXF, d.JBYLBXF, d.SYBXF, d.ZFGJJ, d.BQZXKCHJ,
                                      d.ZNJY,      d.SYLR,    d.ZFDKLX, d.ZFZJ, d.JXJY,
                                      d.LJZXKCHJ,  d.NJ,      d.SYJKBX, d.SYYLBX, d.YXKCDSF,
                                      d.QT,        d.QTKCHJ,  d.BQZYKCDJZE};
    int col = 16;
    for (Currency value : contributions) money(c, col++, row, value);
    if (showsTax(d.SDXM)) {
        money(c, 34, row, d.YNSSDE);
        c->SetText(35, row, rateText(d.SL, d.SSKCS));
        money(c, 36, row, d.SSKCS);
        money(c, 37, row, d.YNSE);
    } else {
        c->SetText(34, row, "");
        c->SetText(35, row, "");
        c->SetNumber(36, row, 0);
        c->SetText(37, row, "");
    }
    money(c, 38, row, d.BQJMSE);
    money(c, 39, row, d.BQYKJSE);
    // Any value other than 1 or 2, such as the default 0, leaves the cell as it is in the
    // template.
    if (d.SFCXJSLJJCFY == 1) c->SetText(40, row, "是");
    else if (d.SFCXJSLJJCFY == 2) c->SetText(40, row, "否");
    c->SetText(41, row, d.BZ);
}

void TQWT_YKYJ_ExportHallExcelDetail::DoExportMisc(IExcelCells* cells) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelDetail.DoExportMisc");
    writeAgentHeader(cells, {3, 9, 15, 21});
    cells->SetText(27, 2, dateToStr(today()));
    cells->SetText(33, 2, HallOperatorName());
}

void TQWT_YKYJ_ExportHallExcelDetail::DoExportSummaryData(IExcelCells* c) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelDetail.DoExportSummaryData");
    const int row = 8;
    const TQWT_YKYJ_HallExcelDetailData& t = totals_;
    money(c, 6, row, t.BQSR);
    money(c, 7, row, t.BQFY);
    money(c, 8, row, t.BQMSSR);
    // Must keep the same order as the array in writeDetailRow, so that each total stands above its
    // own column.
    const Currency columns[] = {t.JBYLAOBXF, t.JBYLBXF, t.SYBXF,   t.ZFGJJ,  t.BQZXKCHJ, t.ZNJY,
                                t.SYLR,      t.ZFDKLX,  t.ZFZJ,    t.JXJY,   t.LJZXKCHJ, t.NJ,
                                t.SYJKBX,    t.SYYLBX,  t.YXKCDSF, t.QT,     t.QTKCHJ,   t.BQZYKCDJZE};
    int col = 16;
    for (Currency value : columns) money(c, col++, row, value);
    // Taxable income and tax are summed in totals_, but the totals row shows a dash for them.
    c->SetText(34, row, "-");
    c->SetText(37, row, "-");
    money(c, 38, row, t.BQJMSE);
    money(c, 39, row, t.BQYKJSE);
}

// One schedule sheet: workbook 0 opened, the sheet found, its rows written.
std::int32_t TQWT_YKYJ_ExportHallExcelDetail::exportSchedule(const char* sheetName, int firstRow) {
    // Every schedule starts again in workbook 0, wherever the previous one ended; only a long one
    // goes on into further copies.
    if (!SwitchToFile(0, sheetName)) return -1;
    if (!sheetCells(sheetName)) {
        error_->SetError(1, kDetailSheetMissing);
        return -1;
    }
    // The name is turned into a std::string so that the comparisons below look at the text and not
    // at pointer addresses. A name that matches none of them writes nothing and counts as success.
    std::int32_t result = 0;
    const std::string name = sheetName;
    if (name == kJmSheet) result = DoExportJMSX(0, firstRow);
    else if (name == kMssdSheet) result = DoExportJMSX(1, firstRow);
    else if (name == kSyjkbxSheet) result = DoExportSYJKBX(firstRow);
    else if (name == kSyylbxSheet) result = DoExportSYYLBX(firstRow);
    else if (name == kJzSheet) result = DoExportJZKCFB(firstRow);
    return result == 0 ? 0 : -1;
}

// The rows of one schedule table: its statement, a row per line of a payee declared in detail.
std::int32_t TQWT_YKYJ_ExportHallExcelDetail::scheduleRows(const char* step, const char* sheetName,
                                                           const std::string& sql, const SqlValues& values,
                                                           int row, const ScheduleRowWriter& write) {
    const std::string tag = std::string("TQWT_YKYJ_ExportHallExcelDetail.") + step;
    TraceScope trace(tag);
    // Declared outside the try block so that the handler can still close it when a row fails.
    ComPtr<IDBQuery> query;
    try {
        stepProgress();
        ComPtr<IExcelCells> cells = sheetCells(sheetName);
        // The statement is passed twice: once to be run, once as the text that is logged if it
        // fails. The error is already set when no query comes back.
        query = openRows(sql, values, tag, sql);
        if (!query) return -1;
        RowReader reader(query.get());
        for (; !query->Eof(); query->Next()) {
            // An unknown payee ends the whole export. The lookup comes before the check of the
            // declaration method because that method is read from the payee.
            ComPtr<INsrItem> payee = rowPayee(payees_.get(), reader.text("NSRID"), tag);
            if (!payee) {
                query->Close();
                return -1;
            }
            // Skipped before switchToFileEx, so payees not declared in detail neither use up a row
            // nor cause a move to another copy.
            if (std::to_string(payee->GetSBFS()) != detailCode_) continue;
            if (!switchToFileEx(row, cells, sheetName)) {
                query->Close();
                return -1;
            }
            writePayee(cells.get(), row, payee.get());
            write(cells.get(), row, reader);
            ++row;
            progress_->ProcessMessages();
        }
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        if (query) query->Close();
        return caught(tag, e.what());
    }
}

// One table serves two sheets: mode is bound to JMFS, 0 selecting the tax relief lines and 1 the
// exempt income lines, and is also passed on to the cell writer.
std::int32_t TQWT_YKYJ_ExportHallExcelDetail::DoExportJMSX(int mode, int row) {
    return scheduleRows("DoExportJMSX", mode == 0 ? kJmSheet : kMssdSheet,
                        " select * from QWT_YKYJ_JMMXB WHERE KJYWRID = ? AND SDYF = ? AND JMFS = ? ",
                        {std::int64_t{RequiredAgentId()}, month(), std::int64_t{mode}}, row,
                        [&](IExcelCells* c, int r, RowReader& q) {
                            WriteHallReliefCells(c, r, dicts_->names, mode, q.text("SDXM"), q.text("JMSX"),
                                                 q.text("JMXZ"), q.amount("JMJE"));
                        });
}

std::int32_t TQWT_YKYJ_ExportHallExcelDetail::DoExportSYJKBX(int row) {
    return scheduleRows("DoExportSYJKBX", kSyjkbxSheet,
                        " select * from QWT_YKYJ_SYJKBXMXB WHERE KJYWRID = ? AND SDYF = ? ",
                        {std::int64_t{RequiredAgentId()}, month()}, row, [](IExcelCells* c, int r, RowReader& q) {
                            c->SetText(5, r, q.text("SYSBM"));
                            int y = 0, m = 0, d = 0;
                            TDateTime date;
                            // All three parts must be read and form a valid date: "2023-05-01" is
                            // written as a real date, while "20230501" yields one number only and
                            // leaves the cell untouched.
                            if (std::sscanf(q.text("BDSXRQ").c_str(), "%d-%d-%d", &y, &m, &d) == 3 &&
                                tryEncodeDate(y, m, d, date))
                                c->SetDateTime(6, r, date);
                            // YDBF comes before NDBF on this sheet; the pension sheet below has
                            // them the other way round, so the lines cannot be copied between the
                            // two.
                            money(c, 7, r, q.amount("YDBF"));
                            money(c, 8, r, q.amount("NDBF"));
                            money(c, 9, r, q.amount("BQKCJE"));
                        });
}

std::int32_t TQWT_YKYJ_ExportHallExcelDetail::DoExportSYYLBX(int row) {
    // "202305" becomes "2023-05". Text shorter than six characters is returned unchanged, which
    // also keeps substr from throwing on an empty value.
    auto period = [](const std::string& yyyymm) {
        return yyyymm.size() < 6 ? yyyymm : yyyymm.substr(0, 4) + "-" + yyyymm.substr(4, 2);
    };
    return scheduleRows("DoExportSYYLBX", kSyylbxSheet,
                        " select * from QWT_YKYJ_SYYLBXMXB WHERE KJYWRID = ? AND SDYF = ? ",
                        {std::int64_t{RequiredAgentId()}, month()}, row, [&](IExcelCells* c, int r, RowReader& q) {
                            c->SetText(5, r, q.text("SYYLZHBH"));
                            c->SetText(6, r, period(q.text("SBKCYF_Q")));
                            c->SetText(7, r, period(q.text("SBKCYF_Z")));
                            c->SetText(8, r, q.text("BSJYM"));
                            money(c, 9, r, q.amount("NDBF"));
                            money(c, 10, r, q.amount("YDBF"));
                            money(c, 11, r, q.amount("BQKCJE"));
                        });
}

// The donations come from the host's schedule manager, one row per donation of a payee declared
// in detail, in the schedule's order.
std::int32_t TQWT_YKYJ_ExportHallExcelDetail::DoExportJZKCFB(int row) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelDetail.DoExportJZKCFB");
    try {
        stepProgress();
        ComPtr<IExcelCells> cells = sheetCells(kJzSheet);
        ComPtr<IQWT_ScheduleManager> manager;
        GetScheduleManager(manager);
        if (!manager) throw ServiceError("创建附表管理接口失败！");
        ComPtr<IQWT_JZKCSummarys> list;
        // The error object is handed over for the loader to fill, so a failure only needs to be
        // passed on here.
        if (!LoadDonations(manager.get(), month(), kHallDonationModule, error_.get(), list)) return -1;
        // The return value steers the loop: false stops it and fails the export, so a payee who is
        // merely skipped must return true. Row and cells are captured by reference and carry over
        // from one donation to the next.
        const bool written = ForEachDonation(list.get(), [&](INsrItem* payee, IQWT_JZKCSummary*, IQWT_JZKCItem* item) {
            if (std::to_string(payee->GetSBFS()) != detailCode_) return true;
            if (!switchToFileEx(row, cells, kJzSheet)) return false;
            writePayee(cells.get(), row, payee);
            WriteHallDonationCells(cells.get(), row, dicts_->names, item);
            ++row;
            progress_->ProcessMessages();
            return true;
        });
        if (!written) return -1;
        return 0;
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_ExportHallExcelDetail.DoExportJZKCFB", e.what());
    }
}

}  // namespace qwt::wagetax
