// The month's classified income in the layout of the general withholding form (the shared form
// of kernel/bo/declare/formsheet.h): one row per income record from row 8, the rows the form does
// not prepare inserted first, and the totals row below them.
#include <algorithm>
#include <exception>
#include <string>

#include "classinc/core/access.h"
#include "classinc/core/declare/formexport.h"
#include "classinc/core/declare/rowvalues.h"
#include "kernel/bo/declare/formsheet.h"
#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/getters.h"
#include "kernel/info/excelsession.h"
#include "kernel/info/progress.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/storedvalues.h"
#include "kernel/info/transaction.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

constexpr const char* kFormTag = "TQWT_FLSD_ExportStandardExcel";
constexpr const char* kFormRows = "SELECT * FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ? ORDER BY ROWID";
constexpr const char* kFormCount = "SELECT COUNT(*) FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ?";
// Each record's amounts by form column, summed into the totals row.
const std::pair<int, const char*> kFormNumbers[] = {{7, "SRE"},      {9, "MSSD"},    {10, "JCFY"},  {18, "CCYZ"},
                                                    {19, "YXKCSF"},  {20, "QTHJ"},   {31, "ZYKCJZE"}, {32, "YNSSDE"},
                                                    {35, "YNSE"},    {36, "JMSE"},   {37, "YKJSE"}, {38, "YBTSE"}};

}  // namespace

TQWT_FLSD_ExportStandardExcel::TQWT_FLSD_ExportStandardExcel() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

std::int32_t TQWT_FLSD_ExportStandardExcel::fail(const std::string& text) {
    error_->SetError(1, text);
    return -1;
}

std::int32_t TQWT_FLSD_ExportStandardExcel::caught(const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

std::int32_t TQWT_FLSD_ExportStandardExcel::ExportExcel(IQWT_DeclareInfo* info, const std::string& target,
                                                        IProgressView* progress) {
    TraceScope trace(std::string(kFormTag) + ".ExportExcel");
    if (!info) {
        LogError("TQWT_FLSD_AbstractExportExcel.ExportExcel ADeclareInfo = nil，提示：参数异常。");
        return fail("参数异常。");
    }
    info_ = ComPtr<IQWT_DeclareInfo>(info);
    return DoExportExcel(target, progress);
}

std::int32_t TQWT_FLSD_ExportStandardExcel::DoExportExcel(const std::string& target, IProgressView* progress) {
    const std::string tag = std::string(kFormTag) + ".DoExportExcel";
    TraceScope trace(tag);
    ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
    view->Start("", 10, "进度");
    struct Finish {
        IProgressView* v;
        ~Finish() { v->Finish(); }
    } finish{view.get()};
    try {
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        OpenWorkbook workbook(excel.get());
        excel->Open(FormTemplatePath());
        ComPtr<IExcelSheet> sheet = FindFormSheet(excel.get());
        if (!sheet) return fail("Excel模板文件读取出错。");
        ComPtr<IExcelCells> cells;
        sheet->GetCells(cells);
        cells = DocumentCells(cells);
        if (!cells) throw ServiceError("取工作表单元格失败！");
        std::string sdyf;
        info_->GetSDYF(sdyf);
        try {
            WriteFormHeader(cells.get(), sdyf);
        } catch (const std::exception& e) {
            // A header that cannot be written is reported; the rows go on.
            caught(std::string(kFormTag) + ".DoExportMisc", e.what());
        }

        // The records: room made below the first prepared row for those the form lacks.
        const std::string operation = std::string(kFormTag) + ".DoExportFLSD";
        ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        if (!db || !agent) throw ServiceError("创建全局访问接口失败！");
        const BoundValues month{std::int64_t{agent->GetKJYWRID()}, sdyf};
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        std::int64_t n = 0;
        if (OpenQuery(query.get(), kFormCount, month, reason)) {
            ComPtr<IDBRecord> rec;
            query->GetRecord(rec);
            ComPtr<IDBValue> value;
            if (rec && rec->GetValueByIndex(0, value) && value) n = value->AsInt64();
            query->Close();
        }
        if (!reason.empty() || !OpenQuery(query.get(), kFormRows, month, reason)) {
            LogError(Format("%s 执行SQL【%s】异常，原因：%s。", operation, kFormRows, reason));
            return fail(DbFailureMessage("执行数据库操作失败，请联系主管税务机关。", reason));
        }
        struct Closer {
            IDBQuery* q;
            ~Closer() { q->Close(); }
        } closer{query.get()};
        AllocateFormRows(sheet.get(), FormAllocation::A, kFormFirstDataRow, n);
        TaxmlDictionaries dicts;
        std::string dividends[3], summaryPayee;
        dicts.items()->Get0701DM(dividends[0]);
        dicts.items()->Get0702DM(dividends[1]);
        dicts.items()->Get0709DM(dividends[2]);
        dicts.documents()->GetHZSBKey(summaryPayee);
        std::array<Currency, kFormColumns> totals{};
        int row = kFormFirstDataRow;
        ComPtr<IDBRecord> rec;
        query->GetRecord(rec);
        for (; rec && !query->Eof(); query->Next()) {
            const std::string nsrid = ColumnText(rec.get(), "NSRID");
            const std::string sdxm = ColumnText(rec.get(), "SDXM");
            ComPtr<INsrItem> payee;
            FindNsrItem(nsrid, payee);
            if (!payee) {
                LogError(Format("%s 纳税人ID【%s】无对应的人员信息。", operation, nsrid));
                return fail("导出申报表失败，明细数据中查询不到对应的人员信息。");
            }
            const bool virtualPayee = IsVirtualNsr(payee.get());
            std::string itemName, documentName;
            if (dicts.items()->IndexOfCode(sdxm) >= 0) dicts.items()->GetNameByCode(sdxm, itemName);
            const std::string zzlx = FieldText(payee.get(), &INsrItem::GetZZLX);
            if (!virtualPayee && dicts.documents()->IndexOfCode(zzlx) >= 0)
                dicts.documents()->GetNameByCode(zzlx, documentName);
            const bool summary = !summaryPayee.empty() && sameText(FieldText(payee.get(), &INsrItem::GetNSRID), summaryPayee);
            IExcelCells* c = cells.get();
            c->SetText(0, row, std::to_string(row - 7));
            c->SetText(1, row, summary ? "汇总申报" : virtualPayee ? "" : FieldText(payee.get(), &INsrItem::GetXM));
            c->SetText(2, row, documentName);
            c->SetText(3, row, virtualPayee ? "" : FieldText(payee.get(), &INsrItem::GetZZHM));
            c->SetText(4, row, virtualPayee ? "" : FieldText(payee.get(), &INsrItem::GetNSRSBH));
            c->SetText(5, row, "否");
            c->SetText(6, row, itemName);
            for (const auto& [col, column] : kFormNumbers) {
                const Currency amount = ColumnAmount(rec.get(), column);
                c->SetNumber(col, row, amount.toDouble());
                totals[static_cast<std::size_t>(col)] += amount;
            }
            c->SetNumber(8, row, 0);
            for (int col = 11; col <= 17; ++col) c->SetNumber(col, row, 0);
            for (int col = 21; col <= 29; ++col) c->SetText(col, row, "-");
            bool dividend = false;
            for (const auto& code : dividends) dividend = dividend || (!code.empty() && sameText(code, sdxm));
            // The stored ratio as it is ("50%"); other items count in full.
            std::string ratio = "100";
            if (dividend) ratio = ColumnText(rec.get(), "JJBL").empty() ? "0" : TaxmlMoney(ColumnAmount(rec.get(), "JJBL"));
            c->SetText(30, row, ratio + "%");
            c->SetNumber(33, row, ColumnAmount(rec.get(), "SL").div(Currency::fromInt(100), RoundMode::HalfUp).toDouble());
            c->SetNumber(34, row, 0);
            c->SetText(39, row, ColumnText(rec.get(), "BZ"));
            ++row;
        }

        // The totals below the data, as numbers but for the columns the form leaves unsummed.
        const int totalsRow = std::max(row, kFormTotalsRow);
        for (int col = 7; col < kFormColumns; ++col) {
            if (col == 30 || col == 33 || col == 34 || col == 39) cells->SetText(col, totalsRow, "-");
            else cells->SetNumber(col, totalsRow, totals[static_cast<std::size_t>(col)].toDouble());
        }
        if (!excel->SaveAs(target)) {
            excel->GetLastError(reason);
            return fail(Format("写文件失败，失败原因：%s", reason));
        }
        view->SetPosition(view->GetMax());
        return 0;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

}  // namespace qwt::classinc
