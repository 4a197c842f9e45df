// The summary list of the return ("zhsdykyjbgbLjHzMxLb"): one row of 27 elements per row of the
// month's result tables, each joined where needed with its item's detail table, in ten blocks
// written in pages of 1,000 rows. Written only when the declaration asks for it.
#include <exception>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/declare/reportgen.h"
#include "wagetax/core/declare/reportgen_rows.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace reportgen_summary {

// The statements. Tables go in for "%s"; every value is bound. The equity-incentive statement
// names the detail table for the columns that both of its tables carry (the result table keeps
// its own SRE, JMSE and YKJSE), which SQLite would otherwise refuse as ambiguous.
constexpr const char* kS1 =
    "SELECT NSRID, ? AS SDXM, (SRE + 0.0) AS SRE, (MSSR + 0.0) AS MSSR, (JCFY + 0.0) AS JCFY, (ZXKC + 0.0) AS "
    "ZXKC, (QTKC + 0.0) AS QTKC, (ZXFJKC + 0.0) AS ZXFJKC,(YNSSDE + 0.0) AS YNSSDE, (SL + 0.0) AS SL, (SSKCS + "
    "0.0) AS SSKCS, (YNSE + 0.0) AS YNSE, (JMSE + 0.0) AS JMSE, (YINGKJSE + 0.0) AS YINGKJSE, (YKJSE + 0.0) AS "
    "YKJSE, (YBTSE + 0.0) AS YBTSE, (ZYKCDJZE + 0.0) AS ZYKCDJZE,0.0 as FY FROM %s WHERE KJYWRID = ? AND SDYF = "
    "? UNION ALL SELECT A.NSRID, A.SDXM, (SRE + 0.0) AS SRE, (MSSD + 0.0) AS MSSR, 0.0 AS JCFY, 0.0 AS ZXKC, "
    "(BQQTKCHJ + 0.0) AS QTKC,0.0 AS ZXFJKC, (YNSSDE + 0.0) AS YNSSDE, (SL + 0.0) AS SL, (SSKCS + 0.0) AS SSKCS, "
    "(YNSE + 0.0) AS YNSE, (JMSE + 0.0) AS JMSE, (YINGKJSE + 0.0) AS YINGKJSE, (YKJSE + 0.0) AS YKJSE, (YBTSE + "
    "0.0) AS YBTSE, (A.ZYKCDJZE + 0.0) AS ZYKCDJZE, (B.FY + 0.0) AS FY FROM %s A, %s B WHERE A.KJYWRID = ? AND "
    "A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND A.SDXM = B.SDXM AND "
    "A.WYID = B.WYID UNION ALL SELECT A.NSRID, A.SDXM, (SRE + 0.0) AS SRE, (MSSD + 0.0) AS MSSR, (A.JCFY + 0.0) "
    "AS JCFY, 0.0 AS ZXKC, (BQQTKCHJ + 0.0) AS QTKC,0.0 AS ZXFJKC, (YNSSDE + 0.0) AS YNSSDE, (SL + 0.0) AS SL, "
    "(SSKCS + 0.0) AS SSKCS, (YNSE + 0.0) AS YNSE, (JMSE + 0.0) AS JMSE, (YINGKJSE + 0.0) AS YINGKJSE, (YKJSE + "
    "0.0) AS YKJSE, (YBTSE + 0.0) AS YBTSE, (A.ZYKCDJZE + 0.0) AS ZYKCDJZE, 0.0 as FY FROM %s A, %s B WHERE "
    "A.KJYWRID = ? AND A.SDYF = ? AND A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID AND "
    "A.SDXM = B.SDXM LIMIT ? OFFSET ?";
// Positions 0 to 15 line up with kS1, so kOrder1 serves both. The alias ZXJC, where kS1 says ZXKC,
// has no effect, since that column is read by position. The join is an inner one: a result row
// without a detail row of the same agent, month, payee and item gives no row, and two such detail
// rows would give two.
constexpr const char* kS2 =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD AS MSSR, 0.0 AS JCFY, 0.0 AS ZXJC, BQQTKCHJ AS QTKC,0.0 AS ZXFJKC, YNSSDE, "
    "SL, SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, A.ZYKCDJZE, 0.0 AS FY FROM %s A, %s B WHERE A.KJYWRID = "
    "B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID  AND A.SDXM = B.SDXM AND A.KJYWRID = ? AND A.SDYF = ? "
    "LIMIT ? OFFSET ?";
// Differs from kS2 in one amount: JCFY comes from the detail table instead of the constant 0.0.
constexpr const char* kS3 =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD AS MSSR, B.JCFY AS JCFY,  0.0 AS ZXJC, BQQTKCHJ AS QTKC, 0.0 AS ZXFJKC, "
    "YNSSDE, SL,  SSKCS, YNSE, JMSE, YINGKJSE, YKJSE,  YBTSE, A.ZYKCDJZE, 0.0 AS FY FROM %s A, %s B WHERE "
    "A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID  AND A.SDXM = B.SDXM AND A.KJYWRID = ? AND "
    "A.SDYF = ? LIMIT ? OFFSET ?";
// SRE here is the sum of two detail columns: 1,000 in SRE and 5,000 in LJSRE are reported as
// 6,000. A NULL in either makes the sum NULL. QTKC is filled from QT, not from BQQTKCHJ.
constexpr const char* kS4 =
    " SELECT A.NSRID, A.SDXM, (B.SRE + B.LJSRE + 0.00) AS SRE, MSSD AS MSSR, 0.0 AS JCFY, 0.0 AS ZXJC, QT AS "
    "QTKC,  0.0 AS ZXFJKC, YNSSDE, SL, SSKCS, YNSE, B.JMSE, YINGKJSE, B.YKJSE, YBTSE, ZYKCDJZE, 0.0 AS FY  FROM %s "
    "A, %s B WHERE A.KJYWRID = B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID  AND A.SDXM = B.SDXM AND "
    "A.KJYWRID = ? AND A.SDYF = ? LIMIT ? OFFSET ? ";
constexpr const char* kS5 =
    "SELECT A.NSRID, A.SDXM, SRE, MSSD AS MSSR, B.JCFY AS JCFY, 0.0 AS ZXJC, QT AS QTKC,0.0 AS ZXFJKC, YNSSDE, "
    "SL, SSKCS, YNSE, JMSE, YINGKJSE, YKJSE, YBTSE, A.ZYKCDJZE, 0.0 AS FY FROM %s A, %s B WHERE A.KJYWRID = "
    "B.KJYWRID AND A.SDYF = B.SDYF AND A.NSRID = B.NSRID  AND A.SDXM = B.SDXM AND A.KJYWRID = ? AND A.SDYF = ? "
    "LIMIT ? OFFSET ?";
// FY stands fourth and ZYKCDJZE last here, which shifts the amounts after SRE by one place against
// the other statements, so this one needs kOrder2. With kOrder1 the FY value would be written as
// ljmssr.
constexpr const char* kS6 =
    "SELECT NSRID, SDXM, SRE, FY, MSSR, JCFY, 0.0 AS ZXKC, QTKC, 0.0 AS ZXFJKC, YNSSDE, SL, SSKCS, YNSE, JMSE, "
    "YINGKJSE, YKJSE, YBTSE, ZYKCDJZE FROM %s WHERE KJYWRID = ? AND SDYF = ? LIMIT ? OFFSET ?";

// Which columns fill elements 12 to 27, by position in the statement's SELECT list (-1: read by
// name with the default "0").
enum : int {
    // The order is that of the elements, not of a SELECT list: value v belongs to entry 11 + v of
    // kSummaryElements, counted from 0. kSl is 9, so it fills entry 20, sl1. Inserting or moving a
    // name means changing both order tables, kByName and the element list with it.
    kSre, kFy, kMssr, kJcfy, kZxkc, kQtkc, kZxfjkc, kZykcdjze, kYnssde, kSl, kSskcs, kYnse, kJmse, kYingkjse,
    kYkjse, kYbtse, kValueCount
};
// For kS1 to kS5. kSre reads column 2 because NSRID and SDXM take 0 and 1; kFy and kZykcdjze are
// -1 and go through kByName.
constexpr int kOrder1[kValueCount] = {2, -1, 3, 4, 5, 6, 7, -1, 8, 9, 10, 11, 12, 13, 14, 15};
// For kS6 alone, with every value read by position: kFy takes column 3, kZykcdjze column 17 and
// kYnssde column 9.
constexpr int kOrder2[kValueCount] = {2, 3, 4, 5, 6, 7, 8, 17, 9, 10, 11, 12, 13, 14, 15, 16};
// Only the places that hold -1 in an order table need a name. The places after ZYKCDJZE are null
// as well, so a new -1 there needs its name added here.
constexpr const char* kByName[kValueCount] = {nullptr, "FY", nullptr, nullptr, nullptr, nullptr, nullptr, "ZYKCDJZE"};

// The elements of a row in order; 12 to 27 take the values in the order of the enum above.
constexpr const char* kSummaryElements[27] = {
    "xh",     "nsrxm",  "sfzjlxdm", "sfzjlxmc", "sfzjhm",     "gjhdqszdm",  "gjhdqmc",    "djxh",   "zrrdah",
    "sdxmdm", "sdxmmc", "ljsre",    "ljfy",     "ljmssr",     "ljjbjcfy",   "ljzxkcHj",   "ljqtkcHj", "ljzxfjkcHj",
    "ljzykcdjze", "ljynssde", "sl1", "sskcs",   "ljynse",     "ljjmse",     "ljyingkjse", "ljyiyujse", "ybtse",
};

// How SDXM becomes the sdxmdm element: Raw writes it as it stands, Mapped looks up a new code,
// except that the wage code is kept and 0400 becomes 0401.
enum class SummaryCodeRule { Mapped, Raw };

struct SummaryBlock {
    const char* statement;
    const char* resultTable;
    bool joined;                   // false: the statement reads its result table alone
    // Looked up only when joined is true; the first and last entries carry a value that is not
    // read.
    CalcItemKind detailKind;       // the joined detail table's item
    SummaryCodeRule codeRule;
    const int* order;
};

// Block 1 (wages, one-off labour, annual bonus) is built on its own: three tables in one statement.
constexpr SummaryBlock kSummaryBlocks[] = {
    {kS1, kGzxjJsb, false, CalcItemKind::Wage, SummaryCodeRule::Mapped, kOrder1},
    {kS2, kNjlqJsb, true, CalcItemKind::NJLQ, SummaryCodeRule::Mapped, kOrder1},
    {kS2, kJchtJsb, true, CalcItemKind::JCLDHTYCXBC, SummaryCodeRule::Mapped, kOrder1},
    {kS2, kYqfzrsrJsb, true, CalcItemKind::YQFZRSR, SummaryCodeRule::Mapped, kOrder1},
    {kS2, kDwdjxzgsfJsb, true, CalcItemKind::DWDJXZGSF, SummaryCodeRule::Raw, kOrder1},
    {kS3, kNtbcJsb, true, CalcItemKind::NTBC, SummaryCodeRule::Raw, kOrder1},
    {kS2, kSsdyxsyyljJsb, true, CalcItemKind::SSDYXSYYLJ, SummaryCodeRule::Raw, kOrder1},
    {kS4, kGqjlJsb, true, CalcItemKind::GQJL, SummaryCodeRule::Mapped, kOrder1},
    {kS5, kTqtxJsb, true, CalcItemKind::TQTX, SummaryCodeRule::Mapped, kOrder1},
    {kS6, kFgzxjLjJsb, false, CalcItemKind::Labor, SummaryCodeRule::Raw, kOrder2},
};
constexpr int kSummaryBlockCount = static_cast<int>(sizeof kSummaryBlocks / sizeof kSummaryBlocks[0]);

}  // namespace reportgen_summary

using namespace reportgen_summary;

// What the ten blocks share. The payee list and the dictionaries are set up once; rows runs on
// from block to block, so that the xh numbers do not start again, while page is emptied at the
// start of each block.
struct TReportFileGenerator::SummaryRun {
    ComPtr<IDBQuery> query;
    ComPtr<INsrItems> payees;
    ReportDictionaries dicts;
    std::int64_t agent = 0;
    std::string sdyf;
    std::string wageCode;
    std::int32_t rows = 0;
    std::vector<std::string> page;
};

// Writes the opening tag, runs the blocks in table order over one query object and writes the
// closing tag only if all succeed. A block that returns false ends the loop; what was written up
// to then is not taken back here.
bool TReportFileGenerator::DoGenerateYKYJSDXMSummary(ReportFile& file) {
    TraceScope trace("TReportFileGenerator.DoGenerateYKYJSDXMSummary");
    // Held outside the try as well as in run, because run is gone by the time the handler needs to
    // close the query.
    ComPtr<IDBQuery> query;
    try {
        file.write("<zhsdykyjbgbLjHzMxLb>");
        SummaryRun run;
        run.query = query = GetGlobalDBQuery();
        if (!run.query) throw ServiceError("创建数据库查询对象失败！");
        run.payees = ReportPayees();
        run.agent = RequiredAgentId();
        FDeclareInfo->GetSDYF(run.sdyf);
        run.wageCode = run.dicts.wageCode();
        run.page.reserve(kReportPageRows);
        bool ok = true;
        for (int block = 0; ok && block < kSummaryBlockCount; ++block) ok = summaryBlock(file, run, block);
        run.query->Close();
        if (!ok) return false;
        file.write("</zhsdykyjbgbLjHzMxLb>");
        return true;
    } catch (const std::exception& e) {
        if (query) query->Close();
        return caught("DoGenerateYKYJSDXMSummary", e);
    }
}

// Opens one block's statement, then turns each row into a zhsdykyjbgbLjHzMx element. A missing
// payee or a rate of 0 ends the method at once, before that row is added to the page.
bool TReportFileGenerator::summaryBlock(ReportFile& file, SummaryRun& run, int block) {
    const SummaryBlock& b = kSummaryBlocks[block];
    // Each element's start tag followed by its end tag.
    std::string tags[2 * 27];
    for (int i = 0; i < 27; ++i) {
        tags[2 * i] = std::string("<") + kSummaryElements[i] + ">";
        tags[2 * i + 1] = std::string("</") + kSummaryElements[i] + ">";
    }
    std::string row;
    std::string sql, tables;
    SqlValues values;
    // Chosen by index, so kS1 must stay first in kSummaryBlocks. Elsewhere it would be formatted
    // with one table name where it has five places.
    if (block == 0) {
        const std::string labour = DetailTableOf(CalcItemKind::Labor);
        const std::string bonus = DetailTableOf(CalcItemKind::QNJ);
        sql = Format(b.statement, kGzxjJsb, kFgzxjJsb, labour, kQnjJsb, bonus);
        tables = std::string(kGzxjJsb) + "," + kFgzxjJsb + "," + labour + "," + kQnjJsb + "," + bonus;
        // In the order of the question marks: the wage code, which the first SELECT returns as
        // SDXM, then agent and month for each of the three SELECTs.
        values = {run.wageCode, run.agent, run.sdyf, run.agent, run.sdyf, run.agent, run.sdyf};
    } else if (b.joined) {
        const std::string detail = DetailTableOf(b.detailKind);
        sql = Format(b.statement, b.resultTable, detail);
        tables = std::string(b.resultTable) + "," + detail;
        values = {run.agent, run.sdyf};
    } else {
        sql = Format(b.statement, b.resultTable);
        tables = b.resultTable;
        values = {run.agent, run.sdyf};
    }
    // The limit and offset close every statement, so they are bound last. In kS1 they apply to the
    // whole union, not to its third SELECT.
    values.emplace_back(kReportWholeResult);
    values.emplace_back(std::int64_t{0});
    std::string error;
    if (!OpenBound(run.query.get(), sql, values, error))
        return queryFailed("DoGenerateYKYJSDXMSummary", tables, run.query.get());
    ComPtr<IDBRecord> record;
    run.query->GetRecord(record);
    run.page.clear();
    for (; !run.query->Eof(); run.query->Next()) {
        FHeldNames.reset();
        const std::string nsrid = TextAt(record.get(), 0);
        ComPtr<INsrItem> payee = PayeeIn(run.payees.get(), nsrid);
        if (!payee) return payeeMissing("DoGenerateYKYJSDXMSummary", nsrid);
        ++run.rows;
        startRow(kSummaryListCaption, run.rows);
        const std::string rate = RateText(AmountAt(record.get(), b.order[kSl]));
        if (rate == "0") return rateRefused(payee.get(), nsrid, rate);

        const std::string sdxm = TextAt(record.get(), 1);
        std::string code;
        if (b.codeRule == SummaryCodeRule::Raw) code = ElementText(sdxm);
        else if (sdxm == run.wageCode) code = ElementText(sdxm);
        else if (sdxm == "0400") code = "0401";
        else code = run.dicts.itemNewCode(sdxm);

        row.clear();
        row += "<zhsdykyjbgbLjHzMx>";
        AppendElement(row, tags[0], std::to_string(run.rows), tags[1]);
        appendPayee(row, run.dicts, payee.get(), &tags[2]);
        AppendElement(row, tags[18], code, tags[19]);
        // The name is looked up under the stored SDXM, not under the code just written: a 0400 row
        // in a Mapped block has code 0401 and the name of 0400.
        AppendElement(row, tags[20], run.dicts.itemName(sdxm), tags[21]);
        for (int v = 0; v < kValueCount; ++v) {
            std::string text;
            if (v == kSl) text = rate;
            else if (b.order[v] < 0) text = ElementText(GetFieldTextDef(run.query.get(), kByName[v], "0"));
            else text = ElementText(TextAt(record.get(), b.order[v]));
            AppendElement(row, tags[2 * (11 + v)], text, tags[2 * (11 + v) + 1]);
        }
        row += "</zhsdykyjbgbLjHzMx>";
        addPageRow(file, run.page, row);
    }
    startRow(nullptr, 0);
    // Writes the rows still on the page. Without it the last rows of a block would be lost, as the
    // next block clears the page.
    file.write(JoinLines(run.page));
    return true;
}

}  // namespace qwt::wagetax
