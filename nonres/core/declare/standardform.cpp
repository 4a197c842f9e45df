/*
 * Fills the general withholding form with one month of the agent's income, section by section, as
 * the row-writing part of the shared form export. Each section runs its own SQL statement, counted
 * first so that the sheet can be given its rows, then looks up the payee of each record and writes
 * one form row. The three statements name their results alike, which lets one loop serve them all.
 * The row position and totals_ carry on from section to section, and the first refusal stops the
 * export.
 */
#include "nonres/core/declare/standardform.h"

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/bo/declare/formsheet.h"
#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/getters.h"
#include "kernel/info/excelsession.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/declare/formrows.h"

namespace qwt::nonres {

namespace {

constexpr const char* kFormTag = "TQWT_FJM_ExportStandardExcel";
// Labour rows without the equity code, which is the third bound value. ifnull keeps an empty
// LJXQSR or XDJM from turning the whole sum into NULL: SRE 1000 with no LJXQSR stays 1000. Amounts
// this table does not give are selected as 0.0, so the shared loop finds their names.
constexpr const char* kFormLabourRows =
    "SELECT NSRID, SDXM, (SRE + ifnull(LJXQSR, 0.0) + 0.0) AS SRE, MSSD, 0.0 AS CCYZ, YXKCSF, (QT + ZYCB + 0.0) AS QT, "
    "SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, SL, SSKCS, YNSE, (JMSE + ifnull(XDJM, 0.0) + 0.0) AS JMSE, YKJSE, YBTSE, BZ, "
    "ifnull(FY, 0.00) AS FY, XDSL, 0.0 AS JJBL, 0.0 AS LJSRE, 0.0 AS LJQT FROM QWT_FJM_LDSDB "
    "WHERE KJYWRID = ? AND SDYF = ? AND SDXM <> ? ORDER BY SDXM, ROWID";
// Equity rows only. Their income and deductions go to the columns LJSRE and LJQT, with MSSD
// already taken off: SRE 5000, LJXQSR 1000 and MSSD 200 give LJSRE 5800. MSSD and QT are therefore
// selected as 0, or they would count twice in the totals.
constexpr const char* kFormEquityRows =
    "SELECT NSRID, SDXM, SRE, ifnull(FY, 0.00) AS FY, 0 AS MSSD, JCFY, 0.0 AS CCYZ, YXKCSF, 0 AS QT, "
    "(SRE + ifnull(LJXQSR, 0.0) + 0.0 - MSSD) AS LJSRE, (QT + ZYCB + 0.0) AS LJQT, 0.0 AS JJBL, ZYKCDJZE, YNSSDE, SL, "
    "SSKCS, YNSE, JMSE, YKJSE, YBTSE, BZ FROM QWT_FJM_LDSDB WHERE KJYWRID = ? AND SDYF = ? AND SDXM = ? "
    "ORDER BY SDXM, ROWID";
// The other income has a table of its own, so there is no item condition and one bound value
// fewer. This is the only statement with a stored JJBL, which the dividend ratio below needs.
constexpr const char* kFormOtherRows =
    "SELECT NSRID, SDXM, SRE, MSSD, CCYZ, YXKCSF, QT, SQKCXMHJ, JCFY, ZYKCDJZE, YNSSDE, SL, 0.0 AS SSKCS, YNSE, "
    "(JMSE + ifnull(XDJM, 0.0) + 0.0) AS JMSE, YKJSE, YBTSE, BZ, 0.0 AS FY, XDSL, JJBL, 0.0 AS LJSRE, 0.0 AS LJQT "
    "FROM QWT_FJM_FLDSDB WHERE KJYWRID = ? AND SDYF = ? ORDER BY SDXM, ROWID";

// The form shows amounts to the cent.
Currency formAmount(IDBRecord* row, const char* column) {
    return FormRowAmount(row, column).round2(RoundMode::HalfUp);
}

// Counts what a section's statement returns by wrapping it, so the count keeps the same conditions
// and takes the same values in the same order. A statement that does not open raises its reason; a
// missing record or value counts as 0.
std::int64_t formCount(IDBMechanism* db, const char* sql, const BoundValues& values) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), std::string("SELECT COUNT(*) FROM (") + sql + ")", values, reason))
        throw std::runtime_error(reason);
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    ComPtr<IDBValue> value;
    const std::int64_t n = row && row->GetValueByIndex(0, value) && value ? value->AsInt64() : 0;
    query->Close();
    return n;
}

}  // namespace

TQWT_FJM_ExportStandardExcel::TQWT_FJM_ExportStandardExcel()
    : StandardFormExport(kFormTag, "TQWT_FJM_AbstractExportExcel") {}

std::string TQWT_FJM_ExportStandardExcel::TemplatePath() { return FormTemplatePath(kFJMFormTemplateFile); }

bool TQWT_FJM_ExportStandardExcel::WriteRows(IExcelSheet* sheet, IExcelCells* cells, int& row) {
    // The order here is the order on the form. row is passed on by reference, so each section
    // starts where the one before it ended.
    for (Section s : {Section::Labour, Section::EquityIncentive, Section::Other})
        if (!exportSection(s, sheet, cells, row)) return false;
    return true;
}

bool TQWT_FJM_ExportStandardExcel::exportSection(Section section, IExcelSheet* sheet, IExcelCells* cells, int& row) {
    const char* operation = section == Section::Labour            ? "DoExportFJMLDSD"
                            : section == Section::EquityIncentive ? "DoExportGQJL"
                                                                  : "DoExportFJMFLSD";
    TaxmlDictionaries dicts;
    std::string equityCode, dividends[3];
    dicts.items()->Get0109DM(equityCode);
    dicts.items()->Get0701DM(dividends[0]);
    dicts.items()->Get0702DM(dividends[1]);
    dicts.items()->Get0709DM(dividends[2]);
    const char* sql = section == Section::Labour ? kFormLabourRows
                      : section == Section::EquityIncentive ? kFormEquityRows
                                                            : kFormOtherRows;
    // The values follow the question marks: agent, month and, for the two sections that divide one
    // table between them, the equity code. An extra value for the third statement would have no
    // place to go.
    BoundValues values{FJMCurrentAgent(), [&] { std::string s; info_->GetSDYF(s); return s; }()};
    if (section != Section::Other) values.push_back(equityCode);
    ComPtr<IDBMechanism> db = FJMDeclareDatabase();
    std::int64_t n = 0;
    try {
        n = formCount(db.get(), sql, values);
    } catch (const std::exception& e) {
        LogError(Format("%s.%s 执行SQL【%s】异常，原因：%s。", kFormTag, operation, sql, e.what()));
        fail(DbFailureMessage("执行数据库操作失败，请联系主管税务机关。", e.what()));
        return false;
    }
    // The rows are allocated before any is written, for n records from the current position.
    AllocateFormRows(sheet, FormAllocation::A, row, n);
    const std::string tag = std::string(kFormTag) + "." + operation;
    ComPtr<IDBQuery> query = OpenFormRows(sql, values, tag, error_.get());
    if (!query) return false;
    // Closes the query on every way out of the loop, the refusals for a payee or a rate included.
    struct Closer {
        IDBQuery* q;
        ~Closer() { q->Close(); }
    } closer{query.get()};
    FormPayees payees;
    ComPtr<IDBRecord> rec;
    query->GetRecord(rec);
    const bool equity = section == Section::EquityIncentive;
    // The record is fetched once and read again after each Next; it follows the query's current
    // row.
    for (; rec && !query->Eof(); query->Next()) {
        const std::string sdxm = FormRowText(rec.get(), "SDXM");
        ComPtr<INsrItem> payee;
        if (!payees.Find(FormRowText(rec.get(), "NSRID"), section == Section::Other, tag, error_.get(), payee))
            return false;
        // SL is a percentage and the form takes a fraction: 20 becomes 0.2. It is rounded to two
        // decimals before the division, so an SL of 0.004 ends as zero and is refused below like a
        // rate of 0.
        const Currency rate = formAmount(rec.get(), "SL").div(Currency::fromInt(100), RoundMode::HalfUp);
        if (rate.isZero()) {
            RefuseFormRate(payee.get(), TaxmlMoney(rate), error_.get());
            return false;
        }
        std::string itemName;
        dicts.items()->GetNameByCode(sdxm, itemName);
        std::string documentName;
        const std::string zzlx = FormPayeeText(payee.get(), &INsrItem::GetZZLX);
        if (!zzlx.empty()) dicts.documents()->GetNameByCode(zzlx, documentName);
        // The running number comes from the sheet position: position 8 gives 1, 9 gives 2. It goes
        // on through the sections, since row does.
        cells->SetText(0, row, std::to_string(row - 7));
        cells->SetText(1, row, FormPayeeText(payee.get(), &INsrItem::GetXM));
        cells->SetText(2, row, documentName);
        cells->SetText(3, row, FormPayeeText(payee.get(), &INsrItem::GetZZHM));
        cells->SetText(4, row, FormPayeeText(payee.get(), &INsrItem::GetNSRSBH));
        cells->SetText(5, row, "是");
        cells->SetText(6, row, itemName);
        auto number = [&](int col, const char* column) { cells->SetNumber(col, row, formAmount(rec.get(), column).toDouble()); };
        number(7, "SRE");
        // An equity row fills the cumulative columns 21 and 29 and puts dashes in 8 to 20; the
        // other sections do the reverse, with dashes in 21 to 29. Columns in the used part that
        // have no source value get 0.
        if (equity) {
            for (int col = 8; col <= 20; ++col) cells->SetText(col, row, "-");
            number(21, "LJSRE");
            for (int col = 22; col <= 28; ++col) cells->SetNumber(col, row, 0);
            number(29, "LJQT");
        } else {
            number(8, "FY");
            number(9, "MSSD");
            number(10, "JCFY");
            for (int col = 11; col <= 17; ++col) cells->SetNumber(col, row, 0);
            number(18, "CCYZ");
            number(19, "YXKCSF");
            number(20, "QT");
            for (int col = 21; col <= 29; ++col) cells->SetText(col, row, "-");
        }
        bool dividend = false;
        // An empty dictionary code is passed over; otherwise a record without an item code would
        // match it and be taken for a dividend.
        for (const auto& code : dividends) dividend = dividend || (!code.empty() && sdxm == code);
        // Income outside the three dividend codes counts in full, "100%". A dividend shows its
        // stored JJBL, and "0%" when that is null.
        std::string ratio = "100";
        if (dividend) {
            ComPtr<IDBValue> v;
            ratio = rec->GetValueByName("JJBL", v) && v && !v->IsNull() ? TaxmlMoney(StoredAmount(v.get())) : "0";
        }
        cells->SetText(30, row, ratio + "%");
        number(31, "ZYKCDJZE");
        number(32, "YNSSDE");
        cells->SetNumber(33, row, rate.toDouble());
        number(34, "SSKCS");
        number(35, "YNSE");
        number(36, "JMSE");
        number(37, "YKJSE");
        number(38, "YBTSE");
        cells->SetText(39, row, FormRowText(rec.get(), "BZ"));
        // The totals by form column.
        const std::pair<int, const char*> summed[] = {
            {7, "SRE"},  {8, "FY"},        {9, "MSSD"},    {10, "JCFY"}, {18, "CCYZ"}, {19, "YXKCSF"},
            {20, "QT"},  {21, "LJSRE"},    {29, "LJQT"},   {31, "ZYKCDJZE"}, {32, "YNSSDE"}, {35, "YNSE"},
            {36, "JMSE"}, {37, "YKJSE"},   {38, "YBTSE"}};
        // Adds the amounts already rounded to the cent, so the totals agree with the rows as
        // shown: two rows of 10.004 print 10.00 each and total 20.00, where the raw sum would
        // round to 20.01. The rate and SSKCS are not added up.
        for (const auto& [col, column] : summed) totals_[static_cast<std::size_t>(col)] += formAmount(rec.get(), column);
        ++row;
    }
    return true;
}

}  // namespace qwt::nonres
