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
#include "kernel/db/sqlbind.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

constexpr const char* kFormTag = "TQWT_FLSD_ExportStandardExcel";
// Rows come in ROWID order, and the sequence numbers on the form follow it. The count statement
// below must keep the same WHERE clause, because its result decides how many form rows are
// allocated for these records.
constexpr const char* kFormRows = "SELECT * FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ? ORDER BY ROWID";
constexpr const char* kFormCount = "SELECT COUNT(*) FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ?";
// Each record's amounts by form column, summed into the totals row.
const std::pair<int, const char*> kFormNumbers[] = {{7, "SRE"},      {9, "MSSD"},    {10, "JCFY"},  {18, "CCYZ"},
                                                    {19, "YXKCSF"},  {20, "QTHJ"},   {31, "ZYKCJZE"}, {32, "YNSSDE"},
                                                    {35, "YNSE"},    {36, "JMSE"},   {37, "YKJSE"}, {38, "YBTSE"}};

}  // namespace

TQWT_FLSD_ExportStandardExcel::TQWT_FLSD_ExportStandardExcel()
    : StandardFormExport(kFormTag, "TQWT_FLSD_AbstractExportExcel") {}

std::string TQWT_FLSD_ExportStandardExcel::TemplatePath() { return FormTemplatePath(); }

void TQWT_FLSD_ExportStandardExcel::WriteHeader(IExcelCells* cells, const std::string& sdyf) {
    try {
        WriteFormHeader(cells, sdyf);
    } catch (const std::exception& e) {
        caught(std::string(kFormTag) + ".DoExportMisc", e.what());
    }
}

// The month is queried twice: the count sizes the form, then each record fills one line at row and
// adds its amounts to totals_. A missing database or agent throws, while a failed query or an
// unknown payee goes through fail() and returns false, so callers have to handle both. Lines
// written before an unknown payee is met are not taken back here.
bool TQWT_FLSD_ExportStandardExcel::WriteRows(IExcelSheet* sheet, IExcelCells* cells, int& row) {
    std::string sdyf;
    info_->GetSDYF(sdyf);
    // The records: room made below the first prepared row for those the form lacks.
    const std::string operation = std::string(kFormTag) + ".DoExportFLSD";
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!db || !agent) throw ServiceError("创建全局访问接口失败！");
    // Both statements bind these in the same order: agent id first, then month.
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
    // A reason left over from the count short-circuits this test, so the rows query is not opened
    // after a failed count.
    if (!reason.empty() || !OpenQuery(query.get(), kFormRows, month, reason)) {
        LogError(Format("%s 执行SQL【%s】异常，原因：%s。", operation, kFormRows, reason));
        fail(DbFailureMessage("执行数据库操作失败，请联系主管税务机关。", reason));
        return false;
    }
    // Closes the rows query on every way out from here on, including the early return for an
    // unknown payee and an exception thrown while cells are written.
    struct Closer {
        IDBQuery* q;
        ~Closer() { q->Close(); }
    } closer{query.get()};
    AllocateFormRows(sheet, FormAllocation::A, kFormFirstDataRow, n);
    TaxmlDictionaries dicts;
    // Items with the codes 0701, 0702 and 0709 take their ratio from JJBL further down; the
    // summary key marks the payee shown as a collective entry.
    std::string dividends[3], summaryPayee;
    dicts.items()->Get0701DM(dividends[0]);
    dicts.items()->Get0702DM(dividends[1]);
    dicts.items()->Get0709DM(dividends[2]);
    dicts.documents()->GetHZSBKey(summaryPayee);
    ComPtr<IDBRecord> rec;
    query->GetRecord(rec);
    // The record object is fetched once before the loop, and each pass reads its columns through
    // that same object after Next() has moved the query on.
    for (; rec && !query->Eof(); query->Next()) {
        const std::string nsrid = ColumnText(rec.get(), "NSRID");
        const std::string sdxm = ColumnText(rec.get(), "SDXM");
        ComPtr<INsrItem> payee;
        FindNsrItem(nsrid, payee);
        if (!payee) {
            LogError(Format("%s 纳税人ID【%s】无对应的人员信息。", operation, nsrid));
            fail("导出申报表失败，明细数据中查询不到对应的人员信息。");
            return false;
        }
        const bool virtualPayee = IsVirtualNsr(payee.get());
        std::string itemName, documentName;
        // The name is looked up only for a code the dictionary knows; otherwise the cell stays
        // empty and the export goes on.
        if (dicts.items()->IndexOfCode(sdxm) >= 0) dicts.items()->GetNameByCode(sdxm, itemName);
        const std::string zzlx = FieldText(payee.get(), &INsrItem::GetZZLX);
        if (!virtualPayee && dicts.documents()->IndexOfCode(zzlx) >= 0)
            dicts.documents()->GetNameByCode(zzlx, documentName);
        // Without the emptiness test, a payee with an empty id would match a key that was never
        // filled in.
        const bool summary = !summaryPayee.empty() && sameText(FieldText(payee.get(), &INsrItem::GetNSRID), summaryPayee);
        IExcelCells* c = cells;
        // Numbering starts at 1 on the first data row: row 8 gives 1, row 12 gives 5.
        c->SetText(0, row, std::to_string(row - 7));
        // The summary text is chosen before the virtual check, so a summary payee that is also
        // virtual still gets it, while other virtual payees get a blank name.
        c->SetText(1, row, summary ? "汇总申报" : virtualPayee ? "" : FieldText(payee.get(), &INsrItem::GetXM));
        c->SetText(2, row, documentName);
        c->SetText(3, row, virtualPayee ? "" : FieldText(payee.get(), &INsrItem::GetZZHM));
        c->SetText(4, row, virtualPayee ? "" : FieldText(payee.get(), &INsrItem::GetNSRSBH));
        c->SetText(5, row, "否");
        c->SetText(6, row, itemName);
        for (const auto& [col, column] : kFormNumbers) {
            // Sums are kept as Currency and only the cell receives a double, so the totals gather
            // no floating-point error. The form column is also the index into totals_.
            const Currency amount = ColumnAmount(rec.get(), column);
            c->SetNumber(col, row, amount.toDouble());
            totals_[static_cast<std::size_t>(col)] += amount;
        }
        c->SetNumber(8, row, 0);
        for (int col = 11; col <= 17; ++col) c->SetNumber(col, row, 0);
        for (int col = 21; col <= 29; ++col) c->SetText(col, row, "-");
        bool dividend = false;
        // Empty dictionary codes are skipped, so a record with an empty SDXM is not taken for a
        // dividend.
        for (const auto& code : dividends) dividend = dividend || (!code.empty() && sameText(code, sdxm));
        // The stored ratio as it is ("50%"); other items count in full.
        std::string ratio = "100";
        // For a dividend, a NULL or empty JJBL prints as "0%", whereas any other item prints
        // "100%".
        if (dividend) ratio = ColumnText(rec.get(), "JJBL").empty() ? "0" : TaxmlMoney(ColumnAmount(rec.get(), "JJBL"));
        c->SetText(30, row, ratio + "%");
        // SL is stored as a percentage and written as a fraction: 20 becomes 0.2.
        c->SetNumber(33, row, ColumnAmount(rec.get(), "SL").div(Currency::fromInt(100), RoundMode::HalfUp).toDouble());
        c->SetNumber(34, row, 0);
        c->SetText(39, row, ColumnText(rec.get(), "BZ"));
        // row is the caller's variable, so after the last record it points at the line just below
        // the data: three records from row 8 leave it at 11.
        ++row;
    }
    return true;
}

}  // namespace qwt::classinc
