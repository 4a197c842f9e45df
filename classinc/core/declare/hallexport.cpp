// The hall filing package of a classified-income month.
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "classinc/core/access.h"
#include "classinc/core/declare/formexport.h"
#include "classinc/core/declare/rowvalues.h"
#include "kernel/bo/declare/month.h"
#include "kernel/bo/declare/schedulelines.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/schedule.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

constexpr const char* kHallTag = "TQWT_FLSD_ExportHallExcel";
// Denominator of the "[n/11]" progress text only. Nothing here checks it against the number of
// step() calls.
constexpr int kHallSteps = 11;
// The totals sit directly above the form's first data row, which is row 9 both in WriteSheets and
// in DoExportFLSD.
constexpr int kHallTotalsRow = 8;
constexpr const char* kHallDbFailed = "执行数据库操作失败，请联系主管税务机关。";
constexpr const char* kHallPayeeMissing = "导出申报表失败，明细数据中查询不到对应的人员信息。";
constexpr const char* kHallRows = "SELECT * FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ? ORDER BY ROWID";
// JMFS is bound to the mode of DoExportJMSX, so one statement serves both the relief sheet (0) and
// the exempt sheet (1).
constexpr const char* kHallReliefRows =
    "SELECT * FROM QWT_FLSD_JMMXB WHERE KJYWRID = ? AND SDYF = ? AND JMFS = ? ORDER BY ROWID";
// The amounts of a row in the order of Amounts: their columns and the form's columns (row 8 of
// the totals leaves 16 and 18 to the rates).
constexpr const char* kHallColumns[15] = {"SRE",  "MSSD", "CCYZ", "YXKCSF", "TZDK",     "QT",    "SQKCXMHJ", "JCFY",
                                          "ZYKCJZE", "YNSSDE", "YNSE", "JMSE", "YINGKJSE", "YKJSE", "YBTSE"};
// Runs parallel to kHallColumns: index 0 puts SRE in column 7, index 9 puts YNSSDE in column 17,
// index 14 puts YBTSE in column 23. Reordering one array without the other moves amounts under the
// wrong heading.
constexpr int kHallFormColumns[15] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 19, 20, 21, 22, 23};

}  // namespace

// Adds a row into a group or into the running totals. The amounts are summed index by index. The
// remark is appended behind a semicolon even when it is empty, so "a" joined with "" becomes "a;".
void TQWT_FLSD_ExportHallExcel::Amounts::add(const Amounts& row) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] += row.v[i];
    bz += ";" + row.bz;
}

// What the sheets read of the dictionaries, asked once per export.
struct TQWT_FLSD_ExportHallExcel::Context {
    // Lives as long as the export's context_, so the sheet writers share one set of dictionaries
    // instead of asking for them per row.
    TaxmlDictionaries taxml;
    HallNames names{true};
    ComPtr<IXZQHDMCodeDict> regions = GetCodeDict(&ICodeDictService::GetXZQHDMCodeDict);
    std::string dividends[3], summaryPayee, detailMode;

    // Reads the fixed codes that the writers compare rows with: three dividend items, the payee
    // key that stands for a summary declaration, and the per-person declaration mode.
    Context() {
        taxml.items()->Get0701DM(dividends[0]);
        taxml.items()->Get0702DM(dividends[1]);
        taxml.items()->Get0709DM(dividends[2]);
        taxml.documents()->GetHZSBKey(summaryPayee);
        GetCodeDict(&ICodeDictService::GetSBFSCodeDict)->GetDetailDeclareCode(detailMode);
    }
    std::string document(const std::string& code) { return names.document(code); }
    // No nationality leaves its cell empty.
    std::string country(const std::string& code) { return code.empty() ? std::string() : names.country(code); }
    // Empty dictionary codes are skipped, because otherwise a row without an item code would match
    // one and be given an inclusion ratio.
    bool dividend(const std::string& sdxm) const {
        for (const auto& code : dividends)
            if (!code.empty() && sameText(code, sdxm)) return true;
        return false;
    }
    // Declared person by person: not collective, and of the per-person declaration mode.
    bool detailed(INsrItem* payee) const {
        // The payee holds its mode as a number and the dictionary gives it as text, so they are
        // compared as plain decimal text: 1 matches "1" but not "01". The null test comes first,
        // so a missing payee counts as not detailed.
        return payee && !IsVirtualNsr(payee) && std::to_string(payee->GetSBFS()) == detailMode;
    }
};

TQWT_FLSD_ExportHallExcel::TQWT_FLSD_ExportHallExcel()
    : HallPackageExport({kHallTag, "TQWT_FLSD_AbstractExportExcel", kHallTag}, kHallSteps, kFLSDHallTemplate,
                        "flsddkdjbgb_template", kFLSDHallFormSheet, PackageName) {}

// Defined here and not in the header because Context is complete only in this file, and destroying
// context_ needs the complete type.
TQWT_FLSD_ExportHallExcel::~TQWT_FLSD_ExportHallExcel() = default;

std::string TQWT_FLSD_ExportHallExcel::PackageName(const std::string& agentName, const std::string& month) {
    // The agent's name and the month are texts we do not control: one path component each.
    return Format("%s_扣缴个人所得税申报表（适用于分类所得代扣代缴）_%s.zip", SafePathComponent(agentName, 120),
                  SafePathComponent(month));
}

// The position counts finished steps and the text names the one now running, hence the second +1:
// from position 0 it moves to 1 and shows "[2/11]". DoExportFLSD sets the start, position 0 with
// "[1/11]".
void TQWT_FLSD_ExportHallExcel::step() {
    progress_->SetPosition(progress_->GetPosition() + 1);
    progress_->SetText(Format("正在导出[%d/%d]，请稍等", progress_->GetPosition() + 1, kHallSteps));
    progress_->ProcessMessages();
}

// Has to run before WriteSheets, since the writers dereference context_ without testing it. Each
// call replaces the dictionaries with freshly read ones.
void TQWT_FLSD_ExportHallExcel::Prepare() { context_ = std::make_unique<Context>(); }

// Writes the totals gathered so far into row 8 of the given cells and then starts again from zero,
// so rows that follow are totalled on their own. Clearing first would write zeros.
void TQWT_FLSD_ExportHallExcel::CloseTotals(IExcelCells* cells) {
    DoExportSummaryData(cells);
    totals_ = Amounts{};
}

bool TQWT_FLSD_ExportHallExcel::WriteSheets() {
    // Each sheet from the first copy on; a copy that cannot be had (no template) fails the
    // export rather than packing what was not written.
    struct Sheet {
        // firstRow must equal the first row that the sheet's writer passes to Advance (9, 3, 3, 5
        // and 3), because the two are kept separately.
        const char* name;
        int firstRow;
        std::function<bool(ComPtr<IExcelCells>&, int&)> write;
    };
    // The writers take cells and row by reference, so Advance can move them to another position,
    // or to other cells, in the middle of a sheet.
    const Sheet sheets[] = {
        {kFLSDHallFormSheet, 9, [this](ComPtr<IExcelCells>& c, int& r) { return DoExportFLSD(c, r); }},
        {kFLSDHallReliefSheet, 3, [this](ComPtr<IExcelCells>& c, int& r) { return DoExportJMSX(c, r, 0); }},
        {kFLSDHallExemptSheet, 3, [this](ComPtr<IExcelCells>& c, int& r) { return DoExportJMSX(c, r, 1); }},
        {kFLSDHallEquitySheet, 5, [this](ComPtr<IExcelCells>& c, int& r) { return DoExportGRGDGQZR(c, r); }},
        {kFLSDHallDonationSheet, 3, [this](ComPtr<IExcelCells>& c, int& r) { return DoExportJZKCFB(c, r); }},
    };
    for (const Sheet& sheet : sheets) {
        if (!copies_->Open(0, sheet.name)) return false;
        ComPtr<IExcelCells> cells = copies_->SheetCells(sheet.name);
        if (!cells) {
            fail("Excel模板文件读取出错。");
            return false;
        }
        int row = sheet.firstRow;
        // A writer that returns false ends the export at once. The copy it was working on is not
        // passed to SaveOpen, and later sheets are not started.
        if (!sheet.write(cells, row)) return false;
        // Compared as std::string because name is a plain pointer, and == on two pointers would
        // compare addresses. Only the form has a totals row. It is filled after the last data row
        // and before SaveOpen, so that the saved copy contains it.
        if (sheet.name == std::string(kFLSDHallFormSheet))
            if (ComPtr<IExcelCells> form = copies_->SheetCells(kFLSDHallFormSheet)) DoExportSummaryData(form.get());
        if (!copies_->SaveOpen()) return false;
    }
    return true;
}

// Works in two passes: it first reads the whole month into memory, splitting rows into persons and
// groups, and then writes them. A group's sums are final only after the last record, so nothing
// can be written while reading.
bool TQWT_FLSD_ExportHallExcel::DoExportFLSD(ComPtr<IExcelCells>& cells, int& row) {
    const std::string tag = std::string(kHallTag) + ".DoExportFLSD";
    TraceScope trace(tag);
    progress_->SetPosition(0);
    progress_->SetText(Format("正在导出[%d/%d]，请稍等", 1, kHallSteps));
    progress_->ProcessMessages();
    ComPtr<IDBQuery> query;
    GetGlobalDBMechanism()->NewQuery(0, query);
    if (!query) throw ServiceError("创建数据库查询对象失败！");
    std::string reason;
    // The values are bound in the order of the question marks: the agent for KJYWRID, then the
    // month for SDYF.
    if (!OpenQuery(query.get(), kHallRows, BoundValues{CurrentFLSDAgent(), sdyf_}, reason)) {
        LogError(Format("%s 执行SQL【%s】异常，原因：%s。", tag, kHallRows, reason));
        fail(DbFailureMessage(kHallDbFailed, reason));
        return false;
    }
    // One output row. In a group, payee is the person of the first record that opened it; records
    // that join later add only their amounts and remark.
    struct Line {
        ComPtr<INsrItem> payee;
        std::string sdxm;
        // Both are stored as percentages, so 20 means 20%. They are compared in that form and
        // divided by 100 only when written.
        Currency sl, jjbl;
        Amounts amounts;
    };
    // Persons declared one by one keep their rows; every other row joins the group of its item,
    // rate and inclusion ratio.
    std::vector<Line> details, groups;
    Context& d = *context_;
    ComPtr<IDBRecord> rec;
    query->GetRecord(rec);
    // The record object is fetched once and read again after each Next, so it follows the query's
    // current row.
    for (; rec && !query->Eof(); query->Next()) {
        const std::string nsrid = ColumnText(rec.get(), "NSRID");
        Line line;
        FindNsrItem(nsrid, line.payee);
        // A record without a person stops the whole export. Skipping it would leave its amounts
        // out of the totals unnoticed.
        if (!line.payee) {
            query->Close();
            LogError(Format("%s 纳税人ID【%s】无对应的人员信息。", tag, nsrid));
            fail(kHallPayeeMissing);
            return false;
        }
        line.sdxm = ColumnText(rec.get(), "SDXM");
        line.sl = ColumnAmount(rec.get(), "SL");
        line.jjbl = ColumnAmount(rec.get(), "JJBL");
        for (std::size_t i = 0; i < line.amounts.v.size(); ++i) line.amounts.v[i] = ColumnAmount(rec.get(), kHallColumns[i]);
        line.amounts.bz = ColumnText(rec.get(), "BZ");
        if (d.detailed(line.payee.get())) {
            // The line is moved from here, so the continue is needed to keep the grouping below
            // from using it.
            details.push_back(std::move(line));
            continue;
        }
        bool joined = false;
        // Linear search on the exact triple. Two records of one item at rate 20 and ratio 100
        // share a group, while a third at ratio 50 opens its own. Groups keep the order in which
        // their first record was read.
        for (Line& g : groups)
            if (g.sdxm == line.sdxm && g.sl == line.sl && g.jjbl == line.jjbl) {
                g.amounts.add(line.amounts);
                joined = true;
                break;
            }
        if (!joined) groups.push_back(std::move(line));
    }
    query->Close();
    // Writes one form row for a person (summary false) or for a group (summary true), adds it to
    // the totals and moves row to the next free line.
    auto write = [&](const Line& line, bool summary) {
        // Advance may change both row and cells, so the raw pointer c must be taken after it and
        // not kept from one row to the next.
        if (!copies_->Advance(row, cells, kFLSDHallFormSheet, 9, kFLSDHallRowsPerCopy)) return false;
        IExcelCells* c = cells.get();
        const std::string nsrid = FieldText(line.payee.get(), &INsrItem::GetNSRID);
        // The summary payee is tested first and wins over the other two texts. Otherwise a group
        // gets "否" and a person "是". The test for an empty key keeps a payee without an ID from
        // passing as the summary payee.
        c->SetText(1, row, !d.summaryPayee.empty() && sameText(nsrid, d.summaryPayee) ? "汇总申报" : summary ? "否" : "是");
        // A group can stand for several persons, so the identity columns 2 to 5 are left unwritten
        // for it.
        if (!summary) {
            c->SetText(2, row, FieldText(line.payee.get(), &INsrItem::GetXM));
            c->SetText(3, row, d.document(FieldText(line.payee.get(), &INsrItem::GetZZLX)));
            c->SetText(4, row, FieldText(line.payee.get(), &INsrItem::GetZZHM));
            c->SetText(5, row, d.country(FieldText(line.payee.get(), &INsrItem::GetGJ)));
        }
        const std::string item = d.names.sheetItem(line.sdxm);
        c->SetText(6, row, item);
        for (std::size_t i = 0; i < line.amounts.v.size(); ++i)
            c->SetNumber(kHallFormColumns[i], row, line.amounts.v[i].toDouble());
        // The inclusion ratio is a fraction and is written for dividend items only: a stored 50
        // becomes 0.5. For other items column 16 is not touched.
        if (d.dividend(line.sdxm))
            c->SetNumber(16, row, line.jjbl.div(Currency::fromInt(100), RoundMode::HalfUp).toDouble());
        // Rate and item share one text cell: a stored rate of 20 gives "0.20(" followed by the
        // item text of column 6 and ")".
        c->SetText(18, row, Format("%.2f(%s)", line.sl.div(Currency::fromInt(100), RoundMode::HalfUp).toDouble(), item));
        c->SetText(24, row, line.amounts.bz);
        // Counted only once Advance has succeeded and the row is written, so a row that found no
        // place is not in the totals.
        totals_.add(line.amounts);
        ++row;
        progress_->ProcessMessages();
        return true;
    };
    // Persons come first and groups after them, each in reading order. The first write that fails
    // ends the sheet.
    for (const Line& line : details)
        if (!write(line, false)) return false;
    for (const Line& line : groups)
        if (!write(line, true)) return false;
    return true;
}

// The mode does three jobs: it selects the records by JMFS, picks the sheet, and tells
// WriteHallReliefCells which layout to fill.
bool TQWT_FLSD_ExportHallExcel::DoExportJMSX(ComPtr<IExcelCells>& cells, int& row, int mode) {
    const std::string tag = std::string(kHallTag) + ".DoExportJMSX";
    TraceScope trace(tag);
    // Counted before the table test, so the progress moves on even when there is nothing to
    // export.
    step();
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    // The relief schedule is an optional part of the program: without its table there is nothing.
    if (!db->TableExists("QWT_FLSD_JMMXB")) return true;
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), kHallReliefRows, BoundValues{CurrentFLSDAgent(), sdyf_, std::int64_t{mode}}, reason)) {
        LogError(Format("%s 执行SQL【%s】异常，原因：%s。", tag, kHallReliefRows, reason));
        fail(DbFailureMessage(kHallDbFailed, reason));
        return false;
    }
    // Closes the query on every way out of the loop below, including the early returns. It is
    // declared after query, so it runs before query is released and its raw pointer is still
    // valid.
    struct Closer {
        IDBQuery* q;
        ~Closer() { q->Close(); }
    } closer{query.get()};
    const char* sheet = mode == 0 ? kFLSDHallReliefSheet : kFLSDHallExemptSheet;
    Context& d = *context_;
    ComPtr<IDBRecord> rec;
    query->GetRecord(rec);
    for (; rec && !query->Eof(); query->Next()) {
        const std::string nsrid = ColumnText(rec.get(), "NSRID");
        ComPtr<INsrItem> payee;
        FindNsrItem(nsrid, payee);
        // Tested before the filter below, so a record without a person fails the export whatever
        // its kind.
        if (!payee) {
            LogError(Format("%s 纳税人ID【%s】无对应的人员信息。", tag, nsrid));
            fail(kHallPayeeMissing);
            return false;
        }
        // Rows that the form shows only inside a group have no line here. Skipping happens before
        // Advance, so it leaves no blank row.
        if (!d.detailed(payee.get())) continue;
        if (!copies_->Advance(row, cells, sheet, 3, kFLSDHallRowsPerCopy)) return false;
        IExcelCells* c = cells.get();
        c->SetText(1, row, FieldText(payee.get(), &INsrItem::GetXM));
        c->SetText(2, row, d.document(FieldText(payee.get(), &INsrItem::GetZZLX)));
        c->SetText(3, row, FieldText(payee.get(), &INsrItem::GetZZHM));
        c->SetText(4, row, d.country(FieldText(payee.get(), &INsrItem::GetGJ)));
        WriteHallReliefCells(c, row, d.names, mode, ColumnText(rec.get(), "SDXM"), ColumnText(rec.get(), "JMSX"),
                             ColumnText(rec.get(), "JMXZ"), ColumnAmount(rec.get(), "JMJE"));
        ++row;
    }
    return true;
}

// Writes one row per transfer line. The values of the entry are repeated on each of its lines;
// column 2 and columns 18 to 31 come from the line itself.
bool TQWT_FLSD_ExportHallExcel::DoExportGRGDGQZR(ComPtr<IExcelCells>& cells, int& row) {
    TraceScope trace(std::string(kHallTag) + ".DoExportGRGDGQZR");
    step();
    // The entries the equity-transfer schedule holds now; none without that optional manager.
    auto manager = GetFLSDManager(FLSDManager::GQZRFB).as<IGQZRFB_Manager>();
    if (!manager) return true;
    ComPtr<IGQZR_Items> entries;
    manager->GetItems(entries);
    Context& d = *context_;
    // Shared by the two callbacks: entry sets it and the line callback reads it for the
    // nationality in column 17. It is right only if entry has run for the entry whose lines
    // follow.
    ComPtr<INsrItem> payee;
    auto entry = [&](IGQZR_Item* e) {
        e->GetNsrItem(payee);
        return true;
    };
    return ForEachTransferLine(entries.get(), entry, [&](IGQZR_Item* e, IGQZR_MXItem* l) {
        if (!copies_->Advance(row, cells, kFLSDHallEquitySheet, 5, kFLSDHallRowsPerCopy)) return false;
        IExcelCells* c = cells.get();
        // Only 0 means declared by the withholding agent; any other value is shown as declared by
        // the invested company.
        c->SetText(1, row, e->GetGQZRGRSDSSBLX() == 0 ? "扣缴义务人申报" : "被投资企业申报");
        c->SetText(2, row, FieldText(l, &IGQZR_MXItem::GetCRF_ZRHTBH));
        c->SetText(3, row, FieldText(e, &IGQZR_Item::GetBTZQYKJYWRBM));
        c->SetText(4, row, FieldText(e, &IGQZR_Item::GetBTZQYMC));
        c->SetNumber(5, row, e->GetBTZQYZCZB().toDouble());
        c->SetDateTime(6, row, e->GetGQZRSJ());
        // Seven amounts for the adjacent columns 7 to 13. The order here is the column order, and
        // the loop bound has to follow the array's length.
        const Currency amounts[] = {e->GetZRSQYZMJZCJE(), e->GetSSZB(),  e->GetZBGJ(),
                                    e->GetYYGJ(),         e->GetWFPLR(), e->GetQTZCJE(),
                                    e->GetYYGDZCDQYZRSJZCGYJZ()};
        for (int a = 0; a < 7; ++a) c->SetNumber(7 + a, row, amounts[a].toDouble());
        c->SetText(14, row, FieldText(e, &IGQZR_Item::GetXM));
        c->SetText(15, row, d.document(FieldText(e, &IGQZR_Item::GetZZLX)));
        c->SetText(16, row, FieldText(e, &IGQZR_Item::GetZZHM));
        c->SetText(17, row, d.country(FieldText(payee.get(), &INsrItem::GetGJ)));
        c->SetNumber(18, row, l->GetCRF_GQZRFE().toDouble());
        // The share is written with four decimals, unlike the plain amounts around it.
        c->SetNumberDecimals(19, row, l->GetCRF_ZRGQZQYZGFBZ().toDouble(), 4);
        c->SetNumber(20, row, l->GetCRF_GQZRHTXYJG().toDouble());
        c->SetNumber(21, row, l->GetCRF_GQYZ().toDouble());
        c->SetNumber(22, row, l->GetCRF_XGHLSF().toDouble());
        c->SetText(23, row, l->GetCRF_SFFQDYNS() ? "是" : "否");
        c->SetText(24, row, FieldText(l, &IGQZR_MXItem::GetCRF_BABH));
        c->SetText(25, row, FieldText(l, &IGQZR_MXItem::GetCRF_BZ));
        c->SetText(26, row, l->GetSRF_SRFLX() == 1 ? "自然人" : "组织");
        const std::string province = FieldText(l, &IGQZR_MXItem::GetSRF_SZSF);
        std::string provinceName;
        // The name is asked for only when the region dictionary exists and knows the code. In any
        // other case provinceName stays empty and column 27 is written blank.
        if (!province.empty() && d.regions && d.regions->IndexOfCode(province) >= 0)
            d.regions->GetNameByCode(province, provinceName);
        // Code and name go into one cell: code 11 gives "__11__" followed by the province name.
        c->SetText(27, row, provinceName.empty() ? std::string() : "__" + province + "__" + provinceName);
        c->SetText(28, row, FieldText(l, &IGQZR_MXItem::GetSRF_KJYWRBM));
        c->SetText(29, row, FieldText(l, &IGQZR_MXItem::GetSRF_KJYWRMC));
        // "%.2d" pads the relation to two digits: 1 gives "__01__直系亲属__" and 2 gives
        // "__02__非直系亲属__". Every value other than 1 gets the second text.
        c->SetText(30, row, Format("__%.2d__%s__", l->GetSRF_YGQCRFGX(),
                                   l->GetSRF_YGQCRFGX() == 1 ? "直系亲属" : "非直系亲属"));
        c->SetText(31, row, FieldText(l, &IGQZR_MXItem::GetSRF_BZ));
        ++row;
        return true;
    });
}

bool TQWT_FLSD_ExportHallExcel::DoExportJZKCFB(ComPtr<IExcelCells>& cells, int& row) {
    TraceScope trace(std::string(kHallTag) + ".DoExportJZKCFB");
    step();
    ComPtr<IQWT_ScheduleManager> schedules = GetFLSDHostScheduleManager();
    // A missing schedule manager is an error here, whereas DoExportGRGDGQZR treats its missing
    // manager as having nothing to export.
    if (!schedules) throw ServiceError("创建附表管理接口失败！");
    ComPtr<IQWT_JZKCSummarys> list;
    // LoadDonations is handed error_ to report into, so this return adds no message of its own.
    if (!LoadDonations(schedules.get(), sdyf_, 2, error_.get(), list)) return false;
    Context& d = *context_;
    return ForEachDonation(list.get(), [&](INsrItem* payee, IQWT_JZKCSummary*, IQWT_JZKCItem* item) {
        // Returning true only passes over this item; the false below, when no row can be had, is
        // what makes the sheet fail.
        if (!d.detailed(payee)) return true;
        if (!copies_->Advance(row, cells, kFLSDHallDonationSheet, 3, kFLSDHallRowsPerCopy)) return false;
        IExcelCells* c = cells.get();
        c->SetText(1, row, FieldText(payee, &INsrItem::GetXM));
        c->SetText(2, row, d.document(FieldText(payee, &INsrItem::GetZZLX)));
        c->SetText(3, row, FieldText(payee, &INsrItem::GetZZHM));
        c->SetText(4, row, d.country(FieldText(payee, &INsrItem::GetGJ)));
        // Column 6 (the recipient's kind) has no value in the host's donation rows.
        WriteHallDonationCells(c, row, d.names, item, true);
        ++row;
        progress_->ProcessMessages();
        return true;
    });
}

// Agent and month are both checked before the first cell is written, so a failure in either leaves
// the header untouched instead of half filled.
void TQWT_FLSD_ExportHallExcel::WriteHeader(IExcelCells* cells) {
    TraceScope trace(std::string(kHallTag) + ".DoExportMisc");
    try {
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        std::string first, last;
        if (!MonthBounds(sdyf_, first, last)) throw ServiceError("所得月份[" + sdyf_ + "]无效。");
        cells->SetText(3, 2, FieldText(agent.get(), &IKjywrInfo::GetKJYWRBM));
        cells->SetText(7, 2, FieldText(agent.get(), &IKjywrInfo::GetKJYWRMC));
        cells->SetText(11, 2, first);
        cells->SetText(15, 2, last);
        cells->SetText(19, 2, dateToStr(today()));
        cells->SetText(3, 3, HallOperatorName());
    } catch (const std::exception& e) {
        // A header that cannot be written is reported; the rows go on.
        caught(std::string(kHallTag) + ".DoExportMisc", e.what());
    }
}

// Uses the same column map as the data rows, so each total stands under its own column. The
// remarks gathered in totals_ are not written.
void TQWT_FLSD_ExportHallExcel::DoExportSummaryData(IExcelCells* cells) {
    for (std::size_t i = 0; i < totals_.v.size(); ++i)
        cells->SetNumber(kHallFormColumns[i], kHallTotalsRow, totals_.v[i].toDouble());
}

}  // namespace qwt::classinc
