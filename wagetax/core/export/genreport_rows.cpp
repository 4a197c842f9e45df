// The thirteen row sections of the declaration form: twelve per-payee sections, one per kind of
// income item, from the month's results (table A) joined with the item manager's entered records
// (table B), and the rows of the items declared in summary. Each per-payee section is one entry
// of a table: its statement, its way of making room, its log tags and the column table that says
// what each of the columns 7 to 39 shows and what it adds to the totals.
#include <array>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/export/genreport.h"
#include "wagetax/core/records/columntext.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace genreport {

constexpr int kFirstAmountCol = 7;
// 40 columns less the first 7 leave 33 cells, so a column is its table index plus 7: index 14 is
// column 21. A table needs all 33 entries, since a shorter one would still compile and leave null
// pointers at its end.
constexpr int kAmountCols = TQWT_YKYJ_GenerateReport::kColumns - kFirstAmountCol;  // 7 to 39

// One cell of columns 7 to 39. `show`:
//   "0"      the number 0             "-"     the text "-"          "%"   the text "100%"
//   "@rate"  SL / 100                 "@bz"   the remark as text
//   "@zykc"  the donation of a summary row: cumulative for the cumulatively withheld items
//   else     select-list columns joined by " + " and " - ", computed in fixed point
// `sum` is what the row adds to the column's total: nullptr for what it shows, "" for nothing.
struct FormCell {
    const char* show;
    // Read for amount cells alone. Dashes, percentages, rates and remarks add nothing whatever
    // stands here, a donation cell adds what it shows, and column 34 is left out of the totals.
    const char* sum = nullptr;
};
using ColumnTable = std::array<FormCell, kAmountCols>;

// The statement takes BQSRE and BQMSSR from table B and LJSRE and LJMSSR from table A, so columns
// 7 and 9 and column 21 have different sources. With LJSRE 60000 and LJMSSR 1000, column 21 shows
// 59000 and adds 59000 to its total.
const ColumnTable kGZXJ = {{
    {"BQSRE"}, {"0"}, {"BQMSSR"}, {"BQJCFY"}, {"JBYLAOBXF"}, {"JBYLBXF"}, {"SYBXF"}, {"ZFGJJ"}, {"NJ"},
    {"SYJKBX"}, {"SYYLBX"}, {"0"}, {"0"}, {"QTJE"}, {"LJSRE - LJMSSR"}, {"JCFY"}, {"ZXKC"}, {"ZNJYZCLJ"},
    {"SYLRZCLJ"}, {"ZFDKLXZCLJ"}, {"ZFZJZCLJ"}, {"JXJYZCLJ"}, {"QTKC"},
    {"%"}, {"ZYKCDJZELJ"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"LJJMSE"}, {"LJYKJSE"}, {"YBTSE"}, {"@bz"},
}};
// Unlike the wage table, column 21 also takes off LJFY: 30000 less LJMSSR 500 less LJFY 6000 gives
// 23500. Columns 23 to 28 show the number 0 here, not a dash.
const ColumnTable kLWBC = {{
    {"BQSRE"}, {"BQFY"}, {"BQMSSR"}, {"BQJCFY"}, {"0"}, {"0"}, {"0"}, {"0"}, {"NJ"}, {"SYJKBX"}, {"SYYLBX"},
    {"0"}, {"YXKCDSF"}, {"QTJE"}, {"LJSRE - LJMSSR - LJFY"}, {"JCFY"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"},
    {"0"}, {"QTKC"},
    {"%"}, {"ZYKCDJZELJ"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"LJJMSE"}, {"LJYKJSE"}, {"YBTSE"}, {"@bz"},
}};
// Columns 21 to 29 are dashes and add nothing, but the totals row still shows a number there,
// coming from the sections that do fill them.
const ColumnTable kFGZXJ = {{
    {"SRE"}, {"FY"}, {"MSSD"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"NJ"}, {"SYJKBX"}, {"SYYLBX"}, {"0"},
    {"YXKCDSF"}, {"QTJE"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"},
    {"%"}, {"ZYKCDJZE"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"JMSE"}, {"YKJSE"}, {"YBTSE"}, {"@bz"},
}};
// Column 21 is the one sum with a plus: LJSRE 20000 + SRE 5000 - MSSD 1000 shows 24000. SRE thus
// counts in the totals of both column 7 and column 21.
const ColumnTable kGQJL = {{
    {"SRE"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"},
    {"LJSRE + SRE - MSSD"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"QT"},
    {"%"}, {"ZYKCDJZELJ"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"JMSE"}, {"YKJSE"}, {"YBTSE"}, {"@bz"},
}};
// Shows and counts NJ, SYJKBX and SYYLBX in columns 15 to 17, where kSimpleCounted shows 0 for
// them, although both tables are used with the same statement.
const ColumnTable kNJLQ = {{
    {"SRE"}, {"0"}, {"MSSD"}, {"JCFY"}, {"0"}, {"0"}, {"0"}, {"0"}, {"NJ"}, {"SYJKBX"}, {"SYYLBX"}, {"0"},
    {"0"}, {"QTJE"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"},
    {"%"}, {"ZYKCDJZE"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"JMSE"}, {"YKJSE"}, {"YBTSE"}, {"@bz"},
}};
// Column 20 reads QT because kQueryTQTX selects no QTJE. A table and its statement have to be
// changed together, as the names here are looked up in the select list.
const ColumnTable kTQTX = {{
    {"SRE"}, {"0"}, {"MSSD"}, {"JCFY"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"},
    {"QT"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"},
    {"%"}, {"ZYKCDJZE"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"JMSE"}, {"YKJSE"}, {"YBTSE"}, {"@bz"},
}};
// The deduction and the other deductions show twice but count once, in columns 10 and 20.
const ColumnTable kNTBC = {{
    {"SRE"}, {"0"}, {"MSSD"}, {"JCFY"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"},
    {"QTJE"}, {"-"}, {"JCFY", ""}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"QTJE", ""},
    {"%"}, {"ZYKCDJZE"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"JMSE"}, {"YKJSE"}, {"YBTSE"}, {"@bz"},
}};
// Serves the two sections that run kQueryHousing. That statement returns a constant 0.00 as JCFY,
// so column 10 shows 0 for them.
const ColumnTable kSimple = {{
    {"SRE"}, {"0"}, {"MSSD"}, {"JCFY"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0"},
    {"QTJE"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"},
    {"%"}, {"ZYKCDJZE"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"JMSE"}, {"YKJSE"}, {"YBTSE"}, {"@bz"},
}};
// The one-off bonus, the contract-termination compensation and the deferred pay of central-
// enterprise heads show 0 for the annuity and the two insurances but count them in the totals.
const ColumnTable kSimpleCounted = {{
    {"SRE"}, {"0"}, {"MSSD"}, {"JCFY"}, {"0"}, {"0"}, {"0"}, {"0"}, {"0", "NJ"}, {"0", "SYJKBX"},
    {"0", "SYYLBX"}, {"0"}, {"0"}, {"QTJE"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"}, {"-"},
    {"%"}, {"ZYKCDJZE"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"JMSE"}, {"YKJSE"}, {"YBTSE"}, {"@bz"},
}};
// One table serves rows of different items, so column 31 cannot name a fixed column: "@zykc" lets
// each row's SDXM choose between the cumulative and the plain donation.
const ColumnTable kSummary = {{
    {"SRE"}, {"FY"}, {"MSSD"}, {"YJCFY"}, {"JBYLAOBXF"}, {"JBYLBXF"}, {"SYBXF"}, {"ZFGJJ"}, {"NJ"},
    {"SYJKBX"}, {"SYYLBX"}, {"0"}, {"YXKCDSF"}, {"QTJE"}, {"LJSRE - LJFY - MSSD"}, {"LJJCFY"}, {"LJZXKC"},
    {"ZNJYZCLJ"}, {"SYLRZCLJ"}, {"ZFDKLXZCLJ"}, {"ZFZJZCLJ"}, {"JXJYZCLJ"}, {"LJQTKC"},
    {"%"}, {"@zykc"}, {"YNSSDE"}, {"@rate"}, {"SSKCS"}, {"YNSE"}, {"JMSE"}, {"YKJSE"}, {"YBTSE"}, {"@bz"},
}};

// The statements keep their select lists and joins; "%s" takes table A, then table B, and the
// agent and the month are bound.
constexpr const char* kQueryGZXJ =
    "SELECT A.NSRID, A.SDXM, B.SRE AS BQSRE, A.SRE AS LJSRE, B.MSSD AS BQMSSR, A.MSSR AS LJMSSR, A.JCFY, "
    "B.JBYLAOBXF, JBYLBXF, SYBXF,ZFGJJ, BQZXKCHJ, ZXKC, NJ, SYJKBX, SYYLBX, QTJE, BQQTKCHJ, QTKC, B.ZNJYZC,"
    "B.DBYLZC, B.SYLRZC, B.ZFDKLXZC, B.ZFZJZC, BQZXFJKCHJ, ZXFJKC, YNSSDE, SL, SSKCS,YNSE, B.JMSE AS BQJMSE, "
    "A.JMSE AS LJJMSE, YINGKJSE, B.YKJSE AS BQYKJSE, A.YKJSE AS LJYKJSE, YBTSE, BZ, SBSJBZ,B.JCFY AS BQJCFY, "
    "B.JXJYZC,B.ZYKCDJZE,B.DBYLZCLJ, B.SYLRZCLJ, B.ZFDKLXZCLJ, B.ZFZJZCLJ, B.JXJYZCLJ, B.ZNJYZCLJ, "
    "B.ZXFJKCHJLJ,A.ZYKCDJZE AS ZYKCDJZELJ FROM %s A LEFT JOIN %s B ON A.KJYWRID = B.KJYWRID AND "
    "A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND  A.SDXM = B.SDXM  WHERE A.KJYWRID = ? AND A.SDYF = ?";
// WYID is part of the join because a payee can have several records of one item in a month.
// Without it two records in each table would pair crosswise and give four rows instead of two,
// with doubled totals.
constexpr const char* kQueryFGZXJ =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD, NJ, SYJKBX, SYYLBX, QTJE, BQQTKCHJ,YNSSDE, SL, SSKCS, YNSE, JMSE, "
    "YINGKJSE, YKJSE, YBTSE, BZ,B.FY, B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ, YXKCDSF FROM %s A, %s B WHERE "
    "A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND "
    "A.SDXM = B.SDXM AND A.WYID = B.WYID";
// The comma join is an inner join, so a result in table A without a matching record in table B
// gives no row. Four sections share this statement with two different column tables; a column
// dropped here must be unused in both.
constexpr const char* kQueryOneOff =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD, NJ, SYJKBX, SYYLBX, QTJE, BQQTKCHJ,YNSSDE, SL, SSKCS, YNSE, JMSE, "
    "YINGKJSE, YKJSE, YBTSE, BZ,0.00 AS FY, B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ, A.JCFY  FROM %s A, %s B "
    "WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID "
    "AND A.SDXM = B.SDXM";
// JCFY comes from table B here, while kQueryOneOff takes it from table A.
constexpr const char* kQueryNTBC =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD, 0.00 AS NJ,  0.00 AS SYJKBX, 0.00 AS SYYLBX, QTJE, BQQTKCHJ, YNSSDE,  "
    "SL, SSKCS, YNSE, JMSE, YINGKJSE,  YKJSE, YBTSE, BZ, 0.00 AS FY, B.ZYKCDJZE,  A.ZYKCDJZE AS ZYKCDJZELJ, "
    "B.JCFY AS JCFY  FROM %s A, %s B WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND "
    "A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM";
// Differs from kQueryNTBC in JCFY alone, which is the constant 0.00 here.
constexpr const char* kQueryHousing =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD, 0.00 AS NJ,  0.00 AS SYJKBX, 0.00 AS SYYLBX, QTJE, BQQTKCHJ, YNSSDE,  "
    "SL, SSKCS, YNSE, JMSE, YINGKJSE,  YKJSE, YBTSE, BZ, 0.00 AS FY, B.ZYKCDJZE,  A.ZYKCDJZE AS ZYKCDJZELJ, "
    "0.00 AS JCFY  FROM %s A, %s B WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND "
    "A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM";
constexpr const char* kQueryTQTX =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD,0 as NJ, 0 as SYJKBX, 0 as SYYLBX,QT,QT as QT2,YNSSDE, SL, SSKCS, YNSE, "
    "JMSE, YINGKJSE, YKJSE, YBTSE, BZ,0.00 AS FY, B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ, B.JCFY  FROM %s A, "
    "%s B WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND "
    "A.NSRID = B.NSRID AND A.SDXM = B.SDXM";
// The income, exemption, reduction and donation values come from table B, the tax base, rate and
// tax from table A. ZYKCDJZELJ is table B's ZYKCDJZE under another name, so column 31 shows that
// value.
constexpr const char* kQueryGQJL =
    " SELECT A.NSRID, A.SDXM, B.SRE, B.LJSRE, B.MSSD, 0 as NJ, 0 as SYJKBX, 0 as SYYLBX, B.QT, 0 as BQQTKCHJ, "
    "A.YNSSDE, A.SL, A.SSKCS, A.YNSE, B.JMSE, A.YINGKJSE, B.YKJSE, A.YBTSE, B.BZ, 0.00 AS FY, B.ZYKCDJZE, "
    "B.ZYKCDJZE AS ZYKCDJZELJ, 0 as JCFY  FROM %s A, %s B  WHERE A.KJYWRID = ? AND A.SDYF = ? AND "
    "A.KJYWRID = B.KJYWRID AND A.SDYF =  B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM";
// The left join keeps a result of table A that has no record in table B this month; its cumulative
// values from table A are still declared, and the columns taken from table B are null in such a
// row.
constexpr const char* kQueryLWBC =
    "SELECT A.NSRID, A.SDXM, B.SRE AS BQSRE, A.SRE AS LJSRE, B.MSSD AS BQMSSR, A.MSSR AS LJMSSR, A.JCFY, NJ, "
    "SYJKBX, SYYLBX, QTJE, BQQTKCHJ, YNSSDE, SL, SSKCS, YNSE, B.JMSE AS BQJMSE, A.JMSE AS LJJMSE, YINGKJSE, "
    "B.YKJSE AS BQYKJSE, A.YKJSE AS LJYKJSE, YBTSE, BZ, B.JCFY AS BQJCFY,A.ZYKCDJZE AS ZYKCDJZELJ, "
    "B.ZYKCDJZE AS BQZYKCDJZE, B.FY AS BQFY, A.FY AS LJFY, A.QTKC, B.YXKCDSF FROM %s A LEFT JOIN %s B ON "
    "A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND  A.SDXM = B.SDXM WHERE "
    "A.KJYWRID = ? AND A.SDYF = ?";
// The "%s" takes one "?" per code declared in summary.
constexpr const char* kQueryHZXM =
    "SELECT SDXM, SL, SRE, MSSD, JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, BQZXKCHJ,ZNJYZC, DBYLZC, JXJYZC, SYLRZC, "
    "ZFDKLXZC, ZFZJZC, BQZXFJKCHJ, NJ,SYJKBX,SYYLBX,YJCFY,FY,LJSRE,LJFY,LJJCFY,LJZXKC,LJQTKC,LJZYKCDJZE,YNSSDE,"
    "SSKCS,YNSE,YBTSE,QTJE,BQQTKCHJ,KCJJCHJ,JMSE,YKJSE,GXBZ,BZ,ZYKCDJZE,ZNJYZCLJ,DBYLZCLJ,JXJYZCLJ,SYLRZCLJ,"
    "ZFDKLXZCLJ, ZFZJZCLJ, ZXFJKCHJLJ, YXKCDSF, (YNSE-JMSE) AS YINGKJSE FROM QWT_YKYJ_HZSJMXB WHERE "
    "KJYWRID = ? AND SDYF = ? AND SDXM in (%s)";

constexpr const char* kRateRefusedBonus =
    "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。";
constexpr const char* kExportPayeeMissing = "导出申报表失败，明细数据中查询不到对应的人员信息。";

using Allocation = TQWT_YKYJ_GenerateReport::Allocation;

struct SectionDef {
    // Names the section in the trace and in the text of a caught exception, whereas logTag goes
    // with the statement and payee log lines. For some sections the two differ in their class
    // part.
    const char* traceTag;
    const char* logTag;  // of the statement and payee log lines
    const char* resultTable;
    CalcItemKind storeKind;  // whose manager names table B
    const char* query;
    // Besides choosing how rows are inserted, the value G marks the first section: exportSection
    // restarts the progress position at 0 for it.
    Allocation allocation;
    const ColumnTable* columns;
    const char* rateRefused;
};

// The one definition with Allocation::G. Giving G to a second section would throw the progress
// display back to step 1 in the middle of the export.
const SectionDef kGZXJDef{"TYKYJDeclareManager.DoExportGZXJ", "TYKYJDeclareManager.DoExportGZXJ", kGzxjFcb,
                          CalcItemKind::Wage, kQueryGZXJ, Allocation::G, &kGZXJ, kRateRefused};
const SectionDef kFGZXJDef{"TYKYJDeclareManager.DoExportFGZXJ", "TYKYJDeclareManager.DoExportFGZXJ", kFgzxjJsb,
                           CalcItemKind::Labor, kQueryFGZXJ, Allocation::A, &kFGZXJ, kRateRefused};
// The one section with its own refusal text for a zero rate; the other definitions use
// kRateRefused.
const SectionDef kQNJDef{"TYKYJDeclareManager.DoExportQNJ", "TYKYJDeclareManager.DoExportQNJ", kQnjJsb,
                         CalcItemKind::QNJ, kQueryOneOff, Allocation::A, &kSimpleCounted, kRateRefusedBonus};
const SectionDef kNTBCDef{"TQWT_YKYJ_GenerateReport.DoExportNTBC", "TYKYJDeclareManager.DoExportNTBC", kNtbcJsb,
                          CalcItemKind::NTBC, kQueryNTBC, Allocation::B, &kNTBC, kRateRefused};
const SectionDef kNJLQDef{"TYKYJDeclareManager.DoExportNJLQ", "TYKYJDeclareManager.DoExportNJLQ", kNjlqJsb,
                          CalcItemKind::NJLQ, kQueryOneOff, Allocation::A, &kNJLQ, kRateRefused};
const SectionDef kJCLDHTDef{"TYKYJDeclareManager.DoExportJCLDHT", "TYKYJDeclareManager.DoExportJCLDHT", kJchtJsb,
                            CalcItemKind::JCLDHTYCXBC, kQueryOneOff, Allocation::A, &kSimpleCounted, kRateRefused};
const SectionDef kYQFZRSRDef{"TQWT_YKYJ_GenerateReport.DoExportYQFZRSR", "TYKYJDeclareManager.DoExportYQFZRSR",
                             kYqfzrsrJsb, CalcItemKind::YQFZRSR, kQueryOneOff, Allocation::B, &kSimpleCounted,
                             kRateRefused};
const SectionDef kDWDJXZGSFDef{"TQWT_YKYJ_GenerateReport.DoExportDWDJXZGSF", "TYKYJDeclareManager.DoExportDWDJXZGSF",
                               kDwdjxzgsfJsb, CalcItemKind::DWDJXZGSF, kQueryHousing, Allocation::B, &kSimple,
                               kRateRefused};
const SectionDef kTQTXDef{"TYKYJDeclareManager.DoExportTQTX", "TYKYJDeclareManager.DoExportTQTX", kTqtxJsb,
                          CalcItemKind::TQTX, kQueryTQTX, Allocation::A, &kTQTX, kRateRefused};
const SectionDef kGQJLDef{"TYKYJDeclareManager.DoExportGQJL", "TYKYJDeclareManager.DoExportGQJL", kGqjlJsb,
                          CalcItemKind::GQJL, kQueryGQJL, Allocation::A, &kGQJL, kRateRefused};
const SectionDef kSSDYXSYYLJDef{"TQWT_YKYJ_GenerateReport.DoExportSSDYXSYYLJ",
                                "TYKYJDeclareManager.DoExportSSDYXSYYLJ", kSsdyxsyyljJsb, CalcItemKind::SSDYXSYYLJ,
                                kQueryHousing, Allocation::B, &kSimple, kRateRefused};
// Shares the storage kind Labor, and with it table B, with kFGZXJDef. The two sections differ in
// their result table, statement and columns.
const SectionDef kLWBCDef{"TYKYJDeclareManager.DoExportLWBC", "TYKYJDeclareManager.DoExportLWBC", kFgzxjLjJsb,
                          CalcItemKind::Labor, kQueryLWBC, Allocation::A, &kLWBC, kRateRefused};

// ---- one row's cells ---------------------------------------------------------------------------

enum class CellKind { Amount, Dash, Percent, Rate, Remark, Donation };

struct Term {
    bool minus = false;
    RowReader::Slot slot;
};

struct CompiledCell {
    CellKind kind = CellKind::Amount;
    // Empty term lists need no special case when a row is written: valueOf adds up nothing and
    // gives 0, which is what the cell shows or the total takes.
    std::vector<Term> show;  // empty for the number 0
    std::vector<Term> sum;   // what the total takes; empty for nothing
};

// The items whose summary rows show the cumulative donation.
bool cumulativeDonation(const std::string& sdxm) {
    // Compared as whole codes, so a code that merely begins like one of these takes the plain
    // donation.
    for (const char* code : {"0101", "0109", "0402", "0403", "0489"})
        if (sdxm == code) return true;
    return false;
}

// Terms and signs must be separated by spaces, because a token is either exactly a sign or a
// column name. "LJSRE - LJMSSR - LJFY" gives LJSRE with plus and the other two with minus. A sign
// holds until the next one, so each term after the first should have its own.
std::vector<Term> termsOf(RowReader& reader, const std::string& expression) {
    std::vector<Term> terms;
    bool minus = false;
    for (const std::string& token : split(expression, " ", true)) {
        if (token == "+" || token == "-") {
            minus = token == "-";
            continue;
        }
        terms.push_back(Term{minus, reader.slot(token)});
    }
    return terms;
}

// Adds in fixed point, so differences of amounts carry no binary rounding; callers convert to
// double only for the cell.
Currency valueOf(RowReader& reader, const std::vector<Term>& terms) {
    Currency value;
    for (const Term& t : terms) {
        if (t.minus) value -= reader.amount(t.slot);
        else value += reader.amount(t.slot);
    }
    return value;
}

// The row of the open query the cells are read from, and its column table compiled once.
struct RowFrame {
    // A reference, not a copy: the reader must outlive the frame, and moving the query to its next
    // row changes what the compiled cells deliver.
    RowReader& reader;
    std::vector<CompiledCell> cells;
    // The two donation slots are read by donation cells alone, and these occur just in kSummary.
    // The rate slot also serves the zero-rate test before a row is written.
    RowReader::Slot sl, bz, ljDonation, donation, sdxm;

    // Resolves the column names once per section, so that a row costs slot reads and no text
    // parsing. The query must already be open with the statement that belongs to the table.
    RowFrame(RowReader& r, const ColumnTable& table)
        : reader(r),
          sl(r.slot("SL")),
          bz(r.slot("BZ")),
          ljDonation(r.slot("LJZYKCDJZE")),
          donation(r.slot("ZYKCDJZE")),
          sdxm(r.slot("SDXM")) {
        for (int i = 0; i < kAmountCols; ++i) {
            const FormCell& f = table[static_cast<std::size_t>(i)];
            const int col = kFirstAmountCol + i;
            const std::string show = f.show;
            // Starts as an amount with no terms, which is already the cell "0". An entry like
            // {"0", "NJ"} keeps its show list empty and gets one term in sum: with NJ 200 the form
            // shows 0 and the column's total grows by 200.
            CompiledCell c;
            // The whole text is compared, so a lone "-" is a dash, while a minus inside an
            // expression such as "LJSRE - LJMSSR" reaches termsOf.
            if (show == "-") c.kind = CellKind::Dash;
            else if (show == "%") c.kind = CellKind::Percent;
            else if (show == "@rate") c.kind = CellKind::Rate;
            else if (show == "@bz") c.kind = CellKind::Remark;
            else if (show == "@zykc") c.kind = CellKind::Donation;
            else if (show != "0") c.show = termsOf(r, show);
            // The quick deduction is no sum: the totals row shows "-" there.
            if (c.kind == CellKind::Amount && col != 34) c.sum = f.sum ? termsOf(r, f.sum) : c.show;
            cells.push_back(std::move(c));
        }
    }
};

// Names of the dictionaries' codes, asked for once per code within a section.
class CodeNames {
public:
    CodeNames()
        : zzlx_(GetCodeDict(&ICodeDictService::GetZZLXCodeDict)), sdxm_(GetCodeDict(&ICodeDictService::GetSDXMCodeDict)) {}
    const std::string& documentType(const std::string& code) { return nameOf(zzlx_.get(), documentTypes_, code); }
    const std::string& item(const std::string& code) { return nameOf(sdxm_.get(), items_, code); }

private:
    static const std::string& nameOf(IBaseCodeDict* dict, std::unordered_map<std::string, std::string>& cache,
                                     const std::string& code) {
        // The returned reference stays valid while more codes are added, because an unordered_map
        // does not move its elements when it grows.
        auto it = cache.find(code);
        if (it != cache.end()) return it->second;
        std::string name;
        // A code the dictionary does not hold gives an empty name, so the form's cell stays blank
        // and the export goes on. The empty name is cached too, and the dictionary is not asked
        // again.
        if (dict->IndexOfCode(code) >= 0) dict->GetNameByCode(code, name);
        return cache.emplace(code, name).first->second;
    }

    ComPtr<IZZLXCodeDict> zzlx_;
    ComPtr<ISDXMCodeDict> sdxm_;
    std::unordered_map<std::string, std::string> documentTypes_, items_;
};

// The rows the statement returns, counted before any is read (the room is made first).
std::int64_t rowCount(IDBQuery* query, const std::string& sql, const SqlValues& values, std::string& error) {
    // Wrapping the very statement that is run afterwards makes the count follow the same joins and
    // bound values. A failure gives -1, which callers must tell from 0, a section without rows.
    if (!OpenBound(query, "SELECT COUNT(*) AS N FROM (" + sql + ")", values, error)) return -1;
    RowReader reader(query);
    const std::int64_t n = reader.integer(reader.slot("N"));
    // The caller opens the real statement on this same query object, so the count's result has to
    // be closed first.
    query->Close();
    return n;
}

}  // namespace genreport

using namespace genreport;

namespace {

// The user gets the general database message, the log the statement and the cause. It has to run
// while the query still holds its error; in the sections the closing guard acts only after this
// call has returned.
std::int32_t queryFailed(IErrorInfo* error, const char* logTag, const std::string& sql, IDBQuery* query) {
    error->SetError(1, kDbFailed);
    // The statement holds placeholders and table names only: the values are bound.
    LogError(std::string(logTag) + " " + Format("执行SQL【%s】异常，原因：%s。", sql, QueryError(query)));
    return -1;
}

ComPtr<IDBQuery> newQuery() {
    ComPtr<IDBQuery> query;
    WagetaxDatabase()->NewQuery(0, query);
    if (!query) throw ServiceError("创建数据库查询对象失败！");
    return query;
}

ComPtr<IExcelCells> cellsOf(IExcelSheet* sheet) {
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    if (!cells) throw ServiceError("取工作表单元格失败！");
    // Both the header step and the sections write through DocumentCells, so columns and rows mean
    // the same cells throughout the form.
    return DocumentCells(cells);
}

// Closes the section's query on every way out.
struct QueryClose {
    IDBQuery* query;
    ~QueryClose() { query->Close(); }
};

}  // namespace

// Fills one row from the reader's current position and adds to the totals in the same pass. It
// must therefore run exactly once per row: a second call would repeat the cells harmlessly but
// double the sums.
void TQWT_YKYJ_GenerateReport::writeAmounts(const RowFrame& frame, IExcelCells* cells, int row) {
    RowReader& reader = frame.reader;
    for (int i = 0; i < kAmountCols; ++i) {
        const CompiledCell& c = frame.cells[static_cast<std::size_t>(i)];
        const int col = kFirstAmountCol + i;
        switch (c.kind) {
            case CellKind::Dash: cells->SetText(col, row, "-"); break;
            case CellKind::Percent: cells->SetText(col, row, "100%"); break;
            // SL is a percentage and the cell takes a fraction: 3 is written as 0.03. No total is
            // kept for it.
            case CellKind::Rate: cells->SetNumber(col, row, reader.amount(frame.sl).toDouble() / 100); break;
            case CellKind::Remark: cells->SetText(col, row, reader.text(frame.bz)); break;
            // For a row of item 0101 with LJZYKCDJZE 900 and ZYKCDJZE 300, the cell shows 900 and
            // the total grows by 900; an item outside the list shows and adds 300.
            case CellKind::Donation: {
                const Currency value =
                    reader.amount(cumulativeDonation(reader.text(frame.sdxm)) ? frame.ljDonation : frame.donation);
                cells->SetNumber(col, row, value.toDouble());
                totals_[static_cast<std::size_t>(col)] += value;
                break;
            }
            case CellKind::Amount:
                cells->SetNumber(col, row, valueOf(reader, c.show).toDouble());
                // Evaluated apart from the shown value because the two lists may differ: the
                // second JCFY of kNTBC is shown in column 22 and adds 0 to that total.
                totals_[static_cast<std::size_t>(col)] += valueOf(reader, c.sum);
                break;
        }
    }
}

// Counts the rows, makes room for them, then writes one row per record, looking up the payee for
// columns 1 to 4. It returns 0 also when there was nothing to write. On -1 the reason is in
// error_, and rows already written stay in the open workbook, which the caller then does not save.
std::int32_t TQWT_YKYJ_GenerateReport::exportSection(const SectionDef& def, IExcelSheet* sheet, int& row,
                                                     IProgressView* progress) {
    TraceScope trace(def.traceTag);
    try {
        ComPtr<IExcelCells> cells = cellsOf(sheet);
        progressStep(progress, def.allocation == Allocation::G);  // the wage section comes first
        std::string sdyf;
        declareInfo_->GetSDYF(sdyf);
        // The order matters: the values are bound to the question marks in turn, first KJYWRID,
        // then SDYF, and every section's statement keeps them in that order.
        const SqlValues values{std::int64_t{RequiredAgentId()}, sdyf};
        const std::string sql = Format(def.query, def.resultTable, DetailTableOf(def.storeKind));
        ComPtr<IDBQuery> query = newQuery();
        // Declared after the query pointer, so it is destroyed first and closes the query while
        // the object still exists.
        QueryClose closing{query.get()};
        std::string error;
        const std::int64_t n = rowCount(query.get(), sql, values, error);
        // A failed count skips the second open, so the query error that is logged belongs to the
        // statement that actually failed.
        if (n < 0 || !OpenBound(query.get(), sql, values, error))
            return queryFailed(error_.get(), def.logTag, sql, query.get());
        // The row counter stays where it is, and the next section starts on the same row; the
        // progress step has already been counted.
        if (n == 0) return 0;
        // The room has to be made before the first cell is written, since the rows are inserted
        // above the totals row and one payee may need more of them than the form has prepared.
        allocateRows(sheet, def.allocation, row, n);

        ComPtr<INsrItems> payees = ReportPayees();
        CodeNames names;
        RowReader reader(query.get());
        RowFrame frame(reader, *def.columns);
        const RowReader::Slot nsridSlot = reader.slot("NSRID");
        for (; !query->Eof(); query->Next()) {
            const std::string nsrid = reader.text(nsridSlot);
            ComPtr<INsrItem> payee = PayeeIn(payees.get(), nsrid);
            // One record without a payee ends the whole export, as a row without name and document
            // number cannot be declared.
            if (!payee) {
                fail(kExportPayeeMissing);
                LogError(std::string(def.logTag) + " " + Format("纳税人ID【%s】无对应的人员信息。", MaskedPayeeId(nsrid)));
                return -1;
            }
            std::string xm, zzlx, zzhm, nsrsbh;
            payee->GetZZLX(zzlx);
            // Tested on the rate's text, and before any cell of this row is written. The refusal
            // ends the whole export rather than skipping the row, so no return is saved with a
            // record left out.
            const std::string rate = RateText(reader.amount(frame.sl));
            if (rate == "0") {
                fail(def.rateRefused);
                // The payee is named by the masked id and the document type: names and document
                // numbers stay out of the log.
                LogErrorFmt("纳税人ID【%s】，证件类型：%s人员存在税率为：%s的异常数据。", MaskedPayeeId(nsrid), zzlx, rate);
                return -1;
            }
            payee->GetXM(xm);
            payee->GetZZHM(zzhm);
            payee->GetNSRSBH(nsrsbh);
            // Row 8 gets number 1. The numbering runs on through the sections because the row
            // counter does: after three wage rows the next section's first row is 11 and gets
            // number 4.
            cells->SetText(0, row, std::to_string(row - 7));
            cells->SetText(1, row, xm);
            cells->SetText(2, row, names.documentType(zzlx));
            cells->SetText(3, row, zzhm);
            cells->SetText(4, row, nsrsbh);
            cells->SetText(5, row, "否");
            cells->SetText(6, row, names.item(reader.text(frame.sdxm)));
            writeAmounts(frame, cells.get(), row);
            // This is the caller's counter, so the next section continues below this row, and the
            // totals step finds its place from it.
            ++row;
            progress->ProcessMessages();
        }
        return 0;
    } catch (const std::exception& e) {
        return caught(def.traceTag, e.what());
    }
}

// This and the following methods differ in their definition alone. They exist as separate members
// because DoGenerateReport calls its steps through a table of member pointers with one common
// signature.
std::int32_t TQWT_YKYJ_GenerateReport::DoExportGZXJ(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kGZXJDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportFGZXJ(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kFGZXJDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportQNJ(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kQNJDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportNTBC(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kNTBCDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportNJLQ(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kNJLQDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportJCLDHT(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kJCLDHTDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportYQFZRSR(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kYQFZRSRDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportDWDJXZGSF(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kDWDJXZGSFDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportTQTX(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kTQTXDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportGQJL(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kGQJLDef, s, row, p);
}
std::int32_t TQWT_YKYJ_GenerateReport::DoExportSSDYXSYYLJ(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kSSDYXSYYLJDef, s, row, p);
}
// Needs no special treatment beyond its definition: the left join and the cumulative columns are
// wholly in kQueryLWBC and kLWBC.
std::int32_t TQWT_YKYJ_GenerateReport::DoExportLWBC(IExcelSheet* s, int& row, IProgressView* p) {
    return exportSection(kLWBCDef, s, row, p);
}

// Writes the summary rows. They stand for no single payee and come from one table, so this does
// not go through exportSection, but it shares the column compiler, the totals and the running row
// number with it.
std::int32_t TQWT_YKYJ_GenerateReport::DoExportHZXM(IExcelSheet* sheet, int& row, IProgressView* progress) {
    const char* tag = "TYKYJDeclareManager.DoExportHZXM";
    TraceScope trace(tag);
    try {
        ComPtr<IExcelCells> cells = cellsOf(sheet);
        progressStep(progress, false);
        // One code a line; no codes, no summary rows and no statement.
        std::string codesText;
        GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict)->GetCodesText(codesText);
        std::vector<std::string> codes;
        // Turning each carriage return into a line feed handles both line-end styles; the blank
        // lines this produces are dropped, and codes are trimmed because they are compared exactly
        // in the statement.
        for (const std::string& line : split(replaceAll(codesText, "\r", "\n"), "\n", true))
            if (!trim(line).empty()) codes.push_back(trim(line));
        // Without this the statement would end in an empty "in ()" list. The progress step is
        // already counted, so the display stays in step.
        if (codes.empty()) return 0;

        std::string sdyf;
        declareInfo_->GetSDYF(sdyf);
        SqlValues values{std::int64_t{RequiredAgentId()}, sdyf};
        std::string marks;
        for (const std::string& code : codes) {
            // Three codes give "?,?,?". One value is appended for each mark, after the agent and
            // the month, so marks and values keep the same number and order.
            marks += marks.empty() ? "?" : ",?";
            values.emplace_back(code);
        }
        // Only question marks are put into the text; the codes themselves are bound, so the logged
        // statement does not show them.
        const std::string sql = Format(kQueryHZXM, marks);
        ComPtr<IDBQuery> query = newQuery();
        QueryClose closing{query.get()};
        std::string error;
        const std::int64_t n = rowCount(query.get(), sql, values, error);
        if (n < 0 || !OpenBound(query.get(), sql, values, error))
            return queryFailed(error_.get(), tag, sql, query.get());
        if (n == 0) return 0;
        allocateRows(sheet, Allocation::A, row, n);

        CodeNames names;
        RowReader reader(query.get());
        RowFrame frame(reader, kSummary);
        for (; !query->Eof(); query->Next()) {
            // The same refusal as in the payee sections; the log line names no payee, since a
            // summary row has none.
            const std::string rate = RateText(reader.amount(frame.sl));
            if (rate == "0") {
                fail(kRateRefused);
                LogErrorFmt("汇总申报数据中存在税率为：%s的异常数据。", rate);
                return -1;
            }
            cells->SetText(0, row, std::to_string(row - 7));
            cells->SetText(1, row, "汇总申报");
            // Document type, document number and taxpayer number have no value in a summary row
            // and are explicitly written as blanks; column 1 says "汇总申报" in place of a name.
            for (int col = 2; col <= 4; ++col) cells->SetText(col, row, "");
            cells->SetText(5, row, "否");
            cells->SetText(6, row, names.item(reader.text(frame.sdxm)));
            // The frame's SDXM decides the donation cell row by row here, so cumulative and plain
            // donations can add up in the same total of column 31.
            writeAmounts(frame, cells.get(), row);
            ++row;
            progress->ProcessMessages();
        }
        return 0;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

}  // namespace qwt::wagetax
