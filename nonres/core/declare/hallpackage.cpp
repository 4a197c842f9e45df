/*
 * Fills the hall workbook from the month's stored rows and adds the schedule sheets. Prepare comes
 * first, because the row export relies on the dictionaries and payees it loads. WriteSheets then
 * sends labour income and after it the other income through the same loop, which share one running
 * row and one set of totals, so the second pass continues below the first. When a copy of the
 * workbook is full, the rows move on to another, and the totals belong to a single copy. A step
 * that fails returns false and ends the export.
 */
#include "nonres/core/declare/hallpackage.h"

#include <exception>
#include <filesystem>
#include <string>

#include "kernel/bo/declare/schedulelines.h"
#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/db/storedvalues.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/declare/formrows.h"

namespace qwt::nonres {

namespace {

constexpr const char* kHallTag = "TQWT_FJM_ExportHallExcel";
constexpr const char* kHallTemplate = "Help/zy/fjmdkdjsbb_template.xlsx";
// Both queries yield the same column names, so that one loop can read either; what a table does
// not supply is selected as 0.0, here CCYZ and JJBL, in the other query SSKCS and FY. The ifnull
// matters because NULL makes a whole SQL sum NULL, which would read as 0: an SRE of 5000 with a
// NULL LJXQSR must stay 5000.
constexpr const char* kHallLabourRows =
    "SELECT NSRID, SDXM, (SRE + ifnull(LJXQSR, 0.0) + 0.0) AS SRE, MSSD, 0.0 AS CCYZ, YXKCSF, (QT + ZYCB + 0.0) AS QT, "
    "SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, SL, SSKCS, YNSE, (JMSE + ifnull(XDJM, 0.0) + 0.0) AS JMSE, YKJSE, YBTSE, BZ, "
    "ifnull(FY, 0.00) AS FY, XDSL, 0.0 AS JJBL FROM QWT_FJM_LDSDB WHERE KJYWRID = ? AND SDYF = ? ORDER BY SDXM, ROWID";
constexpr const char* kHallOtherRows =
    "SELECT NSRID, SDXM, SRE, MSSD, CCYZ, YXKCSF, QT, SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, SL, 0.0 AS SSKCS, YNSE, "
    "(JMSE + ifnull(XDJM, 0.0) + 0.0) AS JMSE, YKJSE, YBTSE, BZ, 0.0 AS FY, XDSL, JJBL FROM QWT_FJM_FLDSDB "
    "WHERE KJYWRID = ? AND SDYF = ? ORDER BY SDXM, ROWID";
// The row's columns summed into the totals, in the order of the totals.
constexpr const char* kHallSummed[14] = {"SRE",      "FY",     "MSSD", "CCYZ", "YXKCSF", "QT",    "SQKCXMHJ",
                                         "JCFY",     "ZYKCDJZE", "YNSSDE", "YNSE", "JMSE",   "YKJSE", "YBTSE"};
// The totals' columns in row 8.
constexpr int kHallTotalColumns[14] = {6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 19, 21, 22, 23};
// Sum i goes from column kHallSummed[i] to cell column kHallTotalColumns[i]: SRE to 6, FY to 7,
// YBTSE to 23. Both lists and totals_ must keep the same length and order. Columns 14, 17, 18 and
// 20 have no total.
constexpr int kHallTotalsRow = 8;

}  // namespace

TQWT_FJM_ExportHallExcel::TQWT_FJM_ExportHallExcel()
    : HallPackageExport({kHallTag, "TQWT_FJM_AbstractExportExcel", "TQWT_FJM_AbstractExportExcel"}, kFJMHallSteps,
                        kHallTemplate, "fjmdkdjsbb_template", kFJMHallReturnSheet, PackageName) {}

TQWT_FJM_ExportHallExcel::~TQWT_FJM_ExportHallExcel() = default;

std::string TQWT_FJM_ExportHallExcel::PackageName(const std::string& agentName, const std::string& month) {
    // The agent's name and the month are texts we do not control: one path component each.
    return Format("%s_非居民个人所得税代扣代缴申报表_%s.zip", SafePathComponent(agentName, 120),
                  SafePathComponent(month));
}

// The item codes are fetched once here and compared with each row's SDXM later. The payee list is
// loaded anew with each call.
void TQWT_FJM_ExportHallExcel::Prepare() {
    dicts_ = std::make_unique<Dicts>();
    payees_ = std::make_unique<FormPayees>();
    ISDXMCodeDict* items = dicts_->taxml.items();
    items->Get0400DM(dicts_->labourCode);
    items->Get0500DM(dicts_->authorCode);
    items->Get0600DM(dicts_->royaltyCode);
    items->Get0701DM(dicts_->dividends[0]);
    items->Get0702DM(dicts_->dividends[1]);
    items->Get0709DM(dicts_->dividends[2]);
}

// The sums are zeroed after they are written; otherwise the next copy would carry this one's
// amounts too.
void TQWT_FJM_ExportHallExcel::CloseTotals(IExcelCells* cells) {
    DoExportSummaryData(cells);
    totals_.fill(Currency());
}

bool TQWT_FJM_ExportHallExcel::WriteSheets() {
    if (!copies_->Open(0, kFJMHallReturnSheet)) return false;
    ComPtr<IExcelCells> cells = copies_->SheetCells(kFJMHallReturnSheet);
    if (!cells) {
        fail("Excel模板文件读取出错。");
        return false;
    }
    progress_->SetText(Format("正在导出[%d/%d]，请稍等", progress_->GetPosition() + 1, kFJMHallSteps));
    progress_->ProcessMessages();
    int row = kFJMHallFirstRow;
    // Labour rows go first. Both cells and row are passed by reference, so the second pass starts
    // where the first stopped, in whichever copy is open by then.
    if (!exportRows(true, cells, row) || !exportRows(false, cells, row)) return false;
    cells = copies_->SheetCells(kFJMHallReturnSheet);
    // The copy still open gets its totals only now, when its last row has been added, and before
    // SaveOpen writes it out.
    if (cells) DoExportSummaryData(cells.get());
    if (!copies_->SaveOpen()) return false;
    using namespace std::placeholders;
    // The chain stops at the first sheet that fails, and the later ones are not tried.
    // DoExportJMSX serves two sheets: 0 selects the reductions, 1 the tax-free income.
    const bool schedules =
        exportSheet(kFJMHallReductions, std::bind(&TQWT_FJM_ExportHallExcel::DoExportJMSX, this, 0, _1, _2, _3)) &&
        exportSheet(kFJMHallTaxFree, std::bind(&TQWT_FJM_ExportHallExcel::DoExportJMSX, this, 1, _1, _2, _3)) &&
        exportSheet(kFJMHallTreaty, std::bind(&TQWT_FJM_ExportHallExcel::DoExportJMSXSSXD, this, _1, _2, _3)) &&
        exportSheet(kFJMHallEquity, std::bind(&TQWT_FJM_ExportHallExcel::DoExportGRGDGQZR, this, _1, _2, _3)) &&
        exportSheet(kFJMHallDonations, std::bind(&TQWT_FJM_ExportHallExcel::DoExportJZKCFB, this, _1, _2, _3));
    return schedules;
}

bool TQWT_FJM_ExportHallExcel::exportRows(bool labour, ComPtr<IExcelCells>& cells, int& row) {
    const std::string operation = labour ? "DoExportFJMLDSD" : "DoExportFJMFLSD";
    const std::string tag = std::string(kHallTag) + "." + operation;
    TraceScope trace(tag);
    const char* sql = labour ? kHallLabourRows : kHallOtherRows;
    ComPtr<IDBQuery> query = OpenFormRows(sql, BoundValues{FJMCurrentAgent(), sdyf_}, tag, error_.get());
    if (!query) return false;
    // Closes the query on each way out, including the early returns. Being declared after query,
    // it is destroyed first, while the object still exists.
    struct Closer {
        IDBQuery* q;
        ~Closer() { q->Close(); }
    } closer{query.get()};
    Dicts& d = *dicts_;
    ComPtr<IDBRecord> rec;
    // The record is fetched once, and the loop relies on it following the cursor as Next moves on.
    query->GetRecord(rec);
    for (; rec && !query->Eof(); query->Next()) {
        const std::string sdxm = FormRowText(rec.get(), "SDXM");
        ComPtr<INsrItem> payee;
        if (!payees_->Find(FormRowText(rec.get(), "NSRID"), !labour, tag, error_.get(), payee)) return false;
        // A NULL rate becomes "0" and so meets the same refusal as a rate rendered as "0". One
        // such row ends the whole export.
        const std::string rate = FormRowNull(rec.get(), "SL") ? "0" : TaxmlRate(FormRowAmount(rec.get(), "SL"));
        if (rate == "0") {
            RefuseFormRate(payee.get(), rate, error_.get());
            return false;
        }
        // A full copy moves on before the row is written: exactly 5,000 rows leave no empty copy.
        if (!copies_->Advance(row, cells, kFJMHallReturnSheet, kFJMHallFirstRow, kFJMHallRowsPerCopy)) return false;
        // NULL and -1 both stand for no treaty rate and leave column 20 blank; a stored 0 is
        // passed to TaxmlRate like other values.
        const bool noTreaty =
            FormRowNull(rec.get(), "XDSL") || FormRowAmount(rec.get(), "XDSL") == Currency::fromInt(-1);
        const std::string treatyRate = noTreaty ? std::string() : TaxmlRate(FormRowAmount(rec.get(), "XDSL"));
        // Labour code 0400 is shown under the name of 0401. Column 20 looks up the name again with
        // the unchanged code.
        const std::string itemName = d.item(labour && sdxm == "0400" ? std::string("0401") : sdxm);
        IExcelCells* c = cells.get();
        auto number = [&](int col, const char* column) {
            c->SetNumber(col, row, FormRowAmount(rec.get(), column).toDouble());
        };
        c->SetText(1, row, FormPayeeText(payee.get(), &INsrItem::GetXM));
        const std::string zzlx = FormPayeeText(payee.get(), &INsrItem::GetZZLX);
        const std::string gj = FormPayeeText(payee.get(), &INsrItem::GetGJ);
        // For other income an empty code leaves the cell blank, as with placeholder rows that have
        // no payee; labour rows go through the dictionary even then. The country in column 4
        // follows the same rule.
        c->SetText(2, row, labour || !zzlx.empty() ? d.names.document(zzlx) : std::string());
        c->SetText(3, row, FormPayeeText(payee.get(), &INsrItem::GetZZHM));
        c->SetText(4, row, labour || !gj.empty() ? d.names.country(gj) : std::string());
        c->SetText(5, row, itemName);
        number(6, "SRE");
        // Labour items match on their first two characters: with a labourCode of 0400, an SDXM of
        // 0402 counts as well. Author and royalty codes must match in full.
        const bool feeItem = labour && (sdxm.substr(0, 2) == d.labourCode.substr(0, 2) || sdxm == d.authorCode ||
                                        sdxm == d.royaltyCode);
        if (labour && !feeItem) c->SetText(7, row, "0.00");
        else number(7, "FY");
        number(8, "MSSD");
        number(9, "CCYZ");
        number(10, "YXKCSF");
        number(11, "QT");
        number(12, "SQKCXMHJ");
        number(13, "JCFY");
        bool dividend = false;
        for (const auto& code : d.dividends) dividend = dividend || (!code.empty() && sdxm == code);
        // JJBL is stored as a percentage and shown as a fraction: 50 becomes 0.5. Items other than
        // the three dividend codes leave the cell blank.
        if (dividend)
            c->SetNumber(14, row,
                         FormRowAmount(rec.get(), "JJBL").div(Currency::fromInt(100), RoundMode::HalfUp)
                             .round2(RoundMode::HalfUp).toDouble());
        else
            c->SetText(14, row, "");
        number(15, "ZYKCDJZE");
        number(16, "YNSSDE");
        const Currency sskcs = FormRowAmount(rec.get(), "SSKCS");
        // The rate is followed by brackets, which hold the SSKCS amount for labour, so 1410 gives
        // (1410.00), and the item's name for other income.
        c->SetText(17, row, labour ? Format("%s(%s)", rate, sskcs.toString(2)) : Format("%s(%s)", rate, itemName));
        number(18, "SSKCS");
        number(19, "YNSE");
        c->SetText(20, row, treatyRate.empty() ? std::string()
                                                : Format("%s(%s)", treatyRate, labour ? d.item(sdxm) : itemName));
        number(21, "JMSE");
        number(22, "YKJSE");
        number(23, "YBTSE");
        c->SetText(24, row, FormRowText(rec.get(), "BZ"));
        // Added after Advance, so that a row opening a new copy counts in that copy's totals and
        // not in those of the full one.
        for (std::size_t i = 0; i < totals_.size(); ++i) totals_[i] += FormRowAmount(rec.get(), kHallSummed[i]);
        ++row;
        progress_->ProcessMessages();
    }
    return true;
}

void TQWT_FJM_ExportHallExcel::WriteHeader(IExcelCells* cells) {
    TraceScope trace(std::string(kHallTag) + ".DoExportMisc");
    WriteHallAgentHeader(cells, sdyf_, {3, 5, 8, 11});
    // This is the day of the export, not the month of the return, which WriteHallAgentHeader
    // receives as sdyf_.
    cells->SetText(15, 2, dateToStr(today()));
    cells->SetText(19, 2, HallOperatorName());
}

// Writes the sums without clearing them; CloseTotals does that when more rows are to follow.
void TQWT_FJM_ExportHallExcel::DoExportSummaryData(IExcelCells* cells) {
    for (std::size_t i = 0; i < totals_.size(); ++i)
        cells->SetNumber(kHallTotalColumns[i], kHallTotalsRow, totals_[i].toDouble());
}

}  // namespace qwt::nonres
