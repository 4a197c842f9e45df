// The hall package's driver: the work folder, the month's results split into detail and summary
// rows, the summary rows merged, the two writers run and their files copied out.
#include "wagetax/core/export/hallexport.h"

#include <exception>
#include <filesystem>
#include <iterator>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/intf/excel.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace hallexport_driver {

// Written by AddHZdata over the remark of a summary row as soon as a second row is merged into it;
// a row that stays alone keeps the remark it was read with.
constexpr const char* kSummaryRemark = "汇总申报";
// LoadAmendData reads these two tables when the declaration is an amendment: this one for item
// 0101, the next for the labour items.
constexpr const char* kAmendWageTable = "QWT_YKYJ_GZXJJSBGB";
constexpr const char* kAmendLabourTable = "QWT_YKYJ_FGZXJLJJSBBG";

// The item statements: "%s" takes the result table, then the entered-records table; the agent
// and the month are bound. The equity-incentive results keep relief and withheld tax of their own,
// so that statement names the entered row's.
constexpr const char* kQ1 =
    " SELECT A.NSRID, A.SDXM, B.SRE BQSRE, A.SRE LJSRE, 0 as BQFY, 0 as LJFY, B.JCFY BQJCFY, A.JCFY LJJCFY,  "
    "B.JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, A.ZXKC LJZXKC,  B.ZNJYZCLJ, B.SYLRZCLJ, B.ZFDKLXZCLJ, B.ZFZJZCLJ, "
    "B.JXJYZCLJ, NJ, 0 as YXKCDSF, QT, B.MSSD BQMSSR, B.SYJKBX, B.SYYLBX,  A.QTKC LJQTKC, A.MSSR LJMSSR, "
    "B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  A.YNSSDE as BQYNSSDE, A.YNSSDE LJYNSSDE, A.SL, A.SSKCS, "
    "0 as BQYNSE, A.YNSE LJYNSE, B.JMSE BQJMSE, A.JMSE LJJMSE,  B.YKJSE BQYKJSE, A.YKJSE LJYKJSE, A.YINGKJSE, "
    "A.YBTSE, BZ, A.JCFY as LJJCFY  FROM %s A LEFT JOIN %s B ON A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF  "
    "AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM WHERE A.KJYWRID = ? AND A.SDYF = ? ";
// From here on the comma join is an inner join, except in kQ11: a result row without a matching
// entered row gives no output. Items without a separate cumulative figure select the same column
// under both the BQ and the LJ alias.
constexpr const char* kQ2 =
    " SELECT A.NSRID, A.SDXM, SRE BQSRE, SRE LJSRE, 0 as BQFY, 0 as LJFY, B.JCFY BQJCFY, A.JCFY LJJCFY,  "
    "0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  0 as ZNJYZCLJ, 0 as SYLRZCLJ, "
    "0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  0 as NJ, 0 as YXKCDSF, QT, MSSD BQMSSR, 0 as SYJKBX, "
    "0 as SYYLBX,  BQQTKCHJ LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, B.ZYKCDJZE LJZYKCDJZE,  A.YNSSDE BQYNSSDE, "
    "A.YNSSDE LJYNSSDE, A.SL, A.SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, JMSE BQJMSE, JMSE LJJMSE,  YKJSE BQYKJSE, "
    "YKJSE LJYKJSE, A.YINGKJSE, A.YBTSE, BZ  FROM %s A, %s B WHERE A.KJYWRID = ? AND A.SDYF = ? AND "
    "A.KJYWRID = B.KJYWRID  AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM ";
constexpr const char* kQ3 =
    " SELECT A.NSRID, A.SDXM, SRE BQSRE, SRE LJSRE, 0 as BQFY, 0 as LJFY, B.JCFY BQJCFY, B.JCFY LJJCFY,  "
    "0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  0 as ZNJYZCLJ, 0 as SYLRZCLJ, "
    "0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  0 as NJ, 0 as YXKCDSF, QT, MSSD BQMSSR, 0 as SYJKBX, "
    "0 as SYYLBX,  BQQTKCHJ LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  A.YNSSDE BQYNSSDE, "
    "A.YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, JMSE BQJMSE, JMSE LJJMSE,  YKJSE BQYKJSE, "
    "YKJSE LJYKJSE, A.YINGKJSE, A.YBTSE, BZ  FROM %s A, %s B WHERE A.KJYWRID = ? AND A.SDYF = ? AND "
    "A.KJYWRID = B.KJYWRID  AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM ";
constexpr const char* kQ4 =
    " SELECT A.NSRID, A.SDXM, SRE BQSRE, SRE LJSRE, 0 as BQFY, 0 as LJFY, B.JCFY BQJCFY, A.JCFY LJJCFY,  "
    "0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  0 as ZNJYZCLJ, 0 as SYLRZCLJ, "
    "0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  0 as NJ, 0 as YXKCDSF, QT, MSSD BQMSSR, 0 as SYJKBX, "
    "0 as SYYLBX,  BQQTKCHJ LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  YNSSDE BQYNSSDE, "
    "YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, JMSE BQJMSE, JMSE LJJMSE,  YKJSE BQYKJSE, "
    "YKJSE LJYKJSE, A.YINGKJSE, YBTSE, BZ  FROM %s A, %s B WHERE A.KJYWRID = ? AND A.SDYF = ?  AND "
    "A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM ";
// Income is the entered row's SRE plus LJSRE under both aliases, so 1000 and 4000 give 5000 as the
// month's and as the cumulative income. Both basic deductions and LJQTKC are fixed at 0.
constexpr const char* kQ5 =
    " SELECT A.NSRID, A.SDXM, (B.SRE + B.LJSRE + 0.00) as BQSRE, (B.SRE + B.LJSRE + 0.00) as LJSRE,  0 as BQFY, "
    "0 as LJFY, 0 as BQJCFY, 0 as LJJCFY,  0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  "
    "0 as ZNJYZCLJ, 0 as SYLRZCLJ, 0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  0 as NJ, 0 as YXKCDSF, QT, "
    "MSSD BQMSSR, 0 as SYJKBX, 0 as SYYLBX,  0 as LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, "
    "B.ZYKCDJZE LJZYKCDJZE,  YNSSDE BQYNSSDE, YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, "
    "B.JMSE BQJMSE, B.JMSE LJJMSE,  B.YKJSE BQYKJSE, B.YKJSE LJYKJSE, A.YINGKJSE, YBTSE, BZ  FROM %s A, %s B WHERE "
    "A.KJYWRID = ? AND A.SDYF = ?  AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND "
    "A.SDXM = B.SDXM ";
// The month's basic deduction is the constant 5000 while the cumulative one comes from the entered
// row. YEARNUM is selected for this item alone; GetMXDataFromQuery reads it for 0111.
constexpr const char* kQ6 =
    " SELECT A.NSRID, A.SDXM, SRE BQSRE, SRE LJSRE, 0 as BQFY, 0 as LJFY, 5000 as BQJCFY, B.JCFY LJJCFY,  "
    "0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  0 as ZNJYZCLJ, 0 as SYLRZCLJ, "
    "0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  0 as NJ, 0 as YXKCDSF, B.QT, MSSD BQMSSR, 0 as SYJKBX, "
    "0 as SYYLBX,  BQQTKCHJ LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  YNSSDE BQYNSSDE, "
    "YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, JMSE BQJMSE, JMSE LJJMSE,  YKJSE BQYKJSE, "
    "YKJSE LJYKJSE, A.YINGKJSE, A.YBTSE, BZ, YEARNUM  FROM %s A, %s B  WHERE A.KJYWRID = ? AND A.SDYF = ? AND "
    "A.KJYWRID = B.KJYWRID  AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM ";
// SFYCXLQ, LQFS, LQYY, YWSJFE and QBJFE serve item 0110: the detail reader copies them, and the
// summary reader turns YWSJFE and QBJFE into an extra deduction.
constexpr const char* kQ7 =
    " SELECT A.NSRID, A.SDXM, SRE BQSRE, SRE LJSRE, B.SFYCXLQ, B.YWSJFE, B.QBJFE, 0 as BQFY, 0 as LJFY, "
    "B.JCFY BQJCFY, A.JCFY LJJCFY,  0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  "
    "0 as ZNJYZCLJ, 0 as SYLRZCLJ, 0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  NJ, 0 as YXKCDSF, QT, "
    "MSSD BQMSSR, SYJKBX, SYYLBX,  BQQTKCHJ LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  "
    "YNSSDE BQYNSSDE, YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, JMSE BQJMSE, JMSE LJJMSE,  "
    "YKJSE BQYKJSE, YKJSE LJYKJSE, A.YINGKJSE, A.YBTSE, BZ, SFYCXLQ, LQFS, LQYY, YWSJFE, QBJFE  FROM %s A, %s B  "
    "WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID  AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID "
    "AND A.SDXM = B.SDXM ";
constexpr const char* kQ8 =
    " SELECT A.NSRID, A.SDXM, SRE BQSRE, SRE LJSRE, 0 as BQFY, 0 as LJFY, B.JCFY BQJCFY, A.JCFY LJJCFY,  "
    "0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  0 as ZNJYZCLJ, 0 as SYLRZCLJ, "
    "0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  0 as NJ, 0 as YXKCDSF, QT, MSSD BQMSSR, 0 as SYJKBX, "
    "0 as SYYLBX,  BQQTKCHJ LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  YNSSDE BQYNSSDE, "
    "YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, JMSE BQJMSE, JMSE LJJMSE,  YKJSE BQYKJSE, "
    "YKJSE LJYKJSE, A.YINGKJSE, A.YBTSE, BZ  FROM %s A, %s B  WHERE A.KJYWRID = ? AND A.SDYF = ? AND "
    "A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF  AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM ";
// Used by two entries of kItemQueries, so a change made here for one item changes the other as
// well. Both basic deductions are fixed at 0.00.
constexpr const char* kQ9 =
    " SELECT A.NSRID, A.SDXM, SRE BQSRE, SRE LJSRE, 0 as BQFY, 0 as LJFY, 0.00 AS BQJCFY, 0.00 AS LJJCFY,  "
    "0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  0 as ZNJYZCLJ, 0 as SYLRZCLJ, "
    "0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  0 as NJ, 0 as YXKCDSF, QT, MSSD BQMSSR, 0 as SYJKBX, "
    "0 as SYYLBX,  BQQTKCHJ LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  YNSSDE BQYNSSDE, "
    "YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, JMSE BQJMSE, JMSE LJJMSE,  YKJSE BQYKJSE, "
    "YKJSE LJYKJSE, A.YINGKJSE, A.YBTSE, BZ  FROM %s A, %s B  WHERE A.KJYWRID = ? AND A.SDYF = ? AND "
    "A.KJYWRID = B.KJYWRID  AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM ";
// WYID is part of the join besides agent, month, payee and item. Without it, a payee with two rows
// of the same item would have each result paired with both entered rows, giving four rows instead
// of two.
constexpr const char* kQ10 =
    "SELECT A.NSRID, A.SDXM, SRE BQSRE, SRE LJSRE, B.FY BQFY, B.FY LJFY, 0.00 AS BQJCFY, 0.00 AS LJJCFY,  "
    "0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  0 as ZNJYZCLJ, 0 as SYLRZCLJ, "
    "0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  NJ, YXKCDSF, QT, MSSD BQMSSR, SYJKBX, SYYLBX,  "
    "BQQTKCHJ LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  YNSSDE BQYNSSDE, "
    "YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, JMSE BQJMSE, JMSE LJJMSE,  YKJSE BQYKJSE, "
    "YKJSE LJYKJSE, A.YINGKJSE, A.YBTSE, BZ  FROM %s A, %s B  WHERE A.KJYWRID = ? AND A.SDYF = ? AND "
    "A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF  AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM AND A.WYID = B.WYID ";
// A LEFT JOIN as in kQ1, so results without an entered row survive. ZYCB has no column of its own
// in the exported rows and is added into QT here.
constexpr const char* kQ11 =
    " SELECT A.NSRID, A.SDXM, B.SRE BQSRE, B.SRE LJSRE, B.FY BQFY, A.FY LJFY, B.JCFY BQJCFY, A.JCFY LJJCFY,  "
    "0 as JBYLAOBXF, 0 as JBYLBXF, 0 as SYBXF, 0 as ZFGJJ, 0 as LJZXKC,  0 as ZNJYZCLJ, 0 as SYLRZCLJ, "
    "0 as ZFDKLXZCLJ, 0 as ZFZJZCLJ, 0 as JXJYZCLJ,  NJ, B.YXKCDSF, (QT + ZYCB + 0.00) AS QT, MSSD BQMSSR, "
    "SYJKBX, SYYLBX,  QTKC LJQTKC, MSSD LJMSSR, B.ZYKCDJZE BQZYKCDJZE, A.ZYKCDJZE LJZYKCDJZE,  YNSSDE BQYNSSDE, "
    "YNSSDE LJYNSSDE, SL, SSKCS, A.YNSE BQYNSE, A.YNSE LJYNSE, B.JMSE BQJMSE, A.JMSE LJJMSE,  B.YKJSE BQYKJSE, "
    "A.YKJSE LJYKJSE, A.YINGKJSE, A.YBTSE, BZ, A.JCFY AS LJJCFY  FROM %s A LEFT JOIN %s B ON "
    "A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF  AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM WHERE A.KJYWRID = ? "
    "AND A.SDYF = ? ";
// The "%s" here is not a table but the list of "?" marks for the item codes, which LoadSummaryData
// builds. There is no NSRID, since these rows go straight to the summary list without a payee
// lookup. The aliases match those of the item statements so that GetHZDataFromQuery can read both
// sources.
constexpr const char* kQH =
    " SELECT SDXM, SRE BQSRE, LJSRE, FY BQFY, LJFY, YJCFY BQJCFY, LJJCFY,   JBYLAOBXF, JBYLBXF, SYBXF, ZFGJJ, "
    "BQZXKCHJ, LJZXKC,  ZNJYZCLJ, JXJYZCLJ, SYLRZCLJ, ZFDKLXZCLJ, ZFZJZCLJ, BQZXFJKCHJ,  NJ, YXKCDSF, QT, SYJKBX, "
    "SYYLBX, LJQTKC, MSSD BQMSSR, BQQTKCHJ, MSSD LJMSSR,  ZYKCDJZE BQZYKCDJZE, LJZYKCDJZE, YNSSDE LJYNSSDE, SL, "
    "SSKCS,  YNSE LJYNSE, JMSE LJJMSE, (YNSE-JMSE+0.00) AS YINGKJSE, YKJSE BQYKJSE, YKJSE LJYKJSE, YBTSE, BZ  "
    "FROM QWT_YKYJ_HZSJMXB WHERE KJYWRID = ? AND SDYF = ? AND SDXM in (%s)";

// One statement to run: the two table names that fill its "%s" marks and the text itself. The
// result table has to come first, because the statements call it A and the entered-records table
// B.
struct ItemQuery {
    const char* resultTable;
    bool fromManager;  // the entered-records table is the item manager's
    // Used only when fromManager is true, to ask DetailTableOf for the table name.
    CalcItemKind kind;
    // Used only when fromManager is false, which among the entries below is the NTBC one.
    const char* fixedTable;
    const char* sql;
};

// The order matters: LoadDetailData loads the amendment data by position, before entry 0 and
// before entry 10. Inserting or moving an entry ahead of those means changing the two index tests
// there. The two Labor entries share one entered-records table and differ in result table and
// statement.
const ItemQuery kItemQueries[] = {
    {kGzxjFcb, true, CalcItemKind::Wage, "QWT_YKYJ_GZXJB", kQ1},
    {kQnjJsb, true, CalcItemKind::QNJ, "QWT_YKYJ_QNJMXB", kQ2},
    {kNtbcJsb, false, CalcItemKind::NTBC, "QWT_YKYJ_NTBCMXB", kQ3},
    {kJchtJsb, true, CalcItemKind::JCLDHTYCXBC, "QWT_YKYJ_JCLDHTYCXBCB", kQ4},
    {kGqjlJsb, true, CalcItemKind::GQJL, "QWT_YKYJ_GRGQJLSRMXB", kQ5},
    {kTqtxJsb, true, CalcItemKind::TQTX, "QWT_YKYJ_TQTXMXB", kQ6},
    {kNjlqJsb, true, CalcItemKind::NJLQ, "QWT_YKYJ_NJLQMXB", kQ7},
    {kYqfzrsrJsb, true, CalcItemKind::YQFZRSR, "QWT_YKYJ_YQFZRSRMXB", kQ8},
    {kDwdjxzgsfJsb, true, CalcItemKind::DWDJXZGSF, "QWT_YKYJ_DWDJXZGSFMXB", kQ9},
    {kFgzxjJsb, true, CalcItemKind::Labor, "QWT_YKYJ_FGZXJB", kQ10},
    {kFgzxjLjJsb, true, CalcItemKind::Labor, "QWT_YKYJ_FGZXJB", kQ11},
    {kSsdyxsyyljJsb, true, CalcItemKind::SSDYXSYYLJ, "QWT_YKYJ_SSDYXSYYLJMXB", kQ9},
};

// Decides three things: whether a detail row gets its SFCXJSLJJCFY mark, where a summary row's
// cumulative other deductions come from, and whether a row of the summary table keeps its own
// cumulative figures or takes the month's.
bool isCumulative(const std::string& sdxm) {
    return sdxm == "0101" || sdxm == "0402" || sdxm == "0403" || sdxm == "0489";
}

// The columns a detail row and a summary row read alike, with their two sums.
template <class Record>
void readShared(Record& r, RowReader& row) {
    r.SDXM = row.text("SDXM");
    r.BQSR = row.amount("BQSRE");
    r.BQFY = row.amount("BQFY");
    r.JBYLAOBXF = row.amount("JBYLAOBXF");
    r.JBYLBXF = row.amount("JBYLBXF");
    r.SYBXF = row.amount("SYBXF");
    r.ZFGJJ = row.amount("ZFGJJ");
    // Computed here rather than read, so the total agrees with the four parts exported beside it:
    // 800 + 200 + 50 + 1200 gives 2250.
    r.BQZXKCHJ = r.JBYLAOBXF + r.JBYLBXF + r.SYBXF + r.ZFGJJ;
    r.ZNJY = row.amount("ZNJYZCLJ");
    r.SYLR = row.amount("SYLRZCLJ");
    r.ZFDKLX = row.amount("ZFDKLXZCLJ");
    r.ZFZJ = row.amount("ZFZJZCLJ");
    r.JXJY = row.amount("JXJYZCLJ");
    // The same for the five additional deductions; the summary reader later subtracts this total
    // when it works out LJYNSSDE, so it has to be set before that.
    r.LJZXKCHJ = r.ZNJY + r.SYLR + r.ZFDKLX + r.ZFZJ + r.JXJY;
    r.NJ = row.amount("NJ");
    r.YXKCDSF = row.amount("YXKCDSF");
    r.BQZYKCDJZE = row.amount("BQZYKCDJZE");
    r.SL = row.amount("SL");
    r.SSKCS = row.amount("SSKCS");
    r.BQYKJSE = row.amount("BQYKJSE");
    r.BZ = row.text("BZ");
}

// Floors an amount at zero: -200 becomes 0, while 0 and 300 pass unchanged.
Currency positive(Currency c) { return c < Currency() ? Currency() : c; }

}  // namespace hallexport_driver

using namespace hallexport_driver;

// ---- the base -------------------------------------------------------------------------------------

TQWT_YKYJ_AbstractExportExcel::TQWT_YKYJ_AbstractExportExcel() : error_(CreateErrorInfo()) {
    // The failure paths below call error_ without a null check, so an object without it must not
    // come into being.
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

// Keeps the inputs for the other methods and writes no file itself. A derived export calls it
// first and goes on only when it returns 0.
std::int32_t TQWT_YKYJ_AbstractExportExcel::ExportExcel(IQWT_DeclareInfo* info, const std::string& target,
                                                        IProgressView*, const std::string& note) {
    TraceScope trace("TQWT_YKYJ_AbstractExportExcel.ExportExcel:[" + note + "]");
    try {
        // Stored before the null check, so after a refused call info_ may be null; month() and
        // LoadAmendData test for that.
        info_ = info;
        target_ = target;
        note_ = note;
        if (!info) {
            error_->SetError(1, "参数异常。");
            LogError("TQWT_YKYJ_AbstractExportExcel.ExportExcel ADeclareInfo = nil，提示：参数异常。");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_AbstractExportExcel.ExportExcel", e.what());
    }
}

// The catch blocks return this result as their own status, and their callers test that status
// against 0, so it has to be non-zero for a failure to stop the export.
std::int32_t TQWT_YKYJ_AbstractExportExcel::caught(const std::string& tag, const std::string& what) {
    return ReportCaught(error_.get(), tag, what);
}

// Empty when no declaration is held. The value is both bound into the queries and placed in the
// package names, so ExportExcel of the base has to run before either use.
std::string TQWT_YKYJ_AbstractExportExcel::month() const {
    std::string sdyf;
    if (info_) info_->GetSDYF(sdyf);
    return sdyf;
}

std::string TQWT_YKYJ_AbstractExportExcel::workFolder() const {
    return HallWorkFolder();
}

// Has two ways to fail: a missing query object throws, while a refused statement returns null
// after recording the error and logging the reason. The caller must test for null and must close
// the query it gets.
ComPtr<IDBQuery> TQWT_YKYJ_AbstractExportExcel::openRows(const std::string& sql, const SqlValues& values,
                                                         const std::string& logTag, const std::string& what) {
    ComPtr<IDBQuery> query;
    CalcDB()->NewQuery(0, query);
    if (!query) throw ServiceError("创建数据库查询对象失败！");
    std::string reason;
    if (OpenBound(query.get(), sql, values, reason)) return query;
    // The recorded message is the general one; the database's own reason goes to the log only.
    error_->SetError(1, kDbFailed);
    LogError(Format("%s 执行SQL【%s】异常，原因：%s。", logTag, what, reason));
    return nullptr;
}

// Null means that the payee is not in the loaded list and that the error is already recorded, so
// the caller only has to stop. The id is masked before it reaches the log.
ComPtr<INsrItem> TQWT_YKYJ_AbstractExportExcel::rowPayee(INsrItems* payees, const std::string& nsrid,
                                                          const std::string& logTag) {
    ComPtr<INsrItem> payee = PayeeIn(payees, nsrid);
    if (payee) return payee;
    error_->SetError(1, kHallPayeeMissing);
    LogError(Format("%s 纳税人ID【%s】无对应的人员信息。", logTag, MaskedPayeeId(nsrid)));
    return nullptr;
}

// Falls back to "1" when the dictionary yields no code. DoLoadData compares this text with each
// payee's declaration mode to choose between the detail and the summary list.
std::string TQWT_YKYJ_AbstractExportExcel::detailDeclareCode() {
    std::string code;
    GetCodeDict(&ICodeDictService::GetSBFSCodeDict)->GetDetailDeclareCode(code);
    return code.empty() ? std::string("1") : code;
}

// The array reference takes exactly four columns; an array of another length does not compile. The
// month comes from the held declaration, so the base ExportExcel must have run.
void TQWT_YKYJ_AbstractExportExcel::writeAgentHeader(IExcelCells* cells, const int (&cols)[4]) {
    WriteHallAgentHeader(cells, month(), cols);
}

// ---- the driver -----------------------------------------------------------------------------------

// The agent's name and the month are texts we do not control: each becomes one path component
// (no separator, no control character), the name at most 120 bytes of it.
constexpr std::size_t kHallNameBytes = 120;

// The limit counts bytes, not characters: a common Chinese character takes 3 bytes in UTF-8, so
// 120 bytes hold about 40 of them.
std::string TQWT_YKYJ_ExportHallExcel::DetailPackageName(const std::string& agentName, const std::string& month) {
    return Format("%s_扣缴个人所得税申报表（适用于综合所得预扣预缴）_%s.zip", SafePathComponent(agentName, kHallNameBytes),
                  SafePathComponent(month));
}

// The extra 汇总申报 and the .xlsx ending keep this name apart from the detail package's, since both
// files go into the same folder.
std::string TQWT_YKYJ_ExportHallExcel::SummaryPackageName(const std::string& agentName, const std::string& month) {
    return Format("%s_扣缴个人所得税申报表（适用于综合所得预扣预缴）汇总申报_%s.xlsx", SafePathComponent(agentName, kHallNameBytes),
                  SafePathComponent(month));
}

// Leaves an empty work folder with the two subfolders, so that files of an earlier run cannot mix
// with this one's.
bool TQWT_YKYJ_ExportHallExcel::prepareWorkFolder() {
    const std::string folder = workFolder();
    std::error_code ec;
    // With the error_code overload a failed check counts as "does not exist" instead of throwing,
    // and the run goes on to create the folders. The path is read as UTF-8, whatever the system's
    // code page.
    if (std::filesystem::exists(std::filesystem::u8path(folder), ec)) {
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (!funcs) throw ServiceError("创建基础函数接口失败！");
        funcs->DeleteFolder(folder, 0);
    }
    // The names are appended without a separator, so workFolder() has to return a path that ends
    // in one. The second folder is not tried when the first fails.
    return MakePrivateFolder(folder + "detail/") && MakePrivateFolder(folder + "summary/");
}

// Reads the whole file into memory and writes it anew through SavePrivateFile, instead of asking
// the file system for a copy. The recorded error names the destination.
bool TQWT_YKYJ_ExportHallExcel::copyOut(const std::string& from, const std::string& to) {
    if (SavePrivateFile(to, LoadFileToString(from))) return true;
    error_->SetError(1, "复制文件失败：" + to);
    return false;
}

// Runs in a fixed order: work folder, inputs, detail data, summary data, then the writers. A
// failure while loading ends the export before any file is written; a failure in a writer only
// changes the result.
std::int32_t TQWT_YKYJ_ExportHallExcel::ExportExcel(IQWT_DeclareInfo* info, const std::string& folder,
                                                    IProgressView* progress, const std::string& note) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcel.ExportExcel");
    try {
        if (!prepareWorkFolder()) {
            error_->SetError(1, "创建临时目录失败。");
            return -1;
        }
        // Has to come before the loading, which takes the month and the declaration type from the
        // info_ set here. The target held by this object is a folder; each writer gets a full file
        // path.
        if (TQWT_YKYJ_AbstractExportExcel::ExportExcel(info, folder, progress, note) != 0) return -1;
        // The loaders only append or merge, so rows left from an earlier call on the same object
        // would be exported again or added in twice.
        details_.clear();
        summaries_.clear();
        // The order counts: LoadDetailData sets agent_, which LoadSummaryData binds, and it fills
        // summaries_ with the rows that LoadSummaryData then merges into.
        if (LoadDetailData() != 0 || LoadSummaryData() != 0) return -1;

        std::string agentName;
        // Without agent information the export continues and the file names begin with the
        // underscore.
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        std::string out = folder;
        if (!out.empty() && out.back() != '/') out += '/';
        std::int32_t result = 0;
        // A writer's file is copied out when it succeeded; a failed detail export still lets the
        // summary workbook be written.
        auto write = [&](TQWT_YKYJ_AbstractExportExcel& writer, const std::string& target) {
            // The writer builds its file at a place of its own, given by Target(), and only the
            // copy lands in the folder the caller chose. A failed copy counts as a failure just as
            // a failed writer does.
            if (writer.ExportExcel(info, target, progress, note) == 0) {
                if (!copyOut(writer.Target(), target)) result = -1;
                return;
            }
            std::string text;
            // The writer records its failure in its own error object, while the caller of this
            // export reads this one's, so the message is carried over.
            writer.GetErrorInfo()->GetErrorMsg(text);
            error_->SetError(1, text);
            result = -1;
        };
        // An empty list produces no file. When both lists are empty the export returns 0 without
        // having written anything.
        if (!details_.empty()) {
            TQWT_YKYJ_ExportHallExcelDetail detail(details_);
            write(detail, out + DetailPackageName(agentName, month()));
        }
        if (!summaries_.empty()) {
            TQWT_YKYJ_ExportHallExcelSummary summary(summaries_);
            write(summary, out + SummaryPackageName(agentName, month()));
        }
        // Becomes -1 if either file failed, even when the other one was written.
        return result;
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_ExportHallExcel.ExportExcel", e.what());
    }
}

// Fills both lists, not only the detail one: DoLoadData sends each row by its payee's declaration
// mode. The first statement that fails ends the loop.
std::int32_t TQWT_YKYJ_ExportHallExcel::LoadDetailData() {
    TraceScope trace("TQWT_YKYJ_ExportHallExcel.LoadDetailData");
    try {
        // The agent, the payee list and the detail code are fetched once here and used by
        // DoLoadData for every statement, so they must be set before the loop.
        agent_ = RequiredAgentId();
        payees_ = LoadedPayees();
        if (!payees_) throw ServiceError("获取人员信息失败。");
        detailCode_ = detailDeclareCode();
        for (std::size_t i = 0; i < std::size(kItemQueries); ++i) {
            const ItemQuery& q = kItemQueries[i];
            // Entry 0 holds the wage results and entry 10 the cumulative labour results.
            // LoadAmendData clears the map first, so it holds one set at a time and has to be
            // loaded right before the statement that needs it.
            if (i == 0) LoadAmendData("0101");
            if (i == 10) LoadAmendData("0402");
            // The item manager names the entered-records table by kind; where it is not used, the
            // fixed name from the entry is taken.
            const std::string detailTable = q.fromManager ? DetailTableOf(q.kind) : std::string(q.fixedTable);
            if (DoLoadData(Format(q.sql, q.resultTable, detailTable), std::string(q.resultTable) + "," + detailTable) != 0)
                return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_ExportHallExcel.LoadDetailData", e.what());
    }
}

// The statement's text is logged by its tables only: the values are bound, and the whole text
// adds nothing a reader of the log could use.
std::int32_t TQWT_YKYJ_ExportHallExcel::DoLoadData(const std::string& sql, const std::string& tables) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcel.DoLoadData");
    ComPtr<IDBQuery> query;
    try {
        // The order of the values follows the "?" marks, KJYWRID and then SDYF, which all the item
        // statements share.
        query = openRows(sql, {std::int64_t{agent_}, month()}, "TQWT_YKYJ_ExportHallExcel.DoLoadData", tables);
        if (!query) return -1;
        RowReader row(query.get());
        for (; !query->Eof(); query->Next()) {
            ComPtr<INsrItem> payee =
                rowPayee(payees_.get(), row.text("NSRID"), "TQWT_YKYJ_ExportHallExcelDetail.DoLoadData");
            // A single row with an unknown payee gives up the whole export rather than leaving
            // that row out; rowPayee has recorded the error.
            if (!payee) {
                query->Close();
                return -1;
            }
            // Compared as text, so the code must be written exactly as the number prints: a mode
            // of 1 matches "1" but would not match "01".
            if (std::to_string(payee->GetSBFS()) == detailCode_) {
                auto record = std::make_unique<TQWT_YKYJ_HallExcelDetailData>();
                record->payee = payee;
                GetMXDataFromQuery(*record, row);
                details_.push_back(std::move(record));
            } else {
                // The payee is dropped here: the row is added into a total by item, sign and rate.
                addSummaryRow(row, false);
            }
        }
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        // The query is declared outside the try so that it can still be closed when a row throws.
        if (query) query->Close();
        return caught("TQWT_YKYJ_ExportHallExcel.DoLoadData", e.what());
    }
}

// Adds the rows declared directly as totals, from a table of their own, to those LoadDetailData
// has already gathered. It needs agent_ from that method.
std::int32_t TQWT_YKYJ_ExportHallExcel::LoadSummaryData() {
    TraceScope trace("TQWT_YKYJ_ExportHallExcel.LoadSummaryData");
    ComPtr<IDBQuery> query;
    try {
        ComPtr<IHZSBKTXXCodeDict> dict = GetCodeDict(&ICodeDictService::GetHZSBKTXXCodeDict);
        std::string codesText;
        if (dict) dict->GetCodesText(codesText);
        std::vector<std::string> codes;
        // Carriage returns become line feeds, so any line ending works: "A\r\nB" turns into
        // "A\n\nB", and the blank piece between the two is dropped by the trim test.
        for (const auto& piece : split(replaceAll(codesText, "\r", "\n"), "\n", true))
            if (!trim(piece).empty()) codes.push_back(trim(piece));
        // No codes means nothing to load, which counts as success. Going on would produce "in ()",
        // which is not valid SQL in common databases.
        if (codes.empty()) return 0;
        std::string marks;
        // Agent and month come first because their "?" marks stand before the IN list in kQH; the
        // codes follow in the loop.
        SqlValues values{std::int64_t{agent_}, month()};
        for (const auto& c : codes) {
            // One mark for each code, so three codes give "?,?,?" and five bound values in all.
            // The codes themselves stay out of the statement's text.
            marks += marks.empty() ? "?" : ",?";
            values.emplace_back(c);
        }
        query = openRows(Format(kQH, marks), values, "TQWT_YKYJ_ExportHallExcel.LoadSummaryData", "QWT_YKYJ_HZSJMXB");
        if (!query) return -1;
        RowReader row(query.get());
        for (; !query->Eof(); query->Next()) addSummaryRow(row, true);
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        if (query) query->Close();
        return caught("TQWT_YKYJ_ExportHallExcel.LoadSummaryData", e.what());
    }
}

// The basic deduction as it was declared before an amendment: a wage or continuous-labour row
// whose cumulative basic deduction is still that one is marked as not recalculated.
void TQWT_YKYJ_ExportHallExcel::LoadAmendData(const std::string& sdxm) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcel.LoadAmendData");
    try {
        // Cleared before the tests below, so a call that returns early leaves no basic deductions
        // from the item loaded before.
        amend_.clear();
        if (!info_ || info_->GetSBLX() != 1) return;
        std::string sql;
        SqlValues values;
        std::string sdyf;
        info_->GetSDYF(sdyf);
        if (sdxm == "0101") {
            // The wage statement does not read an item column but returns the bound "0101" in its
            // place. Both statements then give payee, item and basic deduction in the same
            // positions, which the loop reads by index.
            sql = Format("SELECT NSRID, ? AS SDXM, JCFY FROM %s WHERE KJYWRID = ? AND SDYF = ?", kAmendWageTable);
            // The item comes first because its "?" stands in the SELECT list, ahead of those in
            // the WHERE clause.
            values = {std::string("0101"), std::int64_t{info_->GetKJYWRID()}, sdyf};
        } else if (sdxm == "0402") {
            sql = Format("SELECT NSRID, SDXM, JCFY FROM %s WHERE KJYWRID = ? AND SDYF = ?", kAmendLabourTable);
            values = {std::int64_t{info_->GetKJYWRID()}, sdyf};
        } else {
            return;
        }
        ComPtr<IDBQuery> query = GetGlobalDBQuery();
        if (!query) throw ServiceError("创建数据库查询对象失败！");
        std::string reason;
        if (!OpenBound(query.get(), sql, values, reason)) {
            // A refused statement is logged and the export goes on: with an empty map no row is
            // marked 2, and the cumulative rows keep their mark of 1.
            LogError(Format("TQWT_YKYJ_ExportHallExcel.LoadAmendData 执行SQL：%s失败，原因：%s。",
                            sdxm == "0101" ? kAmendWageTable : kAmendLabourTable, reason));
            return;
        }
        ComPtr<IDBRecord> record;
        for (; !query->Eof(); query->Next()) {
            query->GetRecord(record);
            // The key is payee id followed directly by item code, and GetMXDataFromQuery must join
            // them the same way. If a pair occurs twice, the later row wins. The amount stays text
            // until it is compared.
            amend_[TextAt(record.get(), 0) + TextAt(record.get(), 1)] = TextAt(record.get(), 2);
        }
        query->Close();
    } catch (const std::exception& e) {
        const std::string text = std::string("[TQWT_YKYJ_ExportHallExcel.LoadAmendData]") + e.what();
        LogError(text);
        error_->SetError(kCaughtException, text);
    }
}

// Fills a detail record whose payee DoLoadData has already set; the basic deduction and the
// amendment mark depend on that payee.
void TQWT_YKYJ_ExportHallExcel::GetMXDataFromQuery(TQWT_YKYJ_HallExcelDetailData& r, RowReader& row) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcel.GetMXDataFromQuery");
    try {
        readShared(r, row);
        r.BQMSSR = row.amount("BQMSSR");
        r.BQJCFY = row.amount("BQJCFY");
        r.SYJKBX = row.amount("SYJKBX");
        r.SYYLBX = row.amount("SYYLBX");
        r.QT = row.amount("QT");
        // The tax-free income BQMSSR has a field of its own and is not part of this total: NJ 100,
        // SYJKBX 200 and QT 50 with the others at 0 give 350.
        r.QTKCHJ = r.NJ + r.SYJKBX + r.SYYLBX + r.YXKCDSF + r.QT;
        r.YNSSDE = row.amount("BQYNSSDE");
        r.YNSE = row.amount("BQYNSE");
        r.BQJMSE = row.amount("BQJMSE");
        const bool cumulative = isCumulative(r.SDXM);
        // For the cumulative items, a payee whose setting is the "no" value shows no basic
        // deduction for the month, whatever the statement returned.
        if (cumulative && r.payee && r.payee->GetSFKCJCFY() == jcfy6w::NoValue()) r.BQJCFY = Currency();
        if (r.SDXM == "0111") r.FTFS = row.text("YEARNUM");
        if (r.SDXM == "0110") {
            r.SFYCXLQ = row.integer("SFYCXLQ") == 1 ? "是" : "否";
            r.LQFS = row.text("LQFS");
            r.LQYY = row.text("LQYY");
            r.YWSJFE = row.amount("YWSJFE");
            r.QBJFE = row.amount("QBJFE");
        }
        if (cumulative) {
            // Starts as 1 for each cumulative item and is changed to 2 below only when an
            // amendment left the basic deduction as it was. Other items do not set it.
            r.SFCXJSLJJCFY = 1;
            std::string nsrid;
            if (r.payee) r.payee->GetNSRID(nsrid);
            if (info_ && info_->GetSBLX() == 1) {
                auto it = amend_.find(nsrid + r.SDXM);
                if (it != amend_.end()) {
                    // Compared as amounts, not as text, so 60000 and 60000.00 count as equal. A
                    // text that cannot be parsed counts as zero.
                    const Currency before = Currency::parse(trim(it->second)).value_or(Currency());
                    if (before == row.amount("LJJCFY")) r.SFCXJSLJJCFY = 2;
                }
            }
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_ExportHallExcel.GetMXDataFromQuery]") + e.what());
    }
}

// Reads one row into a summary record from either source. Rows from the item statements get the
// annuity deduction and the sign mark; rows from the summary table get their cumulative figures
// adjusted instead.
void TQWT_YKYJ_ExportHallExcel::GetHZDataFromQuery(TQWT_YKYJ_HallExcelSummaryHZData& r, RowReader& row,
                                                   bool fromSummaryTable) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcel.GetHZDataFromQuery");
    try {
        readShared(r, row);
        r.LJSR = row.amount("LJSRE");
        r.LJFY = row.amount("LJFY");
        r.YJCFY = row.amount("BQJCFY");
        r.LJJCFY = row.amount("LJJCFY");
        r.LJZXKC = row.amount("LJZXKC");
        // These three amounts have no column of their own in a summary row, so they are folded
        // into QT, and the remark further down says so.
        const Currency inOther = row.amount("SYJKBX") + row.amount("SYYLBX") + row.amount("BQMSSR");
        r.QT = row.amount("QT") + inOther;
        Currency annuityExtra;
        const bool onceOnly = row.integer("SFYCXLQ") == 1;
        if (!fromSummaryTable && r.SDXM == "0110") {
            const Currency taxed = row.amount("YWSJFE"), all = row.amount("QBJFE");
            // For item 0110, a one-time withdrawal deducts the whole taxed amount, otherwise the
            // share that falls on this income. With BQSR 1000, YWSJFE 20000 and QBJFE 100000 the
            // share is 1000 * 20000 / 100000 = 200. The zero test keeps the division from running
            // on an empty total.
            if (onceOnly) annuityExtra = taxed;
            else if (all != Currency()) annuityExtra = r.BQSR.mul(taxed).div(all);
            r.QT += annuityExtra;
        }
        // Uses QT after both additions, so it must stay below them.
        r.BQQTKCHJ = r.NJ + r.YXKCDSF + r.QT;
        // Three sources: the summary table states the figure; a cumulative item adds its
        // cumulative tax-free income to it; any other item takes the month's total, which already
        // contains the tax-free income and the annuity share.
        if (fromSummaryTable) r.LJQTKC = row.amount("LJQTKC");
        else if (isCumulative(r.SDXM)) r.LJQTKC = row.amount("LJQTKC") + row.amount("LJMSSR");
        else r.LJQTKC = r.BQQTKCHJ;
        r.LJZYKCDJZE = row.amount("LJZYKCDJZE");
        // Tax after relief, floored at zero: a tax of 300 with relief of 500 gives 0. The sign
        // test at the end therefore reads the raw columns again.
        r.LJYNSE = positive(row.amount("LJYNSE") - row.amount("LJJMSE"));
        r.LJYINGKJSE = row.amount("YINGKJSE");
        r.LJYKJSE = row.amount("LJYKJSE");
        r.YBTSE = row.amount("YBTSE");
        if (inOther > Currency()) r.BZ += ";\"免税收入\"、\"商业健康保险\"、\"税延养老保险\"计入其他扣除";
        if (annuityExtra > Currency())
            r.BZ += onceOnly ? ";\"已完税缴费额\"计入\"其他扣除\"" : ";\"收入*（已完税缴费额/全部缴费额）\"计入\"其他扣除\"";
        // For a row of the summary table whose item is neither cumulative nor 0109, the month is
        // the whole period, so the cumulative fields take the month's values. Item 0111 keeps the
        // cumulative basic deduction it was read with.
        if (fromSummaryTable && !isCumulative(r.SDXM) && r.SDXM != "0109") {
            r.LJSR = r.BQSR;
            r.LJFY = r.BQFY;
            r.LJZXKC = r.BQZXKCHJ;
            r.LJQTKC = r.BQQTKCHJ;
            r.LJZYKCDJZE = r.BQZYKCDJZE;
            if (r.SDXM != "0111") r.LJJCFY = r.YJCFY;
        }
        // Must follow the block above, which can replace most of its terms. Example: 60000 - 0 -
        // 30000 - 6000 - 5000 - 1000 - 0 = 18000. The result may be negative here; AddHZdata
        // floors it when rows are merged.
        r.LJYNSSDE = r.LJSR - r.LJFY - r.LJJCFY - r.LJZXKC - r.LJZXKCHJ - r.LJQTKC - r.LJZYKCDJZE;
        // True when tax less relief less tax already withheld is below zero: 300 - 0 - 500 = -200.
        // The flag is part of the merge key, so such rows are not netted against rows with tax
        // still due. Rows from the summary table are marked false.
        r.IsFS = !fromSummaryTable &&
                 row.amount("LJYNSE") - row.amount("LJJMSE") - row.amount("LJYKJSE") < Currency();
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_ExportHallExcel.GetHZDataFromQuery]") + e.what());
    }
}

// Adds s into t field by field. A new amount in the summary record has to be listed here, or a
// merged row keeps only its first row's value. SL is left out because it is equal by the merge
// key, and LJYNSSDE because it is worked out anew.
void TQWT_YKYJ_ExportHallExcel::AddHZdata(TQWT_YKYJ_HallExcelSummaryHZData& t,
                                          const TQWT_YKYJ_HallExcelSummaryHZData& s) {
    for (Currency TQWT_YKYJ_HallExcelSummaryHZData::*field :
         {&TQWT_YKYJ_HallExcelSummaryHZData::BQSR,       &TQWT_YKYJ_HallExcelSummaryHZData::LJSR,
          &TQWT_YKYJ_HallExcelSummaryHZData::BQFY,       &TQWT_YKYJ_HallExcelSummaryHZData::LJFY,
          &TQWT_YKYJ_HallExcelSummaryHZData::YJCFY,      &TQWT_YKYJ_HallExcelSummaryHZData::LJJCFY,
          &TQWT_YKYJ_HallExcelSummaryHZData::JBYLAOBXF,  &TQWT_YKYJ_HallExcelSummaryHZData::JBYLBXF,
          &TQWT_YKYJ_HallExcelSummaryHZData::SYBXF,      &TQWT_YKYJ_HallExcelSummaryHZData::ZFGJJ,
          &TQWT_YKYJ_HallExcelSummaryHZData::BQZXKCHJ,   &TQWT_YKYJ_HallExcelSummaryHZData::LJZXKC,
          &TQWT_YKYJ_HallExcelSummaryHZData::ZNJY,       &TQWT_YKYJ_HallExcelSummaryHZData::SYLR,
          &TQWT_YKYJ_HallExcelSummaryHZData::ZFDKLX,     &TQWT_YKYJ_HallExcelSummaryHZData::ZFZJ,
          &TQWT_YKYJ_HallExcelSummaryHZData::JXJY,       &TQWT_YKYJ_HallExcelSummaryHZData::LJZXKCHJ,
          &TQWT_YKYJ_HallExcelSummaryHZData::NJ,         &TQWT_YKYJ_HallExcelSummaryHZData::YXKCDSF,
          &TQWT_YKYJ_HallExcelSummaryHZData::QT,         &TQWT_YKYJ_HallExcelSummaryHZData::BQQTKCHJ,
          &TQWT_YKYJ_HallExcelSummaryHZData::LJQTKC,     &TQWT_YKYJ_HallExcelSummaryHZData::BQZYKCDJZE,
          &TQWT_YKYJ_HallExcelSummaryHZData::LJZYKCDJZE, &TQWT_YKYJ_HallExcelSummaryHZData::LJYNSE,
          &TQWT_YKYJ_HallExcelSummaryHZData::LJYINGKJSE, &TQWT_YKYJ_HallExcelSummaryHZData::BQYKJSE,
          &TQWT_YKYJ_HallExcelSummaryHZData::LJYKJSE,    &TQWT_YKYJ_HallExcelSummaryHZData::YBTSE})
        t.*field += s.*field;
    // Taken from the merged sums and floored only then, so a shortfall in one row offsets another:
    // 1000 and -400 give 600, where flooring each row first would give 1000.
    t.LJYNSSDE = positive(t.LJSR - t.LJFY - t.LJJCFY - t.LJZXKC - t.LJZXKCHJ - t.LJQTKC - t.LJZYKCDJZE);
    // Replaces the remarks of the single rows, including those about amounts counted into the
    // other deductions.
    t.BZ = kSummaryRemark;
}

// Finds the row that a new one belongs to; null means a new key. The list still owns the row that
// is returned.
TQWT_YKYJ_HallExcelSummaryHZData* TQWT_YKYJ_ExportHallExcel::FindHZData(const std::string& sdxm, bool isFS,
                                                                          Currency sl) {
    for (const auto& r : summaries_)
        if (r->SDXM == sdxm && r->IsFS == isFS && r->SL == sl) return r.get();
    return nullptr;
}

// A summary row read and merged into the list's row of its item, sign and rate, or appended.
void TQWT_YKYJ_ExportHallExcel::addSummaryRow(RowReader& row, bool fromSummaryTable) {
    // The record is read in full first, because the search needs its item, sign and rate.
    auto record = std::make_unique<TQWT_YKYJ_HallExcelSummaryHZData>();
    GetHZDataFromQuery(*record, row, fromSummaryTable);
    if (TQWT_YKYJ_HallExcelSummaryHZData* found = FindHZData(record->SDXM, record->IsFS, record->SL)) {
        try {
            AddHZdata(*found, *record);
        } catch (const std::exception& e) {
            LogError(std::string("[TQWT_YKYJ_ExportHallExcel.AddHZdata]") + e.what());
        }
        // The new record has been added into the found row and is discarded. Since a row is
        // appended only when no match exists, the list keeps one row for each key.
        return;
    }
    summaries_.push_back(std::move(record));
}

}  // namespace qwt::wagetax
