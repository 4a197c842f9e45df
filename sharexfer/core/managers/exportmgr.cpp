// The declaration form export of restricted shares: the standard form "限售股扣缴报告表" (13
// detail rows in the template, more inserted as needed, the totals below them) and the hall
// package of "限售股申报表" workbooks of at most 5,001 records each, zipped together. Records come
// from the month of the declaration manager's current record, joined with the staff register; a
// record without name, document type or number, or with a zero rate, stops the export and nothing
// reaches the caller's file.
#include "sharexfer/core/managers/exportmgr.h"

#include <exception>
#include <map>
#include <stdexcept>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/declare/formsheet.h"
#include "kernel/bo/declare/hallcopies.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/info/excelsession.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/records/schema.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kStandardSheet = "限售股扣缴报告表";
constexpr const char* kHallSheet = "限售股申报表";
constexpr int kStandardFirstRow = 9;
// With the first row at 9, the template's detail rows are 9 to 21 and its totals stand in row 22.
constexpr int kStandardRows = 13;
constexpr int kHallFirstRow = 5;
constexpr int kHallRowsPerFile = 5001;
constexpr const char* kStandardTemplate = "企业名称_限售股所得申报_yyyymm.xlsx";
constexpr const char* kHallTemplate = "限售股申报表.xlsx";

// One joined record as texts by column name. Reading a name that is not there gives an empty text
// and adds nothing to the map, so a const row can be read as well.
struct FormRow {
    std::map<std::string, std::string> f;
    const std::string& operator[](const char* k) const {
        static const std::string empty;
        const auto it = f.find(k);
        return it == f.end() ? empty : it->second;
    }
    double number(const char* k) const {
        // Starting at 0.0 gives a missing or empty field a number to return. For the rate this
        // means that a record without one ends in the zero-rate check of monthRows.
        double v = 0.0;
        tryParseFloat((*this)[k], v);
        return v;
    }
};

// Carries a text meant for the user. run() puts it into the error information unchanged with code
// 1, while other exceptions get a class prefix, a log line and code 1000001.
class FormFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string agentText(IKjywrInfo* agent, void (IKjywrInfo::*getter)(std::string&)) {
    std::string v;
    (agent->*getter)(v);
    return v;
}

// The month's records joined with the staff register, each checked as the forms need it.
std::vector<FormRow> monthRows(const std::string& sdyf, const char* logClass) {
    auto agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    const std::string sql = std::string(" select x.*, n.nsrsbh, n.zzlx, n.zzhm, n.xm, n.GJ, n.ZRRDJXH, n.ZRRDZDAH  from ") +
                            kXSGTable +
                            " x, QWT_NSRJCXXZB n where x.kjywrid = ?  and x.SDYF = ? and x.kjywrid = n.kjywrid and "
                            "x.nsrid = n.nsrid order by x.rowid";
    ComPtr<IDBQuery> query;
    GetGlobalDBMechanism()->NewQuery(0, query);
    std::string reason;
    // The two values follow the order of the question marks, first the agent's id and then the
    // income month.
    if (!query || !OpenQuery(query.get(), sql, {std::int64_t{agent->GetKJYWRID()}, sdyf}, reason)) {
        LogError(Format("%s.DoExportXSGZR 执行SQL【%s】异常，原因：%s。", logClass, sql, reason));
        throw FormFailure("执行数据库操作失败，请联系主管税务机关。");
    }
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    // The columns the forms write, by position; a name the register repeats (XM, ZZLX, ZZHM, GJ)
    // takes the register's value, which comes later in the row.
    static const char* const kWanted[] = {"XM",  "ZZLX", "ZZHM", "GJ",     "ZQZH",   "GPDM", "GPMC", "MGJSJG",
                                          "ZRGS", "SRE", "YZSFHJ", "XSGYZ", "HLSF", "YNSSDE", "SL", "YNSE"};
    std::vector<std::pair<int, const char*>> fields;
    // Column positions are looked up once, before the rows are read. Names are put in upper case
    // because kWanted is, so the case the database reports does not matter.
    for (int c = 0; record && c < record->GetFieldCount(); ++c) {
        std::string name;
        record->GetFieldName(c, name);
        name = upperCase(name);
        for (const char* w : kWanted)
            if (name == w) fields.emplace_back(c, w);
    }
    std::vector<FormRow> rows;
    for (; !query->Eof(); query->Next()) {
        FormRow row;
        for (const auto& [c, name] : fields) {
            std::string text;
            ComPtr<IDBValue> v;
            // A null or unreadable value stays an empty text, so a null name or document number is
            // caught by the check that follows.
            if (record->GetValueByIndex(c, v) && v && !v->IsNull()) v->AsText(text);
            row.f[name] = std::move(text);
        }
        if (trim(row["XM"]).empty() || trim(row["ZZLX"]).empty() || trim(row["ZZHM"]).empty()) {
            // The failing row has not been added yet, so its number, counted from 1, is the size
            // of the list plus one.
            LogError(Format("%s.DoExportXSGZR 第[%d]条记录的姓名、证件类型或证件号码为空！", logClass,
                            static_cast<int>(rows.size()) + 1));
            throw FormFailure("存在异常数据，请联系主管税务机关。");
        }
        // The rate is a percentage, taken here to hundredths: 20 gives 2000 and passes, 0.01 gives
        // 1.5, cut to 1, and passes, while 0.004 gives 0.9, cut to 0, and is refused.
        if (static_cast<long long>(row.number("SL") * 100 + 0.5) == 0) {
            LogError(Format("%s.DoExportXSGZR 第[%d]条记录存在税率为：0的异常数据。", logClass,
                            static_cast<int>(rows.size()) + 1));
            throw FormFailure("系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。");
        }
        rows.push_back(std::move(row));
    }
    query->Close();
    return rows;
}

// The transfer's own cells of a form row, in the order of kTransferFields: the account, stock and
// name as texts, the price with six decimals, the rate as a fraction, the rest as numbers.
constexpr const char* kTransferFields[12] = {"ZQZH",   "GPDM",  "GPMC", "MGJSJG", "ZRGS", "SRE",
                                             "YZSFHJ", "XSGYZ", "HLSF", "YNSSDE", "SL",   "YNSE"};
// Paired by position with kTransferFields, so the lists must change together. Columns 10 and 15
// are skipped and not written. YZSFHJ, YNSSDE and YNSE fall on 12, 16 and 18, the same columns
// standard() uses for the totals.
constexpr int kStandardTransferColumns[12] = {5, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18};
constexpr int kHallTransferColumns[12] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Cells are addressed by column first, then row. Taking cols as a reference to an array of exactly
// 12 makes the compiler refuse a list of another length.
void writeTransfer(IExcelCells* cells, int row, const FormRow& r, const int (&cols)[12]) {
    for (int i = 0; i < 12; ++i) {
        // The copy into a string makes the comparisons below compare text; on the bare pointers,
        // == would compare addresses.
        const std::string field = kTransferFields[i];
        if (i < 3) cells->SetText(cols[i], row, r[kTransferFields[i]]);
        else if (field == "MGJSJG") cells->SetNumberDecimals(cols[i], row, r.number(kTransferFields[i]), 6);
        else if (field == "SL") cells->SetNumber(cols[i], row, r.number(kTransferFields[i]) / 100.0);
        else cells->SetNumber(cols[i], row, r.number(kTransferFields[i]));
    }
}

// The cells of the named sheet of the workbook open in excel, behind the export's text guard.
ComPtr<IExcelCells> formSheetCells(IExcelService* excel, const char* name, ComPtr<IExcelSheet>& sheet) {
    ComPtr<IExcelSheets> sheets;
    excel->GetSheets(sheets);
    // A workbook without the named sheet gives -1, sheet stays null and the export stops. The
    // sheet is handed back too, because standard() has to insert rows in it.
    const int at = sheets ? sheets->IndexOf(name) : -1;
    if (at >= 0) sheets->GetSheet(at, sheet);
    if (!sheet) throw FormFailure("Excel模板文件读取出错。");
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    cells = DocumentCells(cells);
    if (!cells) throw FormFailure("Excel模板文件读取出错。");
    return cells;
}

// Both exports go through run(), which reads the declaration record, prepares the work folder and
// turns exceptions into error_ and -1. The error object and the work folder belong to the
// instance, so a later export on it replaces what the earlier one left there.
class TXSGZRExportMgr : public BusinessObject<IQWT_ExportMgr> {
public:
    TXSGZRExportMgr() { error_ = CreateErrorInfo(); }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }

    std::int32_t ExportStandardExcel(const std::string& fileName, IProgressView* progress) override {
        TraceScope trace("TXSGZRExportMgr.ExportStandardExcel");
        return run("TQWT_XSGZR_ExportStandardExcel", progress, [&](IQWT_DeclareInfo* info, IProgressView* view) {
            return standard(info, fileName, view);
        });
    }
    std::int32_t ExportHallExcel(const std::string& folder, const std::string& note, IProgressView* progress) override {
        TraceScope trace("TXSGZRExportMgr.ExportHallExcel");
        LogInfo("TQWT_XSGZR_AbstractExportExcel.ExportExcel:[" + note + "]");
        return run("TQWT_XSGZR_ExportHallExcel", progress, [&](IQWT_DeclareInfo* info, IProgressView* view) {
            return hall(info, folder, view);
        });
    }

private:
    // body gives false with error_ already set (the hall copies set their own reasons).
    template <class Body>
    std::int32_t run(const char* logClass, IProgressView* progress, Body&& body) {
        // A caller may pass no progress view; the default one then takes its place, so the bodies
        // can use view without testing it.
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        ProgressRun finish(view.get());
        finish.finishOnExit();
        try {
            ComPtr<IQWT_DeclareInfo> info;
            GetXSGDeclareManager()->GetDeclareInfo(info);
            if (!info) {
                error_->SetError(1, "参数异常。");
                LogError(std::string("TQWT_XSGZR_AbstractExportExcel.ExportExcel ADeclareInfo = nil，提示：参数异常。"));
                return -1;
            }
            // The folder is prepared before either body starts. hall() builds its workbooks and
            // the zip there, whereas standard() saves straight to the file the caller named.
            workFolder_ = HallWorkFolder();
            if (!ResetHallWorkFolder(workFolder_)) throw FormFailure("创建临时目录失败：" + workFolder_);
            return body(info.get(), view.get()) ? 0 : -1;
        } catch (const FormFailure& e) {
            // FormFailure is itself a std::exception, so this handler must stay ahead of the
            // general one. Below it, the user's text would be logged as an internal error with
            // code 1000001.
            error_->SetError(1, e.what());
            return -1;
        } catch (const UnwritableText& e) {
            // Names the cell the clerk has to mend; no file was handed over.
            error_->SetError(1, e.what());
            return -1;
        } catch (const std::exception& e) {
            const std::string text = std::string("[") + logClass + ".ExportExcel]" + e.what();
            LogError(text);
            error_->SetError(1000001, text);
            return -1;
        }
    }

    bool standard(IQWT_DeclareInfo* info, const std::string& fileName, IProgressView* view) {
        view->Start("", 10, "进度");
        std::string sdyf;
        info->GetSDYF(sdyf);
        // The records are read and checked before Excel is opened, so a bad record ends the export
        // before a workbook exists.
        const auto rows = monthRows(sdyf, "TQWT_XSGZR_ExportStandardExcel");
        auto excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        OpenWorkbook workbook(excel.get());
        if (!excel->Open(FormTemplatePath(kStandardTemplate))) {
            std::string reason;
            excel->GetLastError(reason);
            throw FormFailure(reason.empty() ? std::string("读取文件出错。") : reason);
        }
        ComPtr<IExcelSheet> sheet;
        auto cells = formSheetCells(excel.get(), kStandardSheet, sheet);
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        TDateTime first, last;
        MonthPeriod(sdyf, first, last);
        const std::string spaces(51, ' ');
        cells->SetText(0, 1, "扣缴义务人编码：" + agentText(agent.get(), &IKjywrInfo::GetKJYWRBM));
        cells->SetText(0, 2, formatDateTime("税款所属期:yyyy年mm月dd日", first) + formatDateTime("至yyyy年mm月dd日", last) +
                                 spaces + "填表日期：" + formatDateTime("yyyy年mm月dd日", today()) + spaces +
                                 "金额单位：元（列至角分）");
        cells->SetText(4, 3, agentText(agent.get(), &IKjywrInfo::GetKJYWRMC));
        const int count = static_cast<int>(rows.size());
        // The new rows go in at row 10, inside the detail block, which pushes the totals row down.
        // For 20 records 7 rows are inserted and the totals move from row 22 to row 29.
        if (count > kStandardRows) sheet->InsertRows(kStandardFirstRow + 1, count - kStandardRows);
        auto zzlx = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        // The totals are added up as Currency, not as double, so that rounding errors do not build
        // up over many rows.
        Currency xj, ynssde, kjse;
        int row = kStandardFirstRow;
        for (int i = 0; i < count; ++i, ++row) {
            const FormRow& r = rows[static_cast<std::size_t>(i)];
            std::string typeName;
            zzlx->GetNameByCode(r["ZZLX"], typeName);
            cells->SetText(0, row, std::to_string(i + 1));
            cells->SetText(1, row, r["XM"]);
            cells->SetText(2, row, typeName);
            cells->SetText(3, row, r["ZZHM"]);
            writeTransfer(cells.get(), row, r, kStandardTransferColumns);
            xj += Currency::fromDouble(r.number("YZSFHJ"));
            ynssde += Currency::fromDouble(r.number("YNSSDE"));
            kjse += Currency::fromDouble(r.number("YNSE"));
        }
        // After the loop row is one past the last record. With 5 records it is 14, and the
        // template's own row 22 is used; with 20 records it is 29, which matches the rows inserted
        // above.
        const int summary = std::max(row, kStandardFirstRow + kStandardRows);
        cells->SetNumber(12, summary, xj.toDouble());
        cells->SetNumber(16, summary, ynssde.toDouble());
        cells->SetNumber(18, summary, kjse.toDouble());
        if (!excel->SaveAs(fileName)) {
            std::string reason;
            excel->GetLastError(reason);
            throw FormFailure(Format("写文件失败，失败原因：%s", reason));
        }
        view->SetPosition(10);
        return true;
    }

    bool hall(IQWT_DeclareInfo* info, const std::string& folder, IProgressView* view) {
        view->Start("", 10, "进度");
        std::string sdyf;
        info->GetSDYF(sdyf);
        const auto rows = monthRows(sdyf, "TQWT_XSGZR_ExportHallExcel");
        auto excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        const std::string name = agentText(agent.get(), &IKjywrInfo::GetKJYWRMC);
        // The files are named after the agent: its name from the register must stay one name in the
        // work folder.
        const std::string namePart = SafePathComponent(name, 120);
        const std::string operatorName = HallOperatorName();
        TDateTime first, last;
        MonthPeriod(sdyf, first, last);
        auto zzlx = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        auto gj = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
        // "<code>|<name>", each code looked up once.
        std::map<std::string, std::string> typeNames, countries;
        // Gives "code|name" and keeps it in the map passed in, so types and countries need
        // separate maps. The result refers to the map's entry, which stays in place when later
        // codes are added.
        auto coded = [](std::map<std::string, std::string>& seen, auto* dict, const std::string& code) {
            auto it = seen.find(code);
            if (it == seen.end()) {
                std::string name;
                dict->GetNameByCode(code, name);
                it = seen.emplace(code, code + "|" + name).first;
            }
            return it->second;
        };
        // The naming function below takes its own copies of the folder, name and month, so it does
        // not depend on these locals. Paths are joined by plain concatenation, so the folder must
        // end with a separator.
        const std::string work = workFolder_;
        HallCopies::Layout layout{FormTemplatePath(kHallTemplate),
                                  [work, namePart, sdyf](int n) {
                                      return work + (n == 0 ? Format("%s_限售股申报表_%s.xlsx", namePart, sdyf)
                                                            : Format("%s_限售股申报表_%s_%d.xlsx", namePart, sdyf, n));
                                  },
                                  kHallSheet, "[TQWT_XSGZR_ExportHallExcel.switchToFileEx]"};
        // Every copy carries the agent's header; the sheet has no totals.
        HallCopies copies(layout, excel, error_.get(), nullptr, [&](IExcelCells* cells) {
            cells->SetText(1, 2, agentText(agent.get(), &IKjywrInfo::GetKJYWRBM));
            cells->SetText(3, 2, name);
            cells->SetText(6, 2, operatorName);
            cells->SetText(8, 2, dateToStr(first));
            cells->SetText(10, 2, dateToStr(last));
        });
        if (!copies.Open(0, kHallSheet)) return false;
        ComPtr<IExcelCells> cells = copies.SheetCells(kHallSheet);
        if (!cells) throw FormFailure("Excel模板文件读取出错。");
        int row = kHallFirstRow;
        for (std::size_t i = 0; i < rows.size(); ++i, ++row) {
            // The check for room comes before the record is written, so that a record which no
            // longer fits in one workbook goes to the next. A false result ends the export with
            // the reason already in error_.
            if (!copies.Advance(row, cells, kHallSheet, kHallFirstRow, kHallRowsPerFile)) return false;
            const FormRow& r = rows[i];
            cells->SetText(0, row, r["XM"]);
            cells->SetText(1, row, coded(typeNames, zzlx.get(), r["ZZLX"]));
            cells->SetText(2, row, r["ZZHM"]);
            cells->SetText(3, row, coded(countries, gj.get(), r["GJ"]));
            writeTransfer(cells.get(), row, r, kHallTransferColumns);
            // Pending window messages are handled at records 0, 500, 1000 and so on, which keeps a
            // long export responsive without the cost of doing it on every row.
            if (i % 500 == 0) view->ProcessMessages();
        }
        // The last workbook has to be saved and closed before zipping, or the package could miss
        // its rows.
        if (!copies.SaveOpen()) return false;
        copies.Close();
        const std::string packageName = Format("%s_限售股申报表_%s.zip", namePart, sdyf);
        if (!copies.Zip(work + packageName)) return false;
        std::string target = folder;
        // "out" becomes "out/", while an ending slash of either kind is kept. An empty folder
        // stays empty and does not turn into the root "/".
        if (!target.empty() && target.back() != '/' && target.back() != '\\') target += '/';
        MakePrivateFolder(target);
        // The caller's folder receives the package only here, after every workbook and the zip
        // succeeded.
        if (!CopyToPrivateFile(work + packageName, target + packageName))
            throw FormFailure("复制文件失败：" + target + packageName);
        view->SetPosition(10);
        return true;
    }

    ComPtr<IErrorInfo> error_;
    std::string workFolder_;
};

}  // namespace

ComPtr<IQWT_ExportMgr> NewXSGExportMgr() { return makeCom<TXSGZRExportMgr>(); }

}  // namespace qwt::sharexfer
