/*
 * Fills Excel templates with the declaration list, the detail of one return or the statement of
 * one person, and saves them under the chosen name. Each export opens its template through
 * openTemplate, writes cells by column and row counted from 0, and ends in save. Where a block has
 * more lines than the template prepared, rows are inserted before any line is written, as later
 * insertion would shift finished cells. The row arithmetic sits apart in DetailRowsOf and
 * PersonSectionsOf, and its numbers must fit the template files. Exceptions become a failed
 * ExportOutcome with a message for the user and a log entry.
 */
#include "query/core/queryexports.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::query {

namespace query_exports {

// The handles of one open workbook, passed together from openTemplate to save. They may be partly
// filled when openTemplate returns a refusal, so use them just after an empty result.
struct OpenedTemplate {
    ComPtr<IExcelService> excel;
    ComPtr<IExcelSheet> sheet;
    ComPtr<IExcelCells> cells;
};

// Opens a template's first sheet; the refusal text, or empty.
std::string openTemplate(const std::string& path, OpenedTemplate& t) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "[" + path + "]模板文件没有找到。";
    t.excel = GetExcelService();
    if (!t.excel) return "创建Excel服务失败！";
    // Lets go of a workbook the service may still hold, for instance after a failed save, which
    // returns without closing.
    t.excel->CloseWorkbook();
    if (!t.excel->OpenWorkbook(path)) {
        std::string why;
        t.excel->GetLastError(why);
        return why.empty() ? std::string("读取文件出错。") : why;
    }
    ComPtr<IExcelSheets> sheets;
    t.excel->GetSheets(sheets);
    if (sheets) sheets->GetSheet(0, t.sheet);
    if (!t.sheet) return "Excel模板文件读取出错。";
    t.sheet->GetCells(t.cells);
    return {};
}

// The file is made private after SaveAs because it has to exist first. On failure the workbook
// stays open, and the next openTemplate closes it.
ExportOutcome save(OpenedTemplate& t, const std::string& fileName) {
    if (!t.excel->SaveAs(fileName)) {
        std::string why;
        t.excel->GetLastError(why);
        return {false, "写文件失败，失败原因：" + why};
    }
    MakeFilePrivate(fileName);
    t.excel->CloseWorkbook();
    return {true, "导出成功。"};
}

// Takes the getter as a member pointer so that one function serves the template and help folders.
// The result ends in a slash, or is empty without sub-app info; the template name is then looked
// up relative to the working directory and normally ends in the not-found message.
std::string subAppPath(void (ISubAppInfo::*getter)(std::string&)) {
    std::string out;
    if (auto sub = GetGlobalSubAppInfo()) (sub.get()->*getter)(out);
    if (!out.empty() && out.back() != '/') out += '/';
    return out;
}

// The same pattern for the withholding agent's texts. Without an agent the cell simply gets its
// label and nothing after it.
std::string agentText(void (IKjywrInfo::*getter)(std::string&)) {
    std::string out;
    if (auto agent = GetGlobalKjywrInfo()) (agent.get()->*getter)(out);
    return out;
}

std::string prop(IBusinessObject* o, const char* name) {
    std::string out;
    o->GetPropValueByName(name, out);
    return out;
}

// Reads "1,234.50" as 1234.5. Empty text, a dash or other text without a number counts as 0, so
// such a cell cannot spoil a total.
double number(const std::string& text) {
    double v = 0;
    return tryParseFloat(trim(replaceAll(text, ",", "")), v) ? v : 0;
}

std::string docTypeName(const std::string& code) {
    std::string name;
    if (auto dict = GetCodeDict(&ICodeDictService::GetZZLXCodeDict)) dict->GetNameByCode(code, name);
    return name;
}

// The comprehensive form's columns from 7 on (the money columns and the four texts).
constexpr const char* kFormColumns[] = {
    "BQSRE",  "BQFY",   "BQMSSR", "YJBJCFY", "JBYLBXF",  "JBYILBXF", "SYBXF",      "ZFGJJ",    "NJ",     "SYJKBX",
    "SYYLBX", "BQCCYZ", "YXKCDSF", "QTJE",   "LJSRE",    "LJJBJCFY", "LJZXKCHJ",   "ZNJYZC",   "SYLRZC", "ZFDKLXZC",
    "ZFZJZC", "JXJYZC", "LJQTKCHJ", "JAJSBL", "BQZYKCDJZE", "LJYNSSDE", "SL",      "SSKCS",    "LJYNSE", "LJJMSE",
    "LJYIYUJSE", "YBTSE", "BZ"};
// The columns of JAJSBL, SL, SSKCS and BZ, by their place in kFormColumns: index 23 is column 30.
// They are copied as read and left out of the sums, so a change to the list's order must be
// followed here.
bool isFormTextColumn(int col) { return col == 30 || col == 33 || col == 34 || col == 39; }
// LJSRE to LJQTKCHJ. They are filled for SB0701 and get a dash in the other comprehensive layouts.
// Columns 32 and 35 to 37 also have names in LJ but lie outside the range, and are written for
// each layout.
bool isCumulativeFormColumn(int col) { return col >= 21 && col <= 29; }

}  // namespace query_exports

using namespace query_exports;

// ---- the declaration list ------------------------------------------------------------------------

ExportOutcome ExportDeclarationList(const std::string& fileName, const std::vector<TDeclareReportInfo*>& periods) {
    TraceScope trace("TFrm_QueryReport.ExportObjects");
    try {
        const std::string tpl = subAppPath(&ISubAppInfo::GetTemplatesPath) + "单位申报记录查询.xlsx";
        std::error_code ec;
        // openTemplate tests this as well; asking first gives the user a message that says whom to
        // turn to.
        if (!std::filesystem::exists(tpl, ec))
            return {false, "模板文件【" + tpl + "】不存在，请联系主管税务机关。"};
        OpenedTemplate t;
        if (std::string refused = openTemplate(tpl, t); !refused.empty()) return {false, refused};
        t.cells->SetText(0, 1, "扣缴义务人名称：" + agentText(&IKjywrInfo::GetKJYWRMC));
        t.cells->SetText(0, 2, "扣缴义务人纳税人识别号（统一社会信用代码）：" + agentText(&IKjywrInfo::GetKJYWRBM));
        // The first row under the template's headings; the lambda moves it on after each line, so
        // periods and returns run on without gaps.
        int row = 4;
        auto write = [&](const TDeclareReportInfo& r) {
            t.cells->SetText(0, row, r.SDYF);
            t.cells->SetText(1, row, r.BBMC);
            t.cells->SetText(2, row, std::to_string(r.SBRC));
            t.cells->SetText(3, row, r.DQSRE.toString(2));
            t.cells->SetText(4, row, r.YBTSE.toString(2));
            t.cells->SetText(5, row, r.SBLX);
            t.cells->SetText(6, row, r.SBQD);
            t.cells->SetText(7, row, r.SBSJ);
            t.cells->SetText(8, row, r.SBZT);  // which returns count: an invalidated one says so
            ++row;
        };
        // Null periods are skipped. The children come right after their own period, which keeps
        // the grouping visible in a flat sheet.
        for (TDeclareReportInfo* period : periods) {
            if (!period) continue;
            write(*period);
            for (const auto& child : period->DetailList) write(*child);
        }
        return save(t, fileName);
    } catch (const std::exception& e) {
        LogError(std::string("[TFrm_QueryReport.ExportObjects]") + e.what());
        return {false, "导出失败。"};
    }
}

// ---- one return's detail -------------------------------------------------------------------------

DetailRows DetailRowsOf(const std::string& bblb, int lines) {
    DetailRows r;
    const bool comprehensive = IsComprehensiveLayout(bblb);
    const int prepared = comprehensive ? 6 : 13;
    r.first = comprehensive ? 8 : 9;
    // One row below the first, so that new rows open up inside the prepared block rather than at
    // its edge.
    r.insertAt = r.first + 1;
    r.inserted = lines > prepared ? lines - prepared : 0;
    // With few lines the totals stay at the template's own row; with many they follow directly on
    // the last line.
    r.totals = std::max(r.first + lines, comprehensive ? 14 : 22);
    return r;
}

std::string DetailExportName(const std::string& bblb, const std::string& agentName, const std::string& period) {
    const char* kind = bblb == "SB0701"   ? "综合所得申报"
                       : bblb == "SB0702" ? "分类所得申报"
                       : bblb == "SB0703" ? "非居民所得申报"
                                          : "限售股所得申报";
    return agentName + "_" + kind + "_" + period + ".xlsx";
}

std::string DetailCaption(const std::string& bblb) {
    if (bblb == "SB0702") return "分类所得代扣代缴明细查看";
    if (bblb == "SB0703") return "非居民所得代扣代缴明细查看";
    if (bblb == "SB0636") return "限售股转让所得扣缴明细查看";
    return "综合所得预扣预缴明细查看";
}

// Chooses one of two layouts by bblb, inserts the extra rows, writes the lines while adding up,
// then writes the totals row. The pointers in lines are used without a null test, so the caller
// must pass valid objects that live through the call.
ExportOutcome ExportDeclarationDetail(const std::string& fileName, const std::string& bblb, const std::string& period,
                                      const std::vector<IBusinessObject*>& lines) {
    TraceScope trace("TFrm_QueryReportMXInfo.DoExport");
    if (lines.empty()) return {false, "没有可导出的数据。"};
    const bool comprehensive = IsComprehensiveLayout(bblb);
    // Has to follow the same cases as DetailExportName, as the word is part of the template's file
    // name here.
    const char* kind = bblb == "SB0701"   ? "综合所得申报"
                       : bblb == "SB0702" ? "分类所得申报"
                       : bblb == "SB0703" ? "非居民所得申报"
                                          : "限售股所得申报";
    const std::string tpl = subAppPath(&ISubAppInfo::GetHelpPath) + "zy/查询统计_" + kind + ".xlsx";
    // Names the stage under way. It is kept outside the try so that the handler can put it in the
    // log.
    std::string step = "DoExportMisc";
    try {
        OpenedTemplate t;
        if (std::string refused = openTemplate(tpl, t); !refused.empty()) return {false, refused};
        const TDateTime first = PeriodStartDate(period), last = PeriodEndDate(period);
        const DetailRows rows = DetailRowsOf(bblb, static_cast<int>(lines.size()));
        if (comprehensive) {
            t.cells->SetText(0, 1, "税款所属期：" + formatDateTime("yyyy年mm月dd日", first) +
                                       formatDateTime("至yyyy年mm月dd日", last));
            t.cells->SetText(0, 2, "扣缴义务人名称：" + agentText(&IKjywrInfo::GetKJYWRMC));
            t.cells->SetText(0, 3, "扣缴义务人纳税人识别号（统一社会信用代码）：" + agentText(&IKjywrInfo::GetKJYWRBM) +
                                       std::string(318, ' ') + "\r\n金额单位：人民币元（列至角分）");
            step = "DoExportZHSD";
            // Must come before the lines are written. A failed insertion is thrown, since going on
            // would write lines over the totals row and what follows it.
            if (rows.inserted > 0 && !t.sheet->InsertRows(rows.insertAt, rows.inserted))
                throw std::runtime_error("插入行失败。");
            // Forty entries so that the sheet column is the index; the first seven stay unused.
            std::vector<double> totals(40, 0.0);
            const bool cumulative = bblb == "SB0701";
            for (std::size_t i = 0; i < lines.size(); ++i) {
                IBusinessObject* line = lines[i];
                const int row = rows.first + static_cast<int>(i);
                // The serial number: the first line is at row 8, so this starts at 1.
                t.cells->SetText(0, row, std::to_string(row - 7));
                t.cells->SetText(1, row, prop(line, "NSRXM"));
                t.cells->SetText(2, row, docTypeName(prop(line, "SFZJLXDM")));
                t.cells->SetText(3, row, prop(line, "SFZJHM"));
                t.cells->SetText(4, row, prop(line, "NSRSBH"));
                t.cells->SetText(5, row, prop(line, "SFFJMGR"));
                t.cells->SetText(6, row, ItemNameOfCode(prop(line, "SDXM")));
                for (int col = 7; col <= 39; ++col) {
                    const std::string text = prop(line, kFormColumns[col - 7]);
                    // The property is not summed either, as continue skips the addition. The
                    // totals loop repeats this condition to put a dash in the same columns.
                    if (isCumulativeFormColumn(col) && !cumulative) {
                        t.cells->SetText(col, row, "-");
                        continue;
                    }
                    t.cells->SetText(col, row, text);
                    if (!isFormTextColumn(col)) totals[col] += number(text);
                }
            }
            step = "DoExportHJXM";
            for (int col = 7; col <= 39; ++col) {
                // A dash marks a column that has no meaningful sum, which a 0 would hide.
                if (isFormTextColumn(col) || (isCumulativeFormColumn(col) && !cumulative))
                    t.cells->SetText(col, rows.totals, "-");
                else
                    t.cells->SetNumber(col, rows.totals, totals[col]);
            }
        } else {
            t.cells->SetText(0, 1, "扣缴义务人编码：" + agentText(&IKjywrInfo::GetKJYWRBM));
            t.cells->SetText(0, 2, formatDateTime("'税款所属期:'yyyy年mm月dd日", first) +
                                       formatDateTime("至yyyy年mm月dd日", last) + std::string(51, ' ') + "填表日期：" +
                                       formatDateTime("yyyy年mm月dd日", today()) + std::string(51, ' ') +
                                       "金额单位：元（列至角分）");
            t.cells->SetText(4, 3, agentText(&IKjywrInfo::GetKJYWRMC));
            step = "DoExportXSG";
            if (rows.inserted > 0 && !t.sheet->InsertRows(rows.insertAt, rows.inserted))
                throw std::runtime_error("插入行失败。");
            double xj = 0, ynssde = 0, kjse = 0;
            // Sheet columns and their properties. Columns 0 and 2 are missing because the serial
            // number and the document type's name are written apart; 4, 10 and 15 are not written
            // at all.
            static const std::pair<int, const char*> kColumns[] = {
                {1, "NSRXM"}, {3, "SFZJHM"}, {5, "ZQZHH"}, {6, "GPDM"},  {7, "GPMC"}, {8, "MGJSJG"}, {9, "ZRGFS"},
                {11, "ZRSRE"}, {12, "XJ"},   {13, "YZ"},   {14, "HLSF"}, {16, "YNSSDE"}, {17, "SL"}, {18, "KJSE"}};
            for (std::size_t i = 0; i < lines.size(); ++i) {
                IBusinessObject* line = lines[i];
                const int row = rows.first + static_cast<int>(i);
                // Lines start at row 9 in this layout, so 8 is taken off to number them from 1.
                t.cells->SetText(0, row, std::to_string(row - 8));
                t.cells->SetText(2, row, docTypeName(prop(line, "SFZJLXDM")));
                for (const auto& [col, name] : kColumns) t.cells->SetText(col, row, prop(line, name));
                // The lines go into the sheet as text, so the sums are built from the properties
                // and not from the cells. The three results land in columns 12, 16 and 18, the
                // ones their properties have in kColumns.
                xj += number(prop(line, "XJ"));
                ynssde += number(prop(line, "YNSSDE"));
                kjse += number(prop(line, "KJSE"));
            }
            step = "DoExportHJXMXSG";
            t.cells->SetNumber(12, rows.totals, xj);
            t.cells->SetNumber(16, rows.totals, ynssde);
            t.cells->SetNumber(18, rows.totals, kjse);
        }
        return save(t, fileName);
    } catch (const std::exception& e) {
        LogError("[TFrm_QueryReportMXInfo." + step + "]" + e.what());
        return {false, std::string("导出失败：") + e.what()};
    }
}

// ---- one person's statements ---------------------------------------------------------------------

namespace {

// A non-wage item: a code that does not begin "01", except the property-transfer code kept apart.
bool isNonWageItem(const std::string& code) {
    // compare looks at no more than the first two characters and copes with shorter codes. 0903
    // and 0904 are turned down by name, though they do not begin with "01".
    return !code.empty() && code.compare(0, 2, "01") != 0 && code != "0903" && code != "0904";
}

}  // namespace

// Gives the block of the statement a line belongs to, 0 to 3, or -1 for none. In the comprehensive
// statement each code that isNonWageItem turns down goes to block 0, an empty one included. Lines
// with -1 appear neither in the rows nor in the totals.
int PersonSectionOf(bool comprehensive, const std::string& code) {
    if (comprehensive) {
        if (!isNonWageItem(code)) return 0;
        if (code == "0401" || code == "0402" || code == "0403" || code == "0499" || code == "0489") return 1;
        if (code == "0501") return 2;
        if (code == "0601") return 3;
        return -1;
    }
    if (startsText(code, "07")) return 0;
    if (startsText(code, "08")) return 1;
    if (startsText(code, "09")) return 2;
    if (startsText(code, "10")) return 3;
    return -1;
}

// Lays out four blocks that start five rows apart in the template, each with three prepared rows
// and a totals row. e counts the rows inserted so far and pushes the later blocks down. Counts 5,
// 0, 4, 1 give first rows 7, 14, 19, 25 and totals 12, 17, 23, 28, with e ending at 3.
std::vector<PersonSection> PersonSectionsOf(const int counts[4], int& e) {
    e = 0;
    std::vector<PersonSection> out(4);
    for (int i = 0; i < 4; ++i) {
        PersonSection& s = out[i];
        s.count = counts[i];
        const int base = 7 + 5 * i;
        s.first = base + e;
        // Up to three lines fit the prepared rows, so the totals row keeps its place in the block,
        // even for an empty one.
        if (s.count <= 3) {
            s.totals = s.first + 3;
            continue;
        }
        // Already contains the shift from earlier blocks, so the insertions have to be made in
        // block order. In the example above block 2 inserts at 17 + 2 + 2 = 21.
        s.insertAt = base + 2 + e;
        s.inserted = s.count - 3;
        e += s.inserted;
        s.totals = s.first + s.count;
    }
    return out;
}

namespace {

const char* const kEmDash = "\u2014";

// Comprehensive totals T0..T18: sums, except T6..T10 the largest of the year-to-date deductions.
constexpr const char* kZhsdTotals[19] = {"BQSRE",    "BQMSSR",   "JBYLBXF",    "JBYLBXF1", "SYBXF",
                                         "ZFGJJ",    "LJZNJYZC", "LJSYLRZC",   "LJZFDKLXZC", "LJZFZJZC",
                                         "LJJXJYZC", "NJ",       "SYJKBX",     "SYYLBX",   "YXKCDSF",
                                         "QTKCQT",   "BQZYKCDJZE", "LJJMSE",   "YBTSE"};
constexpr const char* kFlsdTotals[8] = {"SRE", "MSSR", "SQKCXMCCYZ", "SQKCXMYXKCDSF", "QTKCQT", "ZYKCDJZJE", "JMSE",
                                        "YBTSE"};

double amountOf(TGRSBMXInfo* r, const char* name) {
    std::string text;
    r->GetPropValueByName(name, text);
    return number(text);
}

// Adds one line to its block's running totals; total needs 19 entries for the comprehensive
// statement and 8 for the classified one.
void accumulate(bool comprehensive, std::vector<double>& total, TGRSBMXInfo* r) {
    if (comprehensive) {
        for (int i = 0; i < 19; ++i) {
            const double v = amountOf(r, kZhsdTotals[i]);
            // These are running figures for the year, each containing the one before. With 1000,
            // 2000 and 3000 the year stands at 3000, where a sum would give 6000.
            if (i >= 6 && i <= 10) total[i] = std::max(total[i], v);
            else total[i] += v;
        }
    } else {
        for (int i = 0; i < 8; ++i) total[i] += amountOf(r, kFlsdTotals[i]);
    }
}

// Section 4 stands for the grand total. Index i goes to column i + 2, the column writeRow uses for
// the same property, so the two functions and the lists of names must change together.
void writeTotals(bool comprehensive, IExcelCells* cells, int row, const std::vector<double>& t, int section) {
    if (comprehensive) {
        // section 0 (wages) and the grand total all; 1 labour; 2, 3 author's and royalties.
        for (int i = 0; i < 19; ++i) {
            // Block 1 shows indexes 0, 1 and 12 to 18, blocks 2 and 3 show 0, 1 and 14 to 18.
            // Cells left out keep what the template has there.
            const bool shown = section == 0 || section == 4 || i <= 1 || (section == 1 && i >= 12) || i >= 14;
            if (shown) cells->SetNumber(i + 2, row, t[i]);
        }
    } else {
        // Indexes into kFlsdTotals for each block, filled up with -1, which the loop skips. The
        // grand total uses the row of block 2, the one that lists all eight.
        static const int kCols[4][8] = {{0, 1, 5, 6, 7, -1, -1, -1}, {0, 1, 3, 4, 5, 6, 7, -1},
                                        {0, 1, 2, 3, 4, 5, 6, 7},    {0, 1, 5, 6, 7, -1, -1, -1}};
        const int* cols = section == 4 ? kCols[2] : kCols[section];
        for (int k = 0; k < 8; ++k)
            if (cols[k] >= 0) cells->SetNumber(cols[k] + 2, row, t[cols[k]]);
    }
}

// Writes one line and puts a dash wherever the property does not apply to its block, so that this
// can be told from an amount of 0. The comprehensive statement uses an em dash, the classified one
// a hyphen.
void writeRow(bool comprehensive, IExcelCells* cells, int row, TGRSBMXInfo* r, int section) {
    cells->SetText(0, row, PeriodCellText(r->SKSSQQ));
    cells->SetText(1, row, r->SDXMDM);
    auto money = [&](int col, const char* name) { cells->SetNumber(col, row, amountOf(r, name)); };
    auto text = [&](int col, const char* t) { cells->SetText(col, row, t); };
    std::string bz;
    r->GetPropValueByName("BZ", bz);
    if (comprehensive) {
        money(2, "BQSRE");
        money(3, "BQMSSR");
        const bool wages = section == 0, labour = section == 1;
        const char* special[4] = {"JBYLBXF", "JBYLBXF1", "SYBXF", "ZFGJJ"};
        for (int c = 4; c <= 7; ++c) wages ? money(c, special[c - 4]) : text(c, kEmDash);
        // Columns 8 to 12 belong to the year-to-date deductions. Single lines get a dash for them
        // in each block; their amounts show up in totals rows alone.
        for (int c = 8; c <= 12; ++c) text(c, kEmDash);
        wages ? money(13, "NJ") : text(13, kEmDash);
        // Wages and labour both fill columns 14 and 15, matching indexes 12 and 13 in writeTotals.
        wages || labour ? money(14, "SYJKBX") : text(14, kEmDash);
        wages || labour ? money(15, "SYYLBX") : text(15, kEmDash);
        money(16, "YXKCDSF");
        money(17, "QTKCQT");
        money(18, "BQZYKCDJZE");
        money(19, "LJJMSE");
        money(20, "YBTSE");
        cells->SetText(21, row, bz);
    } else {
        money(2, "SRE");
        money(3, "MSSR");
        section == 2 ? money(4, "SQKCXMCCYZ") : text(4, "-");
        section == 1 || section == 2 ? money(5, "SQKCXMYXKCDSF") : text(5, "-");
        section == 1 || section == 2 ? money(6, "QTKCQT") : text(6, "-");
        money(7, "ZYKCDJZJE");
        money(8, "JMSE");
        money(9, "YBTSE");
        cells->SetText(10, row, bz);
    }
}

}  // namespace

// Kind 1 is the comprehensive statement, any other value the classified one. It goes over the list
// twice: first to count the lines of each block, then, once rows are inserted and positions known,
// to write them.
ExportOutcome ExportPersonStatement(int kind, const std::string& fileName, const TGRSBInfos& list,
                                    const PayeeOfStatement& payee) {
    const bool comprehensive = kind == 1;
    const std::string where =
        comprehensive ? "TTFrm_QueryGRSBReport.DoExportZHSDMXB" : "TTFrm_QueryGRSBReport.DoExportFLSDMXB";
    TraceScope trace(where);
    try {
        const std::string tpl = subAppPath(&ISubAppInfo::GetTemplatesPath) +
                                (comprehensive ? "支付综合所得和扣缴个人所得税情况明细表.xlsx"
                                               : "支付分类所得和扣缴个人所得税情况明细表.xlsx");
        std::error_code ec;
        if (!std::filesystem::exists(tpl, ec)) return {false, "出错：在[" + tpl + "]路径下未找到导出模板。"};
        // Without the base functions this test is passed over, and a locked template would show up
        // at opening.
        if (auto base = GetBaseFuncs(); base && base->IsFileInUse(tpl))
            return {false, "模板文件[" + tpl + "]正在被使用，请先关闭该模板文件，再进行本操作。"};
        OpenedTemplate t;
        // The particular reason from openTemplate is dropped here in favour of one fixed message.
        if (!openTemplate(tpl, t).empty()) return {false, "读取模板文件[" + tpl + "]出错！"};
        // The columns of name, document type, document number and taxpayer number, all in row 1;
        // the two templates place them differently.
        const int payeeCols[4] = {1, comprehensive ? 6 : 3, comprehensive ? 11 : 6, comprehensive ? 17 : 9};
        t.cells->SetText(payeeCols[0], 1, payee.xm);
        t.cells->SetText(payeeCols[1], 1, docTypeName(payee.zzlx));
        t.cells->SetText(payeeCols[2], 1, payee.zzhm);
        t.cells->SetText(payeeCols[3], 1, payee.nsrsbh);

        // Keeps each line's block from the counting pass, so that the writing pass cannot sort a
        // line differently and overrun its rows.
        std::vector<int> sectionOf(static_cast<std::size_t>(list.Count()), -1);
        int counts[4] = {0, 0, 0, 0};
        for (int i = 0; i < list.Count(); ++i) {
            // SDXMDM holds the item's name in these lines, so it is turned into a code for
            // sorting; writeRow prints it as it is.
            sectionOf[i] = PersonSectionOf(comprehensive, ItemCodeOfName(list.Items(i)->SDXMDM));
            if (sectionOf[i] >= 0) ++counts[sectionOf[i]];
        }
        int e = 0;
        const auto sections = PersonSectionsOf(counts, e);
        // Goes through the blocks in order, as each insertAt counts on the earlier insertions
        // having been made.
        for (const auto& s : sections)
            if (s.inserted > 0) t.sheet->InsertRows(s.insertAt, s.inserted);
        const std::size_t width = comprehensive ? 19 : 8;
        std::vector<std::vector<double>> totals(4, std::vector<double>(width, 0.0));
        // The next free row of each block. Lines of different blocks may be mixed in the list and
        // still keep their order within a block.
        int next[4] = {sections[0].first, sections[1].first, sections[2].first, sections[3].first};
        for (int i = 0; i < list.Count(); ++i) {
            const int s = sectionOf[i];
            if (s < 0) continue;
            writeRow(comprehensive, t.cells.get(), next[s]++, list.Items(i), s);
            accumulate(comprehensive, totals[s], list.Items(i));
        }
        std::vector<double> all(width, 0.0);
        for (int s = 0; s < 4; ++s) {
            // The grand total adds the four block totals, so for T6 to T10 it is the sum of each
            // block's largest value.
            for (std::size_t k = 0; k < width; ++k) all[k] += totals[s][k];
            // A block without lines is not given zeros; its totals row stays as the template has
            // it.
            if (sections[s].count > 0) writeTotals(comprehensive, t.cells.get(), sections[s].totals, totals[s], s);
        }
        // Row 26 of the template, moved down by all inserted rows: with e at 3 it is 29. It is
        // written for an empty list too, and the agent's name and number go one row below.
        writeTotals(comprehensive, t.cells.get(), e + 26, all, 4);
        t.cells->SetText(comprehensive ? 2 : 1, e + 27, agentText(&IKjywrInfo::GetKJYWRMC));
        t.cells->SetText(comprehensive ? 11 : 6, e + 27, agentText(&IKjywrInfo::GetKJYWRBM));
        return save(t, fileName);
    } catch (const std::exception& e) {
        LogError("[" + where + "]" + e.what());
        return {false, std::string("导出失败：") + e.what()};
    }
}

}  // namespace qwt::query
