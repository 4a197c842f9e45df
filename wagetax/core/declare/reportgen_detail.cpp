// The cumulative detail list of the return ("zhsdykyjbgbLjMxLb"), its 42 totals
// ("zhsdykyjbgbLjMxHj") and the summation of every written row into them.
//
// Each of the twelve item blocks and the block of summary-declared rows reads its statement in one
// pass, written in pages of 1,000 rows, and fills the 68 elements of a row by a table per kind of
// block: what each element holds and which total it adds to. The tables follow the element order.
#include <array>
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/declare/reportgen_rows.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace reportgen_detail {

constexpr int kDetailElementCount = 68;
constexpr int kAmountFirst = 13;  // elements 13 to 68 follow the amounts tables
// 68 - 13 + 1 = 56 cells per table. A longer list does not compile, but a shorter one would leave
// null pointers at the end, which parseCells would turn into strings; a new table must therefore
// list all 56.
constexpr int kAmountCount = kDetailElementCount - kAmountFirst + 1;

// The position in this array ties everything together: amounts tables, overrides and tags all find
// an element by it. Element numbers count from 1 and the array from 0, so element 13, bqsre, is
// kDetailElements[12]. Inserting a name shifts every later cell and override.
constexpr const char* kDetailElements[kDetailElementCount] = {
    "xh", "sfmxsb", "nsrxm", "sfzjlxdm", "sfzjlxmc", "sfzjhm", "gjhdqszdm", "gjhdqmc", "djxh", "zrrdah",
    "sdxmdm", "sdxmmc", "bqsre", "ljsre", "bqfy", "bqmssr", "ljmssr", "yjbjcfy", "ljjbjcfy", "jbylbxf",
    "jbyilbxf", "sybxf", "zfgjj", "bqzxkcHj", "ljzxkcHj", "nj", "syjkbx", "syylbx", "qtje", "bqqtkcHj",
    "ljqtkcHj", "znjyzc", "sylrzc", "zfdklxzc", "zfzjzc", "jxjyzc", "bqzxfjkcHj", "ljznjyzc", "ljsylrzc",
    "ljzfdklxzc", "ljzfzjzc", "ljjxjyzc", "ljzxfjkcHj", "bqzykcdjze", "ljzykcdjze", "ljynssde", "sl1", "sskcs",
    "ljynse", "bqjmse", "ljjmse", "ljyingkjse", "bqyiyujse", "ljyiyujse", "ybtse", "bz", "bqsbsjbz", "ljfy",
    "yxkcdsf", "sfycxlq", "sfycxlqmc", "lqfs", "lqfsmc", "lqyy", "lqyymc", "ywsjfe", "qbjfe", "bltqtxsjnds",
};

// The totals in the order of "zhsdykyjbgbLjMxHj", each with the row element it sums.
constexpr const char* kDetailTotals[kReportTotalCount][2] = {
    {"hjBqsre", "bqsre"},           {"hjLjsre", "ljsre"},           {"hjBqfy", "bqfy"},
    {"hjLjfy", "ljfy"},             {"hjBqmssr", "bqmssr"},         {"hjLjmssr", "ljmssr"},
    {"hjLjjbjcfy", "ljjbjcfy"},     {"hjJbylbxf", "jbylbxf"},       {"hjJbyilbxf", "jbyilbxf"},
    {"hjSybxf", "sybxf"},           {"hjZfgjj", "zfgjj"},           {"hjBqzxkcHj", "bqzxkcHj"},
    {"hjLjzxkcHj", "ljzxkcHj"},     {"hjNj", "nj"},                 {"hjSyjkbx", "syjkbx"},
    {"hjSyylbx", "syylbx"},         {"hjYxkcdsf", "yxkcdsf"},       {"hjQtje", "qtje"},
    {"hjBqqtkcHj", "bqqtkcHj"},     {"hjLjqtkcHj", "ljqtkcHj"},     {"hjZnjyzc", "znjyzc"},
    {"hjSylrzc", "sylrzc"},         {"hjZfdklxzc", "zfdklxzc"},     {"hjZfzjzc", "zfzjzc"},
    {"hjJxjyzc", "jxjyzc"},         {"hjBqzxfjkcHj", "bqzxfjkcHj"}, {"hjLjznjyzc", "ljznjyzc"},
    {"hjLjsylrzc", "ljsylrzc"},     {"hjLjzfdklxzc", "ljzfdklxzc"}, {"hjLjzfzjzc", "ljzfzjzc"},
    {"hjLjjxjyzc", "ljjxjyzc"},     {"hjLjzxfjkcHj", "ljzxfjkcHj"}, {"hjBqzykcdjze", "bqzykcdjze"},
    {"hjLjzykcdjze", "ljzykcdjze"}, {"hjLjynssde", "ljynssde"},     {"hjLjynse", "ljynse"},
    {"hjBqjmse", "bqjmse"},         {"hjLjjmse", "ljjmse"},         {"hjLjyingkjse", "ljyingkjse"},
    {"hjBqyiyujse", "bqyiyujse"},   {"hjLjyiyujse", "ljyiyujse"},   {"hjYbtse", "ybtse"},
};

// Cells of elements 13 to 68, written as the amounts tables give them:
//   ""          an empty element          "0"        the fixed text 0
//   "COL"       the column's text (empty when NULL)   "COL|0"   the text, or 0 when NULL
//   "@a:COL..." the column as above when the payee takes the basic deduction, else 0
//   "@b"        0 for the early-retirement item, else YJCFY
//   "@rate"     the rate text of SL      "@bz"      the remark
//   "@int:COL"  the column's integer     "@pos:COL" the column when above 0, else 0
//   "@yes:COL"  是 when the column is 1, else 否
//   "@fs:COL", "@yy:COL"  the annuity receiving mode's / reason's name of the column's code
using AmountCells = std::array<const char*, kAmountCount>;

// Match cells to elements by position, not by spelling: column JBYLAOBXF fills element 20,
// jbylbxf, while column JBYLBXF fills element 21, jbyilbxf. Many of the month's columns carry "|0"
// because kQueryW joins table B with a LEFT JOIN and yields NULL for them when the payee has no
// row there; bqsre then reads 0 beside a filled ljsre.
const AmountCells kWageCells = {
    "BQSRE|0", "LJSRE", "", "BQMSSR|0", "LJMSSR", "@a:BQJCFY|0", "JCFY", "JBYLAOBXF|0", "JBYLBXF|0", "SYBXF|0",
    "ZFGJJ|0", "BQZXKCHJ|0", "ZXKC", "NJ|0", "SYJKBX|0", "SYYLBX|0", "QTJE|0", "BQQTKCHJ|0", "QTKC", "ZNJYZC|0",
    "SYLRZC|0", "ZFDKLXZC|0", "ZFZJZC|0", "JXJYZC|0", "BQZXFJKCHJ|0", "ZNJYZCLJ|0", "SYLRZCLJ|0", "ZFDKLXZCLJ|0",
    "ZFZJZCLJ|0", "JXJYZCLJ|0", "ZXFJKCHJLJ|0", "ZYKCDJZE", "ZYKCDJZELJ", "YNSSDE", "@rate", "SSKCS", "YNSE",
    "BQJMSE|0", "LJJMSE", "YINGKJSE", "BQYKJSE|0", "LJYKJSE|0", "YBTSE", "@bz", "@int:SBSJBZ", "0", "0",
    "", "", "", "", "", "", "", "", "",
};
// These rows have one figure for both the month and the cumulative element. An SRE of 1000 is
// written to bqsre and to ljsre and adds 1000 to each of their totals; MSSD, BQQTKCHJ, JMSE and
// YKJSE are doubled the same way.
const AmountCells kLabourCells = {
    "SRE", "SRE", "FY", "MSSD", "MSSD", "0", "0", "0", "0", "0", "0", "0", "0", "NJ", "SYJKBX", "SYYLBX", "QTJE",
    "BQQTKCHJ", "BQQTKCHJ", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "ZYKCDJZE", "ZYKCDJZELJ",
    "YNSSDE", "@rate", "SSKCS", "YNSE", "JMSE", "JMSE", "YINGKJSE", "YKJSE", "YKJSE", "YBTSE", "@bz", "0",
    "FY|0", "YXKCDSF|0", "", "", "", "", "", "", "", "", "",
};
// Shared by four blocks, so each of their statements (kQueryQ and kQueryN) must deliver the
// columns named here. JCFY goes to yjbjcfy, which has no total, and ljjbjcfy is a fixed 0, so
// these rows add nothing to hjLjjbjcfy.
const AmountCells kOneOffCells = {
    "SRE", "SRE", "", "MSSD", "MSSD", "JCFY", "0", "0", "0", "0", "0", "0", "0", "NJ", "SYJKBX", "SYYLBX", "QTJE",
    "BQQTKCHJ", "BQQTKCHJ", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "ZYKCDJZE", "ZYKCDJZELJ",
    "YNSSDE", "@rate", "SSKCS", "YNSE", "JMSE", "JMSE", "YINGKJSE", "YKJSE", "YKJSE", "YBTSE", "@bz", "0", "0",
    "0", "", "", "", "", "", "", "", "", "",
};
// QT fills elements 29, 30 and 31, so a QT of 500 adds 500 to each of hjQtje, hjBqqtkcHj and
// hjLjqtkcHj. kQueryT and kQueryG both have to deliver it under that name.
const AmountCells kRetirementCells = {
    "SRE", "SRE", "", "MSSD", "MSSD", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "QT", "QT", "QT",
    "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "ZYKCDJZE", "ZYKCDJZELJ", "YNSSDE", "@rate",
    "SSKCS", "YNSE", "JMSE", "JMSE", "YINGKJSE", "YKJSE", "YKJSE", "YBTSE", "@bz", "0", "0", "0",
    "", "", "", "", "", "", "", "", "",
};
// Elements 18 and 19 are a fixed 0 here, and kQueryD does not select JCFY at all. The NTBC block
// overrides both elements with JCFY and therefore needs kQueryE, which adds that column.
const AmountCells kHousingCells = {
    "SRE", "SRE", "", "MSSD", "MSSD", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "QTJE", "BQQTKCHJ",
    "BQQTKCHJ", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "ZYKCDJZE", "ZYKCDJZELJ", "YNSSDE",
    "@rate", "SSKCS", "YNSE", "JMSE", "JMSE", "YINGKJSE", "YKJSE", "YKJSE", "YBTSE", "@bz", "0", "0", "0",
    "", "", "", "", "", "", "", "", "",
};
// The month and the cumulative figures come from separate columns, as for wages, but without "|0":
// when a row of table A has no partner in table B, elements fed from B, such as bqsre, are written
// empty and not as 0.
const AmountCells kContinuousCells = {
    "BQSRE", "LJSRE", "BQFY", "BQMSSR", "LJMSSR", "@a:BQJCFY", "JCFY", "0", "0", "0", "0", "0", "0", "NJ",
    "SYJKBX", "SYYLBX", "QTJE", "BQQTKCHJ", "QTKC", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
    "BQZYKCDJZE", "ZYKCDJZELJ", "YNSSDE", "@rate", "SSKCS", "YNSE", "BQJMSE", "LJJMSE", "YINGKJSE", "BQYKJSE",
    "LJYKJSE", "YBTSE", "@bz", "0", "LJFY", "YXKCDSF", "", "", "", "", "", "", "", "", "",
};
// Used for rows that belong to no single payee, so it has no "@a:" cell, which needs a payee's
// deduction flag. The month's elements 32 to 37 are a fixed 0 while the cumulative ones, 38 to 43,
// come from columns.
const AmountCells kSummaryDeclaredCells = {
    "SRE", "LJSRE", "FY", "MSSD", "MSSD", "@b", "LJJCFY", "JBYLAOBXF", "JBYLBXF", "SYBXF", "ZFGJJ", "BQZXKCHJ",
    "LJZXKC", "NJ", "SYJKBX", "SYYLBX", "QTJE", "BQQTKCHJ", "LJQTKC", "0", "0", "0", "0", "0", "0", "ZNJYZCLJ",
    "SYLRZCLJ", "ZFDKLXZCLJ", "ZFZJZCLJ", "JXJYZCLJ", "ZXFJKCHJLJ", "ZYKCDJZE", "LJZYKCDJZE", "YNSSDE", "@rate",
    "SSKCS", "YNSE", "JMSE", "JMSE", "@pos:YINGKJSE", "0", "YKJSE", "YBTSE", "@bz", "0", "LJFY", "YXKCDSF",
    "", "", "", "", "", "", "", "", "",
};

// Where one block's cells differ from its kind's.
struct CellOverride {
    // The element's number counted from 1, between 13 and 68; parseCells ignores any other number
    // without a message.
    int element;
    // Written in the same notation as the amounts tables, and replacing the whole cell there.
    const char* cell;
};

// The item blocks' statements: the two "%s" take table A and table B; the values are bound.
constexpr const char* kQueryW =
    "SELECT A.NSRID, A.SDXM, B.SRE AS BQSRE, A.SRE AS LJSRE, B.MSSD AS BQMSSR, A.MSSR AS LJMSSR, A.JCFY, "
    "B.JBYLAOBXF, JBYLBXF, SYBXF,ZFGJJ, BQZXKCHJ, ZXKC, NJ, SYJKBX, SYYLBX, QTJE, BQQTKCHJ, QTKC, B.ZNJYZC,"
    "B.DBYLZC, B.SYLRZC, B.ZFDKLXZC, B.ZFZJZC, BQZXFJKCHJ, ZXFJKC, YNSSDE, SL, SSKCS,YNSE, B.JMSE AS BQJMSE, "
    "A.JMSE AS LJJMSE, YINGKJSE, B.YKJSE AS BQYKJSE, A.YKJSE AS LJYKJSE, YBTSE, BZ, SBSJBZ,B.JCFY AS BQJCFY, "
    "B.JXJYZC,B.ZYKCDJZE,B.DBYLZCLJ, B.SYLRZCLJ, B.ZFDKLXZCLJ, B.ZFZJZCLJ, B.JXJYZCLJ, B.ZNJYZCLJ, "
    "B.ZXFJKCHJLJ,A.ZYKCDJZE AS ZYKCDJZELJ FROM %s A LEFT JOIN %s B ON A.KJYWRID = B.KJYWRID AND "
    "A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND  A.SDXM = B.SDXM  WHERE A.KJYWRID = ? AND A.SDYF = ? "
    "LIMIT ? OFFSET ?";
// WYID belongs to the join because a payee may have several rows of one item in a month: without
// it, two rows in A and two in B would come back as four. Column names without "A." or "B." work
// only while just one of the two tables has such a column.
constexpr const char* kQueryL =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD, NJ, SYJKBX, SYYLBX, QTJE, BQQTKCHJ,YNSSDE, SL, SSKCS, YNSE, JMSE, "
    "YINGKJSE, YKJSE, YBTSE, BZ,B.FY, B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ, YXKCDSF FROM %s A, %s B WHERE "
    "A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND "
    "A.SDXM = B.SDXM AND A.WYID = B.WYID LIMIT ? OFFSET ?";
// The comma join is an inner join: a row of A without a row of B for the same KJYWRID, SDYF, NSRID
// and SDXM is left out of the list.
constexpr const char* kQueryQ =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD, NJ, SYJKBX, SYYLBX, QTJE, BQQTKCHJ,YNSSDE, SL, SSKCS, YNSE, JMSE, "
    "YINGKJSE, YKJSE, YBTSE, BZ,0.00 AS FY, B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ, A.JCFY  FROM %s A, %s B "
    "WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID "
    "AND A.SDXM = B.SDXM LIMIT ? OFFSET ?";
// Like kQueryQ, with five more columns, SFYCXLQ, LQFS, LQYY, YWSJFE and QBJFE, from which the
// block's overrides fill elements 60 to 67; the first three serve twice, once as the stored value
// and once as text.
constexpr const char* kQueryN =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD, NJ, SYJKBX, SYYLBX, QTJE, BQQTKCHJ,YNSSDE, SL, SSKCS, YNSE, JMSE, "
    "YINGKJSE, YKJSE, YBTSE, BZ,0.00 AS FY, B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ, A.JCFY, SFYCXLQ, LQFS, LQYY, "
    "YWSJFE, QBJFE   FROM %s A, %s B WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND "
    "A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM LIMIT ? OFFSET ?";
// YearNum is read by this block's override of element 68. The JCFY selected here reaches no
// element, because kRetirementCells fixes elements 18 and 19 at 0.
constexpr const char* kQueryT =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD,0 as NJ, 0 as SYJKBX, 0 as SYYLBX,QT,QT as QT2,YNSSDE, SL, SSKCS, YNSE, "
    "JMSE, YINGKJSE, YKJSE, YBTSE, BZ,0.00 AS FY, B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ, B.JCFY, YearNum  "
    "FROM %s A, %s B WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND "
    "A.NSRID = B.NSRID AND A.SDXM = B.SDXM LIMIT ? OFFSET ?";
// SRE is the sum of two columns of B: an SRE of 200 and an LJSRE of 300 give 500, written to both
// bqsre and ljsre. By the rules of SQL the sum is NULL as soon as one of the two is NULL.
constexpr const char* kQueryG =
    " SELECT A.NSRID, A.SDXM, (B.SRE + B.LJSRE + 0.00) as SRE, B.MSSD, 0 as NJ, 0 as SYJKBX, 0 as SYYLBX, B.QT, "
    "0 as BQQTKCHJ, A.YNSSDE, A.SL, A.SSKCS, A.YNSE, B.JMSE, A.YINGKJSE, B.YKJSE, A.YBTSE, B.BZ, 0.00 AS FY, "
    "B.ZYKCDJZE, B.ZYKCDJZE AS ZYKCDJZELJ, 0 as JCFY  FROM %s A, %s B  WHERE A.KJYWRID = ? AND A.SDYF = ? AND "
    "A.KJYWRID = B.KJYWRID AND A.SDYF =  B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM LIMIT ? OFFSET ?";
// Serves two blocks with different result tables. Amounts come from B and the tax figures from A,
// each named with its table because the join makes both visible.
constexpr const char* kQueryD =
    "SELECT A.NSRID, A.SDXM, B.SRE, B.MSSD, B.QTJE,  B.BQQTKCHJ, A.YNSSDE, A.SL, A.SSKCS, A.YNSE,  B.JMSE, "
    "A.YINGKJSE, B.YKJSE, A.YBTSE, B.BZ,  B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ  FROM %s A, %s B WHERE "
    "A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND "
    "A.SDXM = B.SDXM LIMIT ? OFFSET ?";
// kQueryD with B.JCFY added, for the block whose overrides read that column.
constexpr const char* kQueryE =
    "SELECT A.NSRID, A.SDXM, B.SRE, B.MSSD, B.QTJE,  B.BQQTKCHJ, A.YNSSDE, A.SL, A.SSKCS, A.YNSE,  B.JMSE, "
    "A.YINGKJSE, B.YKJSE, A.YBTSE, B.BZ,  B.ZYKCDJZE, A.ZYKCDJZE AS ZYKCDJZELJ, B.JCFY  FROM %s A, %s B WHERE "
    "A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND "
    "A.SDXM = B.SDXM LIMIT ? OFFSET ?";
// Both tables have columns such as SRE, JMSE, YKJSE and FY, so B's are renamed with BQ and A's
// with LJ; the cells depend on these aliases. The LEFT JOIN keeps a payee's cumulative row when
// the month has no row in B.
constexpr const char* kQueryC =
    "SELECT A.NSRID, A.SDXM, B.SRE AS BQSRE, A.SRE AS LJSRE, B.MSSD AS BQMSSR, A.MSSR AS LJMSSR, A.JCFY, NJ, "
    "SYJKBX, SYYLBX, QTJE, BQQTKCHJ, YNSSDE, SL, SSKCS, YNSE, B.JMSE AS BQJMSE, A.JMSE AS LJJMSE, YINGKJSE, "
    "B.YKJSE AS BQYKJSE, A.YKJSE AS LJYKJSE, YBTSE, BZ, B.JCFY AS BQJCFY,A.ZYKCDJZE AS ZYKCDJZELJ, "
    "B.ZYKCDJZE AS BQZYKCDJZE, B.FY AS BQFY, A.FY AS LJFY, A.QTKC, B.YXKCDSF FROM %s A LEFT JOIN %s B ON "
    "A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND  A.SDXM = B.SDXM WHERE A.KJYWRID = ? "
    "AND A.SDYF = ? LIMIT ? OFFSET ?";
// The summary-declared rows: the "%s" takes one "?" per code of the summary-declaration list.
constexpr const char* kQueryH =
    "SELECT SDXM, SL, SRE, MSSD, JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, BQZXKCHJ,ZNJYZC, DBYLZC, JXJYZC, SYLRZC, "
    "ZFDKLXZC, ZFZJZC, BQZXFJKCHJ, NJ,SYJKBX,SYYLBX,YJCFY,FY,LJSRE,LJFY,LJJCFY,LJZXKC,LJQTKC,LJZYKCDJZE,YNSSDE,"
    "SSKCS,YNSE,YBTSE,QTJE,BQQTKCHJ,KCJJCHJ,JMSE,YKJSE,GXBZ,BZ,ZYKCDJZE,ZNJYZCLJ,DBYLZCLJ,JXJYZCLJ,SYLRZCLJ,"
    "ZFDKLXZCLJ, ZFZJZCLJ, ZXFJKCHJLJ, YXKCDSF, (YNSE-JMSE) AS YINGKJSE FROM QWT_YKYJ_HZSJMXB WHERE "
    "KJYWRID = ? AND SDYF = ? AND SDXM in (%s) LIMIT ? OFFSET ? ";

// How element 11 is made of the stored code.
enum class DetailCodeRule { NewCode, Labour, Stored };

// What one pass over the database needs. resultTable becomes table A of the statement and the
// table of detailKind becomes table B; cells and overrides must name only columns the statement
// selects.
struct DetailItemBlock {
    const char* resultTable;
    CalcItemKind detailKind;
    const char* query;
    const AmountCells* cells;
    DetailCodeRule codeRule;
    std::vector<CellOverride> overrides;
};

// The order of this list is the order of the rows in the return, and itemCells is matched to it by
// index. CalcItemKind::Labor appears twice, with different result tables: the first block joins
// row by row on WYID, the last one reads the cumulative table.
const std::vector<DetailItemBlock>& itemBlocks() {
    static const std::vector<DetailItemBlock> blocks = {
        {kGzxjFcb, CalcItemKind::Wage, kQueryW, &kWageCells, DetailCodeRule::NewCode, {}},
        {kFgzxjJsb, CalcItemKind::Labor, kQueryL, &kLabourCells, DetailCodeRule::Labour, {}},
        {kQnjJsb, CalcItemKind::QNJ, kQueryQ, &kOneOffCells, DetailCodeRule::NewCode, {}},
        {kNjlqJsb, CalcItemKind::NJLQ, kQueryN, &kOneOffCells, DetailCodeRule::NewCode,
         {{60, "SFYCXLQ"}, {61, "@yes:SFYCXLQ"}, {62, "LQFS"}, {63, "@fs:LQFS"}, {64, "LQYY"}, {65, "@yy:LQYY"},
          {66, "YWSJFE"}, {67, "QBJFE"}}},
        {kJchtJsb, CalcItemKind::JCLDHTYCXBC, kQueryQ, &kOneOffCells, DetailCodeRule::NewCode, {}},
        {kTqtxJsb, CalcItemKind::TQTX, kQueryT, &kRetirementCells, DetailCodeRule::NewCode, {{68, "YearNum"}}},
        {kGqjlJsb, CalcItemKind::GQJL, kQueryG, &kRetirementCells, DetailCodeRule::NewCode, {{45, "ZYKCDJZE"}}},
        {kYqfzrsrJsb, CalcItemKind::YQFZRSR, kQueryQ, &kOneOffCells, DetailCodeRule::NewCode, {}},
        {kDwdjxzgsfJsb, CalcItemKind::DWDJXZGSF, kQueryD, &kHousingCells, DetailCodeRule::NewCode, {}},
        {kNtbcJsb, CalcItemKind::NTBC, kQueryE, &kHousingCells, DetailCodeRule::NewCode, {{18, "JCFY"}, {19, "JCFY"}}},
        {kSsdyxsyyljJsb, CalcItemKind::SSDYXSYYLJ, kQueryD, &kHousingCells, DetailCodeRule::NewCode, {}},
        {kFgzxjLjJsb, CalcItemKind::Labor, kQueryC, &kContinuousCells, DetailCodeRule::Stored, {}},
    };
    return blocks;
}

// The cell notation in parsed form. Text and TextOr0 are plain columns, Gated is "@a:", Early is
// "@b", Positive is "@pos:", and Mode and Reason are "@fs:" and "@yy:".
enum class DetailCellKind { Empty, Zero, Text, TextOr0, Gated, Early, Rate, Remark, Integer, Positive, YesNo, Mode, Reason };

// One parsed cell: its kind, the column it reads and the total it adds to (-1 for none).
struct DetailCell {
    DetailCellKind kind = DetailCellKind::Empty;
    std::string column;
    // Also set for a gated cell, whose kind does not change: "@a:BQJCFY|0" keeps Gated and has or0
    // true.
    bool or0 = false;
    int total = -1;
};

// Searches by the row element's name because the totals stand in another order than the elements:
// ljfy is element 58 but total 3, counted from 0. The search runs while the tables are parsed, not
// for each row. Elements such as yjbjcfy, sl1 and sskcs are not in the list and give -1.
int detailTotalOf(const char* element) {
    for (int i = 0; i < kReportTotalCount; ++i)
        if (std::string(kDetailTotals[i][1]) == element) return i;
    return -1;
}

// Turns one table entry into the form appendAmounts works from. "BQSRE|0" for element 13 becomes
// TextOr0 on column BQSRE with total 0, hjBqsre; "@rate" becomes Rate with no column and no total.
// An unknown "@" marker is not refused: it would end up as the name of a column.
DetailCell parseCell(std::string rule, int element) {
    DetailCell cell;
    if (rule.empty()) return cell;
    // A fixed 0 leaves before a total is looked up, so it adds nothing even where the element has
    // one.
    if (rule == "0") {
        cell.kind = DetailCellKind::Zero;
        return cell;
    }
    // Tests for a prefix and, on a match, cuts it off, leaving just the column's name in rule for
    // the branch to store. Without a match rule stays whole for the next test.
    auto after = [&](const char* prefix) {
        const std::string p = prefix;
        if (rule.compare(0, p.size(), p) != 0) return false;
        rule = rule.substr(p.size());
        return true;
    };
    if (rule == "@rate") cell.kind = DetailCellKind::Rate;
    else if (rule == "@bz") cell.kind = DetailCellKind::Remark, cell.column = "BZ";
    else if (rule == "@b") cell.kind = DetailCellKind::Early, cell.column = "YJCFY";
    else if (after("@int:")) cell.kind = DetailCellKind::Integer, cell.column = rule;
    else if (after("@pos:")) cell.kind = DetailCellKind::Positive, cell.column = rule;
    else if (after("@yes:")) cell.kind = DetailCellKind::YesNo, cell.column = rule;
    else if (after("@fs:")) cell.kind = DetailCellKind::Mode, cell.column = rule;
    else if (after("@yy:")) cell.kind = DetailCellKind::Reason, cell.column = rule;
    else {
        cell.kind = after("@a:") ? DetailCellKind::Gated : DetailCellKind::Text;
        // The suffix is removed before the name is stored, since the column is later looked up by
        // exactly this text.
        if (rule.size() > 2 && rule.compare(rule.size() - 2, 2, "|0") == 0) {
            cell.or0 = true;
            rule.resize(rule.size() - 2);
        }
        if (cell.kind == DetailCellKind::Text) cell.kind = cell.or0 ? DetailCellKind::TextOr0 : DetailCellKind::Text;
        cell.column = rule;
    }
    // Only plain column readings add to a total; the deduction flag gated cell has none.
    if (cell.kind == DetailCellKind::Text || cell.kind == DetailCellKind::TextOr0 || cell.kind == DetailCellKind::Positive)
        cell.total = detailTotalOf(kDetailElements[element - 1]);
    return cell;
}

// Merges a kind's table with one block's differences. For the block with {68, "YearNum"} the cell
// at i = 55 is replaced and the other 55 stay as the table has them; with two overrides of one
// element the later one would win.
std::vector<DetailCell> parseCells(const AmountCells& cells, const std::vector<CellOverride>& overrides) {
    std::vector<DetailCell> out;
    for (int i = 0; i < kAmountCount; ++i) {
        const int element = kAmountFirst + i;
        const char* rule = cells[static_cast<std::size_t>(i)];
        for (const auto& o : overrides)
            if (o.element == element) rule = o.cell;
        out.push_back(parseCell(rule, element));
    }
    return out;
}

// Parsed once, on first use, and kept for the life of the process. Entry n belongs to entry n of
// itemBlocks, so both lists must be walked with the same index.
const std::vector<std::vector<DetailCell>>& itemCells() {
    static const std::vector<std::vector<DetailCell>> all = [] {
        std::vector<std::vector<DetailCell>> v;
        for (const auto& b : itemBlocks()) v.push_back(parseCells(*b.cells, b.overrides));
        return v;
    }();
    return all;
}

const std::vector<DetailCell>& summaryDeclaredCells() {
    static const std::vector<DetailCell> cells = parseCells(kSummaryDeclaredCells, {});
    return cells;
}

// Holds 136 tags, each start tag followed by its end tag: the element at array index k has them at
// 2k and 2k + 1. Element 11, sdxmdm, is index 10 and has tags 20 and 21, the numbers the blocks
// use directly.
const std::array<std::string, kDetailElementCount * 2>& elementTags() {
    static const auto tags = [] {
        std::array<std::string, kDetailElementCount * 2> t;
        for (int i = 0; i < kDetailElementCount; ++i) {
            t[static_cast<std::size_t>(2 * i)] = std::string("<") + kDetailElements[i] + ">";
            t[static_cast<std::size_t>(2 * i + 1)] = std::string("</") + kDetailElements[i] + ">";
        }
        return t;
    }();
    return tags;
}

constexpr const char* kReportPayeeMissing = "组织申报文件失败，明细数据中查询不到对应的人员信息。";
constexpr const char* kRateIllegal =
    "系统检测到您本次申报数据中存在税率非法的异常数据，无法完成申报。请联系主管税务机关处理。";

}  // namespace reportgen_detail

using namespace reportgen_detail;

// ---- failures the lists share -------------------------------------------------------------------

bool TReportFileGenerator::payeeMissing(const char* operation, const std::string& nsrid) {
    // The user's message does not say which payee is missing; the masked id goes to the log only.
    setError(1, kReportPayeeMissing);
    LogErrorFmt("TReportFileGenerator.%s 纳税人ID【%s】无对应的人员信息。", operation, MaskedPayeeId(nsrid));
    return false;
}

// payee is null for summary-declared rows, which have no person to name; the log then gives the
// rate alone. The result is false in both cases, so the caller can return it directly.
bool TReportFileGenerator::rateRefused(INsrItem* payee, const std::string& nsrid, const std::string& rate) {
    setError(1, kRateIllegal);
    // The payee is named by the masked id and the document type: the log keeps no names or
    // document numbers.
    if (payee) {
        std::string zzlx;
        payee->GetZZLX(zzlx);
        LogErrorFmt("纳税人ID【%s】，证件类型：%s人员存在税率为：%s的异常数据。", MaskedPayeeId(nsrid), zzlx, rate);
    } else {
        LogErrorFmt("汇总申报数据中存在税率为：%s的异常数据。", rate);
    }
    return false;
}

// Must be called while query still holds the failed attempt, because the reason is read from it.
// Callers return the false at once.
bool TReportFileGenerator::queryFailed(const char* operation, const std::string& table, IDBQuery* query) {
    setError(1, kDbFailed);
    // The statement is named by its tables, not written whole.
    LogErrorFmt("TReportFileGenerator.%s 执行SQL【%s】异常，原因：%s。", operation, table, QueryError(query));
    return false;
}

// ---- the detail list ------------------------------------------------------------------------------

namespace reportgen_detail {

// The annuity rows' dictionaries, asked for by the first such row.
struct AnnuityDicts {
    ComPtr<INJLQFSCodeDict> modes;
    ComPtr<INJLQYYCodeDict> reasons;
};

}  // namespace reportgen_detail

struct TReportFileGenerator::DetailRun {
    // One query object for the whole list: each block opens its own statement on it, so a block
    // must have finished reading before the next begins.
    ComPtr<IDBQuery> query;
    ComPtr<INsrItems> payees;
    ReportDictionaries dicts;
    std::int64_t agent = 0;
    std::string sdyf;
    // Compared with a row's SDXM to write 0 in the "@b" cell.
    std::string earlyCode;
    std::int32_t rows = 0;          // the row counter behind "xh", over all blocks
    std::vector<std::string> page;  // the converted rows of the current page
    AnnuityDicts annuity;
};

namespace reportgen_detail {

// The name a dictionary of the annuity gives a code; empty when the code is not there.
template <class Dict>
std::string annuityName(ComPtr<Dict>& dict, void (ICodeDictService::*getter)(ComPtr<Dict>&),
                        const std::string& code) {
    // The dictionary is kept in the run after the first call, so later rows do not ask the service
    // again.
    if (!dict) dict = GetCodeDict(getter);
    std::string out;
    // A code the dictionary does not know leaves out empty, and the element is written without
    // text; the return is not stopped for it.
    if (dict->IndexOfCode(code) >= 0) dict->GetNameByCode(code, out);
    return TReportFileGenerator::ElementText(out);
}

// The slots of a block's cells: one per cell, found by the column's name.
std::vector<RowReader::Slot> cellSlots(RowReader& reader, const std::vector<DetailCell>& cells) {
    std::vector<RowReader::Slot> slots;
    slots.reserve(cells.size());
    // Cells without a column still get a slot, so that slot i belongs to cell i. "SL" serves as
    // the filler because each of the statements selects it; appendAmounts does not read the slot
    // of an Empty, Zero or Rate cell.
    for (const auto& c : cells) slots.push_back(reader.slot(c.column.empty() ? std::string("SL") : c.column));
    return slots;
}

}  // namespace reportgen_detail

namespace reportgen_detail {

// Elements 13 to 68 of the current row, appended to row; their amounts summed into totals.
void appendAmounts(std::string& row, std::array<Currency, kReportTotalCount>& totals, AnnuityDicts& annuity,
                   const std::string& earlyCode, RowReader& reader, const std::vector<DetailCell>& cells,
                   const std::vector<RowReader::Slot>& slots, INsrItem* payee, const std::string& sdxm,
                   const std::string& rate) {
    using G = TReportFileGenerator;
    const auto& tags = elementTags();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const DetailCell& c = cells[i];
        // An array index, not an element number: for i = 0 it is 12, so the first cell takes tags
        // 24 and 25, those of bqsre.
        const std::size_t element = static_cast<std::size_t>(kAmountFirst) - 1 + i;
        const auto& open = tags[2 * element];
        const auto& close = tags[2 * element + 1];
        const RowReader::Slot slot = slots[i];
        switch (c.kind) {
            case DetailCellKind::Empty: AppendElement(row, open, "", close); break;
            case DetailCellKind::Zero: AppendElement(row, open, "0", close); break;
            case DetailCellKind::Text:
            case DetailCellKind::TextOr0:
            case DetailCellKind::Gated: {
                std::string text = G::ElementText(reader.text(slot));
                // Comes before the gate below, so a payee who takes the deduction but has a NULL
                // column gets 0, and one who does not take it gets 0 whatever the column holds.
                if (c.or0 && text.empty()) text = "0";
                // The basic deduction of the month shows only for payees who take it (1 = yes).
                if (c.kind == DetailCellKind::Gated && (!payee || payee->GetSFKCJCFY() != 1)) text = "0";
                AppendElement(row, open, text, close);
                break;
            }
            case DetailCellKind::Early:
                AppendElement(row, open, sdxm == earlyCode ? std::string("0") : G::ElementText(reader.text(slot)),
                              close);
                break;
            // The caller has already turned SL into its text and refused a 0, so the rate is
            // passed in and not read again.
            case DetailCellKind::Rate: AppendElement(row, open, rate, close); break;
            case DetailCellKind::Remark: AppendElement(row, open, G::ElementText(reader.text(slot)), close); break;
            case DetailCellKind::Integer: AppendElement(row, open, std::to_string(reader.integer(slot)), close); break;
            case DetailCellKind::Positive:
                // Tax still to be withheld can come out negative: YNSE 100 less JMSE 150 gives
                // -50, which is written as 0.
                AppendElement(row, open, reader.amount(slot) > Currency() ? G::ElementText(reader.text(slot)) : "0",
                              close);
                break;
            case DetailCellKind::YesNo: AppendElement(row, open, reader.integer(slot) == 1 ? "是" : "否", close); break;
            case DetailCellKind::Mode:
                AppendElement(row, open,
                              annuityName(annuity.modes, &ICodeDictService::GetNJLQFSCodeDict, reader.text(slot)), close);
                break;
            case DetailCellKind::Reason:
                AppendElement(row, open,
                              annuityName(annuity.reasons, &ICodeDictService::GetNJLQYYCodeDict, reader.text(slot)),
                              close);
                break;
        }
        // Sums the column's amount, not the text written above it. For a Positive cell negative
        // amounts are skipped so that the total agrees with the rows: 30, -50 and 20 are written
        // as 30, 0 and 20 and add up to 50.
        if (c.total >= 0) {
            const Currency amount = reader.amount(slot);
            if (c.kind != DetailCellKind::Positive || amount > Currency()) totals[static_cast<std::size_t>(c.total)] += amount;
        }
    }
}

}  // namespace reportgen_detail

bool TReportFileGenerator::DoGenerateYKYJSDXMDetail(ReportFile& file) {
    TraceScope trace("TReportFileGenerator.DoGenerateYKYJSDXMDetail");
    // Held here, not only in the run: the run is gone by the time a throw reaches the handler,
    // and the query must still be closed there.
    ComPtr<IDBQuery> openQuery;
    try {
        file.write("<zhsdykyjbgbLjMxLb>");
        // Lives for one call and carries the row counter, the page and the dictionaries from block
        // to block.
        DetailRun run;
        run.query = GetGlobalDBQuery();
        if (!run.query) throw ServiceError("创建数据库查询对象失败！");
        openQuery = run.query;
        run.payees = ReportPayees();
        run.agent = RequiredAgentId();
        FDeclareInfo->GetSDYF(run.sdyf);
        run.earlyCode = run.dicts.earlyRetirementCode();
        run.page.reserve(kReportPageRows);
        bool ok = true;
        // Stops at the first block that fails; the error has been set inside the block by then.
        for (int block = 0; ok && block < static_cast<int>(itemBlocks().size()); ++block)
            ok = detailItemBlock(file, run, block);
        if (ok) ok = detailSummaryBlock(file, run);
        // Runs before ok is looked at, because a block that refuses a row returns with its
        // statement still open.
        run.query->Close();
        // Cleared so that a throw from the last write does not make the handler close the query a
        // second time.
        openQuery = nullptr;
        if (!ok) return false;
        // BackupReportFile reads this count later to decide whether the return is small enough for
        // a log copy.
        FDetailRowCount = run.rows;
        file.write("</zhsdykyjbgbLjMxLb>");
        return true;
    } catch (const std::exception& e) {
        if (openQuery) openQuery->Close();
        return caught("DoGenerateYKYJSDXMDetail", e);
    }
}

// Writes one kind of income: opens its statement, resolves the columns once, then makes a row of
// 68 elements for each record. The first 12 elements are written here and by appendPayee, the
// other 56 by appendAmounts. False means that the error is already set and the list must not go
// on.
bool TReportFileGenerator::detailItemBlock(ReportFile& file, DetailRun& run, int block) {
    const DetailItemBlock& b = itemBlocks()[static_cast<std::size_t>(block)];
    const std::vector<DetailCell>& cells = itemCells()[static_cast<std::size_t>(block)];
    const auto& tags = elementTags();
    std::string row;
    const std::string detailTable = DetailTableOf(b.detailKind);
    const std::string sql = Format(b.query, b.resultTable, detailTable);
    std::string error;
    // The values follow the statement's placeholders: KJYWRID, SDYF, then LIMIT and OFFSET.
    if (!OpenBound(run.query.get(), sql, {run.agent, run.sdyf, kReportWholeResult, std::int64_t{0}}, error))
        return queryFailed("DoGenerateYKYJSDXMDetail", std::string(b.resultTable) + "," + detailTable,
                           run.query.get());
    RowReader reader(run.query.get());
    const RowReader::Slot nsridSlot = reader.slot("NSRID");
    const RowReader::Slot sdxmSlot = reader.slot("SDXM");
    const RowReader::Slot slSlot = reader.slot("SL");
    // Slots belong to the statement just opened, so they are looked up again for each block.
    const std::vector<RowReader::Slot> slots = cellSlots(reader, cells);
    // Needed because the closing write of the previous block leaves its rows in the page; without
    // this they would be written twice.
    run.page.clear();
    for (; !run.query->Eof(); run.query->Next()) {
        // Held names belong to a single row. Clearing them before the payee's elements are made
        // keeps a placeholder from standing for a name of an earlier row.
        FHeldNames.reset();
        const std::string nsrid = reader.text(nsridSlot);
        ComPtr<INsrItem> payee = PayeeIn(run.payees.get(), nsrid);
        // A row without a known payee stops the whole return; it is not skipped, as the totals and
        // the numbering would then hide the gap.
        if (!payee) return payeeMissing("DoGenerateYKYJSDXMDetail", nsrid);
        // The number runs on over the blocks: if the first block writes 1,200 rows, the second
        // starts with 1201.
        ++run.rows;
        startRow(kDetailListCaption, run.rows);
        const std::string rate = RateText(reader.amount(slSlot));
        // A rate whose text is "0" stops the generation here, before the row is built or any of
        // its amounts reach the totals.
        if (rate == "0") return rateRefused(payee.get(), nsrid, rate);

        const std::string sdxm = reader.text(sdxmSlot);
        std::string code;
        // Stored writes the row's own code. Labour turns "0400" into "0401" without the dictionary
        // and treats other codes like NewCode, which asks the dictionary for the code to declare.
        if (b.codeRule == DetailCodeRule::Stored) code = ElementText(sdxm);
        else if (b.codeRule == DetailCodeRule::Labour && sdxm == "0400") code = "0401";
        else code = run.dicts.itemNewCode(sdxm);

        row.clear();
        row += "<zhsdykyjbgbLjMx>";
        AppendElement(row, tags[0], std::to_string(run.rows), tags[1]);
        // 1 marks a row that names its payee; the summary-declared rows write 0 here.
        AppendElement(row, tags[2], "1", tags[3]);
        // Tags 4 to 19 are the start and end tags of elements 3 to 10, the 16 that appendPayee
        // expects.
        appendPayee(row, run.dicts, payee.get(), &tags[4]);
        AppendElement(row, tags[20], code, tags[21]);
        // The name is looked up by the stored code, not by the code written one element earlier.
        AppendElement(row, tags[22], run.dicts.itemName(sdxm), tags[23]);
        appendAmounts(row, FTotals, run.annuity, run.earlyCode, reader, cells, slots, payee.get(), sdxm, rate);
        row += "</zhsdykyjbgbLjMx>";
        addPageRow(file, run.page, row);
    }
    // Ends the row context, so that a later failure is not reported against the last row of this
    // list.
    startRow(nullptr, 0);
    // Writes the rows the full pages left over: with 2,300 rows, the last 300.
    file.write(JoinLines(run.page));
    return true;
}

// Adds the rows declared per item and not per payee, for the item codes in the dictionary's list.
// They continue the numbering of the item blocks and add to the same totals.
bool TReportFileGenerator::detailSummaryBlock(ReportFile& file, DetailRun& run) {
    ComPtr<IHZSBKTXXCodeDict> dict = GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict);
    std::string codesText;
    dict->GetCodesText(codesText);
    std::vector<std::string> codes;
    // The codes may be separated by commas or by line ends of either kind. "A, B\r\nC" becomes
    // "A\n B\n\nC" and yields A, B and C: the blank piece is dropped and the space before B
    // trimmed.
    for (const auto& piece : split(replaceAll(replaceAll(codesText, "\r", "\n"), ",", "\n"), "\n", true))
        if (!trim(piece).empty()) codes.push_back(trim(piece));
    // Without codes there is nothing to declare this way, and an empty "in ()" must not reach the
    // database; the block counts as done.
    if (codes.empty()) return true;

    std::string marks;
    // One placeholder per code, so three codes give "?,?,?". The codes themselves are bound below
    // and never become part of the statement's text.
    for (std::size_t i = 0; i < codes.size(); ++i) marks += i ? ",?" : "?";
    const std::string sql = Format(kQueryH, marks);
    const std::vector<DetailCell>& cells = summaryDeclaredCells();
    const auto& tags = elementTags();
    std::string row;
    SqlValues values{run.agent, run.sdyf};
    // The codes have to stand between SDYF and the LIMIT, as the placeholders do in kQueryH.
    for (const auto& c : codes) values.emplace_back(c);
    values.emplace_back(kReportWholeResult);
    values.emplace_back(std::int64_t{0});
    std::string error;
    if (!OpenBound(run.query.get(), sql, values, error))
        return queryFailed("DoGenerateYKYJSDXMDetail", "QWT_YKYJ_HZSJMXB", run.query.get());
    RowReader reader(run.query.get());
    const RowReader::Slot sdxmSlot = reader.slot("SDXM");
    const RowReader::Slot slSlot = reader.slot("SL");
    const std::vector<RowReader::Slot> slots = cellSlots(reader, cells);
    run.page.clear();
    for (; !run.query->Eof(); run.query->Next()) {
        FHeldNames.reset();
        const std::string rate = RateText(reader.amount(slSlot));
        // Checked before the row is counted; no payee is passed, so the log line names only the
        // rate.
        if (rate == "0") return rateRefused(nullptr, "", rate);
        ++run.rows;
        startRow(kDetailListCaption, run.rows);
        const std::string sdxm = reader.text(sdxmSlot);
        row.clear();
        row += "<zhsdykyjbgbLjMx>";
        AppendElement(row, tags[0], std::to_string(run.rows), tags[1]);
        AppendElement(row, tags[2], "0", tags[3]);
        // Indexes 2 to 9 are elements 3 to 10, the payee's. They are written empty and not left
        // out, so the row still has its 68 elements in order.
        for (std::size_t e = 2; e < 10; ++e) AppendElement(row, tags[2 * e], "", tags[2 * e + 1]);
        // The stored code is written as it is; the code rules of the item blocks do not apply
        // here.
        AppendElement(row, tags[20], ElementText(sdxm), tags[21]);
        AppendElement(row, tags[22], run.dicts.itemName(sdxm), tags[23]);
        // The null payee is allowed because this table has no gated cell; appendAmounts would
        // write 0 for one.
        appendAmounts(row, FTotals, run.annuity, run.earlyCode, reader, cells, slots, nullptr, sdxm, rate);
        row += "</zhsdykyjbgbLjMx>";
        addPageRow(file, run.page, row);
    }
    startRow(nullptr, 0);
    file.write(JoinLines(run.page));
    return true;
}

// ---- the totals -----------------------------------------------------------------------------------

bool TReportFileGenerator::DoGenerateSummary(ReportFile& file) {
    TraceScope trace("TReportFileGenerator.DoGenerateSummary");
    try {
        // The totals are put together as one text and written at once. FTotals and kDetailTotals
        // share their index, so the table's order is also the order of the elements written.
        std::string text = "<zhsdykyjbgbLjMxHj>";
        for (int i = 0; i < kReportTotalCount; ++i) {
            const std::string tag = kDetailTotals[i][0];
            // Two decimals, halves away from zero.
            text += "<" + tag + ">" + FTotals[static_cast<std::size_t>(i)].toString(2) + "</" + tag + ">";
        }
        text += "</zhsdykyjbgbLjMxHj>";
        file.write(text);
        return true;
    } catch (const std::exception& e) {
        return caught("DoGenerateSummary", e);
    }
}

}  // namespace qwt::wagetax
