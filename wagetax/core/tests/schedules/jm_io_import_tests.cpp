// The exemption schedule's import: a filled workbook read into checked payee summaries with a
// report of what was refused and why; nothing is stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/format.h"
#include "kernel/tests/support/files.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/workbooks.h"
#include "wagetax/core/tests/schedules/jm_io_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::EnsureParameterRules;
using qwt::testsupport::reloadParameters;
using qwt::testsupport::removeRule;
using qwt::testsupport::StoreFormulaWithoutResult;
using qwt::testsupport::TestEnv;
using qwt::testsupport::writeRule;

namespace jm_import {

using Rows = std::vector<std::vector<std::string>>;

const std::string kRule = "===================================================\r\n";

// The report as the import writes it, from its counts and error lines (row lines first).
std::string expectedReport(int read, int accepted, const std::vector<std::string>& rowLines,
                           const std::vector<std::string>& summaryLines) {
    // Each line ends in a line break and an empty line parts it from the next: A and B become "A",
    // empty, "B", with one more break before and after. A list without lines adds nothing at all,
    // not even the breaks.
    auto block = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += (text.empty() ? "" : "\r\n") + line + "\r\n";
        return text.empty() ? text : "\r\n" + text + "\r\n";
    };
    std::string text = "\r\n" + kRule + Format("共读取[%d]条信息，其中[%d]条信息正确，可以导入。\r\n", read, accepted) + kRule;
    // Row errors and summary errors are separate blocks under one heading, and the heading is left
    // out when both are empty.
    const std::string errors = block(rowLines) + block(summaryLines);
    return errors.empty() ? text + "\r\n" : text + "\r\n错误信息如下：" + errors;
}

std::string text(IQWT_JMItem* d, void (IQWT_JMItem::*getter)(std::string&)) {
    std::string out;
    (d->*getter)(out);
    return out;
}

// The details of a summary as "JMSX/JMXZ/JMJE/Tag" texts.
std::vector<std::string> lines(IQWT_JMSummary* summary) {
    ComPtr<IQWT_JMItems> details;
    summary->GetJMItems(details);
    std::vector<std::string> out;
    for (int i = 0; i < details->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> d;
        details->GetItem(i, d);
        out.push_back(text(d.get(), &IQWT_JMItem::GetJMSX) + "/" + text(d.get(), &IQWT_JMItem::GetJMXZ) +
                      "/" + Money(d->GetJMJE()) + "/" + text(d.get(), &IQWT_JMItem::GetTag));
    }
    return out;
}

// Looks for income item 0101 alone, the one used by the import tests; the result stays empty when
// the payee has no summary in that mode.
ComPtr<IQWT_JMSummary> find(IQWT_JMSummarys* list, INsrItem* payee, std::int32_t jmfs) {
    std::string nsrid;
    payee->GetNSRID(nsrid);
    ComPtr<IQWT_JMSummary> out;
    list->FindSummary(nsrid, "0101", jmfs, out);
    return out;
}

class JMImportTest : public JMIoTest {};

TEST_F(JMImportTest, RowsAreCheckedGroupedAndReportedWithoutStoringAnything) {
    const std::string t = TypeName("201"), item = ItemName("0101");
    auto p1 = enrol("JMI_P1", "甲一", "110101199001010011");
    enrol("JMI_P2", "乙二", "110101199001010022");
    auto p3 = enrol("JMI_P3", "丙三", "110101199001010033");
    auto p4 = enrol("JMI_P4", "丁四", "110101199001010044");
    // The held amounts decide the fate of the summaries. This payee's 150.50 matches rows 2 and 3
    // (100 + 50.5); the last payee's 100 does not match the 80 of row 16. The second payee has
    // nothing held, which refuses row 14.
    auto held1 = hold(p1.get(), "0101", 0, "150.50");
    hold(p3.get(), "0101", 1, "10.01");
    hold(p4.get(), "0101", 0, "100");
    const std::string n1 = "110101199001010011";
    auto row = [&](const std::string& name, const std::string& type, const std::string& number,
                   const std::string& sdxm, const std::string& mode, const std::string& jmsx, const std::string& jmxz,
                   const std::string& jmje) { return std::vector<std::string>{name, type, number, sdxm, mode, jmsx, jmxz, jmje}; };
    // The number after each row is its row in the sheet, the index here plus 2. Row 2 gives item
    // and nature by name, row 3 by code, and both are accepted. The empty row 4 is passed over but
    // keeps its number, so the messages after it still point at the right row.
    const Rows rows = {
        row("甲一", t, n1, item, "减免税额", "其他", "其他减免一", "100"),                          // 2
        row("甲一", t, n1, item, "减免税额", "SXA031900783", "0005013002", "50.5"),                // 3
        {},                                                                                         // 4
        row("张三", t, "110101199001019999", item, "减免税额", "其他", "其他减免一", "1"),            // 5
        row("甲一", "护照甲", n1, item, "减免税额", "其他", "其他减免一", "1"),                       // 6
        row("甲一", t, n1, item, "减免", "其他", "其他减免一", "1"),                                  // 7
        row("甲一", t, n1, item, "减免税额", "SXA000000001", "其他减免一", "1"),                      // 8
        row("甲一", t, n1, item, "减免税额", "其他", "其他减免九", "1"),                              // 9
        row("甲一", t, n1, item, "减免税额", "其他", "其他减免三", "abc"),                            // 10
        row("甲一", t, n1, item, "减免税额", "其他", "其他减免三", "1.00001"),                        // 11
        row("甲一", t, n1, item, "减免税额", "其他", "其他减免三", "-5"),                             // 12
        row("甲一", t, n1, item, "减免税额", "其他", "其他减免一", "7"),                              // 13
        row("乙二", t, "110101199001010022", item, "减免税额", "其他", "其他减免一", "1"),            // 14
        row("丙三", t, "110101199001010033", item, "免税收入", "免税项目", "其他免税", "10.005"),     // 15
        row("丁四", t, "110101199001010044", item, "减免税额", "其他", "其他减免一", "80"),           // 16
        row("甲一", t, n1, "不存在的所得", "减免税额", "其他", "其他减免一", "1"),                    // 17
        row("甲一", "", n1, item, "减免税额", "其他", "其他减免一", "1"),                             // 18
        row("甲一", t, n1, item, "免税收入", "其他", "其他减免一", "1"),                              // 19
        row("甲一", t, n1, item, "减免税额", "其他", "其他减免三", ""),                               // 20
        row(std::string(4001, 'x'), t, n1, item, "减免税额", "其他", "其他减免三", "1"),               // 21
        row("甲一", t, "", item, "减免税额", "其他", "其他减免三", "1"),                              // 22
    };
    const auto file = importBook("导入.xlsx", rows);

    ComPtr<IQWT_JMSummarys> list;
    ASSERT_EQ(jm_->ImportJMFromFile(file.string(), list, nullptr), 0) << ioError().second;
    // Each of these rows breaks a single rule. Row 11 has five decimals and is refused as not a
    // number, while row 15 with three is rounded. Row 19 names a reduction item under the tax-free
    // mode, so items are looked up within their mode.
    const std::vector<std::string> rowLines = {
        "行:5 【张三：110101199001019999】在系统中不存在，无法导入",
        "行:6 【证件类型】项数据不合法，无法导入，请检查。[护照甲]",
        "行:7 【减免方式】项数据不合法，无法导入，请检查。[减免]",
        "行:8 【减免事项】项数据不合法，无法导入，请检查。[SXA000000001]",
        "行:9 【减免性质】项数据不合法，无法导入，请检查。[其他减免九]",
        "行:10 【减免税额】必须是数字。",
        "行:11 【减免税额】必须是数字。",
        "行:12 【减免税额】不能小于零。",
        "行:17 【所得项目】项数据不合法，无法导入，请检查。[不存在的所得]",
        "行:18 【证件类型】项为空，无法导入，请检查。",
        "行:19 【减免事项】项数据不合法，无法导入，请检查。[其他]",
        "行:20 【减免税额】项为空，无法导入，请检查。",
        "行:21 【姓名】单元格内容超过4000个字符，请检查。",
        "行:22 【证件号码】项为空，无法导入，请检查。",
    };
    // Grouping and summary checks write one block after the rows' block: duplicates and payees
    // without an amount in row order, then the summaries' refusals from the last summary back.
    const std::vector<std::string> summaryLines = {
        "行:13 在行2和行13中填写了相同的减免事项，请合并后导入。",
        "行:14 姓名【乙二】证件类型【" + t + "】证件号码【110101199001010022】对应的纳税人未填写减免税额或免税收入，"
        "无需填写减免税事项报告表。",
        "【丁四:110101199001010044】明细减免事项的汇总减免税额与总减免税额不一致，请检查。[行:16]",
    };
    // Of 21 rows one is empty, which leaves 20 read. Fourteen fall to the row checks and three to
    // the summary checks, so rows 2, 3 and 15 remain.
    EXPECT_EQ(report(), expectedReport(20, 3, rowLines, summaryLines));

    ASSERT_EQ(list->GetCount(), 2);
    auto s1 = find(list.get(), p1.get(), 0);
    ASSERT_TRUE(s1);
    // The refused rows of the same payee, among them the duplicate in row 13 with its 7, neither
    // add to this summary nor stop it.
    EXPECT_EQ(lines(s1.get()), (std::vector<std::string>{"SXA031900783/0005013001/100.00/RowId=2;",
                                                         "SXA031900783/0005013002/50.50/RowId=3;"}));
    EXPECT_EQ(Money(s1->GetJMJE()), "150.50");
    auto s3 = find(list.get(), p3.get(), 1);
    ASSERT_TRUE(s3);
    // The 10.005 of row 15 is rounded to 10.01 and so equals the held amount.
    EXPECT_EQ(lines(s3.get()), (std::vector<std::string>{"SXA031999998/0005129999/10.01/RowId=15;"}));
    // Summaries are copies: the held ones keep no line until the caller saves.
    EXPECT_NE(s1.get(), held1.get());
    ComPtr<IQWT_JMItems> heldLines;
    held1->GetJMItems(heldLines);
    EXPECT_EQ(heldLines->GetCount(), 0);
    ComPtr<IQWT_JMItems> details;
    s1->GetJMItems(details);
    ComPtr<IQWT_JMItem> first;
    details->GetItem(0, first);
    // Month, agent and source are not in the workbook; the import fills them in on each detail.
    std::string sdyf;
    first->GetSDYF(sdyf);
    EXPECT_EQ(sdyf, "202001");
    EXPECT_EQ(first->GetKJYWRID(), TestEnv::AgentId);
    EXPECT_EQ(first->GetSJLY(), 0);
}

TEST_F(JMImportTest, SummariesPastFiveLinesTheCeilingOrWithoutTheDisabledRecordAreRefused) {
    const std::string t = TypeName("201"), item = ItemName("0101");
    auto p5 = enrol("JMI_P5", "戊五", "110101199001010055");
    auto p6 = enrol("JMI_P6", "己六", "110101199001010066");
    auto p7 = enrol("JMI_P7", "庚七", "110101199001010077");
    // Marks the payee as disabled. The sixth payee has the same kind of row and a matching amount
    // but no such mark, so the mark alone decides between them.
    p7->SetSFCJ(1);
    // Equal to the six lines of 100 each, so that the number of lines is the only reason to refuse
    // this summary.
    hold(p5.get(), "0101", 0, "600");
    hold(p6.get(), "0101", 0, "100");
    hold(p7.get(), "0101", 0, "100");
    Rows rows;
    // These six become sheet rows 2 to 7, one more line than the five a summary may have. The
    // payees added after them take rows 8, 9 and 10.
    for (const char* nature : {"其他减免一", "其他减免二", "其他减免三", "其他减免四", "其他减免五", "其他减免六"})
        rows.push_back({"戊五", t, "110101199001010055", item, "减免税额", "其他", nature, "100"});
    const std::string cjlsgl = "残疾、孤老、烈属减征个人所得税";
    rows.push_back({"己六", t, "110101199001010066", item, "减免税额", cjlsgl, "0005012710", "100"});
    rows.push_back({"庚七", t, "110101199001010077", item, "减免税额", cjlsgl, "0005012710", "100"});
    // Past the month's ceiling (600.00) of the reduction.
    ASSERT_NO_FATAL_FAILURE(EnsureParameterRules());
    // Removes the rule again in its destructor, also when an ASSERT ends the test early. The
    // parameters are reloaded after both steps, so that the change takes effect for the import and
    // does not outlast the test.
    struct Ceiling {
        Ceiling() {
            writeRule("cjrjmsxGz", R"({"jmsxLb":[{"yxqq":"2019-01-01","yxqz":"2099-12-31","jmsx":"600"}]})");
            reloadParameters();
        }
        ~Ceiling() {
            removeRule("cjrjmsxGz");
            reloadParameters();
        }
    } ceiling;
    auto p8 = enrol("JMI_P8", "辛八", "110101199001010088");
    // Disabled and with a held amount equal to the line, so 700 against the ceiling of 600 is what
    // refuses this summary; the seventh payee's 100 stays below it.
    p8->SetSFCJ(1);
    hold(p8.get(), "0101", 0, "700");
    rows.push_back({"辛八", t, "110101199001010088", item, "减免税额", cjlsgl, "0005012710", "700"});
    const auto file = importBook("五条以上.xlsx", rows);

    ComPtr<IQWT_JMSummarys> list;
    ASSERT_EQ(jm_->ImportJMFromFile(file.string(), list, nullptr), 0) << ioError().second;
    // The refusals run from the last summary back to the first: rows 10, 8, then 2 to 7. One row
    // of nine is accepted, row 9.
    EXPECT_EQ(report(),
              expectedReport(9, 1, {},
                             {"【辛八:110101199001010088】的[残疾、孤老人员和烈属所得减征个人所得税]减免税额合计不能超过"
                              "减免额度上限[600.00]元，请修改。[行:10]",
                              "【己六:110101199001010066】[行:8]该人员在【人员信息采集】中未采集对应的残孤烈信息，"
                              "不能享受该项减免。如确认符合政策要求，请先修改并报送人员信息。",
                              "【戊五:110101199001010055】共填写了【6】条减免事项[行:2,3,4,5,6,7]，系统最多支持添加5条，请修改"}));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_TRUE(find(list.get(), p7.get(), 0));
}

TEST_F(JMImportTest, TheMonthDecidesOnTaxFreeRowsAndOnPayeesNotInNormalState) {
    const std::string t = TypeName("201"), item = ItemName("0101");
    auto p1 = enrol("JMI_P1", "甲一", "110101199001010011");
    // A state other than normal. Whether it matters depends on the months of each case below.
    p1->SetNSRZT(1);
    hold(p1.get(), "0101", 0, "100");
    const Rows rows = {{"甲一", t, "110101199001010011", item, "免税收入", "免税项目", "其他免税", "1"},
                       {"甲一", t, "110101199001010011", item, "减免税额", "其他", "其他减免一", "100"}};
    const auto file = importBook("所属期.xlsx", rows);
    struct Case {
        const char* kjyf;
        const char* sdyf;
        std::vector<std::string> rowLines;
        int accepted;
    };
    // In the first case 201901 lies before 201902, so the reduction row passes despite the payee's
    // state, and the dictionary's natures are valid from 2019-01-01. In the second the two months
    // are equal, and the state refuses both rows before anything else is reported for them.
    const Case cases[] = {
        // Tax-free income is filled only for months after 2019; the payee's state is not asked
        // while the income month lies before the withholding month.
        {"201902", "201901", {"行:2 无法导入，当前税款所属期无需填写免税附表。"}, 1},
        {"202001", "202001",
         {"行:2 【甲一：110101199001010011】为【非正常】状态，无法导入",
          "行:3 【甲一：110101199001010011】为【非正常】状态，无法导入"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sdyf);
        // Replaces the months set by the fixture; the same workbook and manager serve both cases,
        // so only the months differ.
        TestEnv::get().setMonths(c.kjyf, c.sdyf);
        ComPtr<IQWT_JMSummarys> list;
        ASSERT_EQ(jm_->ImportJMFromFile(file.string(), list, nullptr), 0) << ioError().second;
        EXPECT_EQ(report(), expectedReport(2, c.accepted, c.rowLines, {}));
        // Rows and summaries can be compared here because at most one row is accepted, which makes
        // one summary.
        EXPECT_EQ(list->GetCount(), c.accepted);
    }
}

// A workbook mixing a good row with an amount past the bound, text no document can hold and an
// amount stored as a formula without its result: each bad row is refused with its reason.
TEST_F(JMImportTest, AMixedWorkbookKeepsTheGoodRowAndRefusesEachBadRowWithItsReason) {
    const std::string t = TypeName("201"), item = ItemName("0101");
    auto p1 = enrol("JMI_P1", "甲一", "110101199001010011");
    // Enrolled but with nothing held. Had one of this payee's rows passed the row checks, the
    // report would also show the refusal for a payee without an amount.
    enrol("JMI_P2", "乙二", "110101199001010022");
    hold(p1.get(), "0101", 0, "100");
    auto row = [&](const std::string& name, const std::string& number, const std::string& jmje) {
        return std::vector<std::string>{name, t, number, item, "减免税额", "其他", "其他减免一", jmje};
    };
    // The 0x1F in the third row is a control character that XML 1.0 does not allow. The last row
    // looks valid until its amount is replaced below.
    const Rows rows = {
        row("甲一", "110101199001010011", "100"),                // 2
        row("乙二", "110101199001010022", "10000000000000000"),  // 3
        row("乙\x1F二", "110101199001010022", "1"),              // 4
        row("乙二", "110101199001010022", "1"),                  // 5: its amount made a formula below
    };
    const auto file = importBook("混合.xlsx", rows);
    // H is the eighth column, the amount, and row 5 the last of the four rows. The file has to be
    // saved before this step, which changes it on disk.
    ASSERT_TRUE(StoreFormulaWithoutResult(file, "H5"));

    ComPtr<IQWT_JMSummarys> list;
    ASSERT_EQ(jm_->ImportJMFromFile(file.string(), list, nullptr), 0) << ioError().second;
    const std::vector<std::string> rowLines = {
        "行:3 项目[减免税额]数据超过了最大范围，请检查！",
        "行:4 第4行[姓名]含有控制字符或无效编码的文字，请修改后重新导入。",
        "行:5 单元格H5是公式，文件中没有保存它的计算结果，无法读取；请用电子表格软件打开并保存该文件后再导入",
    };
    EXPECT_EQ(report(), expectedReport(4, 1, rowLines, {}));
    ASSERT_EQ(list->GetCount(), 1);
    auto s1 = find(list.get(), p1.get(), 0);
    ASSERT_TRUE(s1);
    EXPECT_EQ(lines(s1.get()), (std::vector<std::string>{"SXA031900783/0005013001/100.00/RowId=2;"}));
}

TEST_F(JMImportTest, AWorkbookThatCannotBeReadFailsTheWholeImport) {
    auto excel = GetGlobalExcelService();
    // A workbook from the template with one cell changed and saved under a new name.
    auto changed = [&](const std::string& name, int col, int row, const std::string& value) {
        // With no rows this is a plain copy of the template, so the one cell set below is its only
        // difference.
        const auto file = importBook(name, {});
        excel->Close();
        EXPECT_TRUE(excel->Open(file.string()));
        ComPtr<IExcelSheet> sheet;
        excel->GetActiveSheet(sheet);
        ComPtr<IExcelCells> cells;
        sheet->GetCells(cells);
        cells->SetText(col, row, value);
        EXPECT_TRUE(excel->SaveAs(file.string()));
        excel->Close();
        return file.string();
    };
    const std::string missing = (dir_ / "没有这个文件.xlsx").string();
    const std::string garbage = (dir_ / "坏文件.xlsx").string();
    qwt::test::writeFile(garbage, "not a workbook");
    struct Case {
        std::string file;
        std::string message;  // empty: any text of the spreadsheet service
    };
    // The second case takes the star from the first heading, which is enough to refuse the file as
    // not the template. In the third, index 300001 is one past the last allowed row: index 0 holds
    // the headings and 1 to 300000 the data.
    const Case cases[] = {
        {missing, "您选择的导入文件[" + missing + "]不存在！"},
        {changed("无星号.xlsx", 0, 0, "姓名"), "您选择的文件非系统模板，请下载系统导入模板进行减免事项填写。"},
        {changed("超行.xlsx", 0, 300001, "x"), "导入文件超过300000行，请分成多个文件导入。"},
        {garbage, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ComPtr<IQWT_JMSummarys> list;
        EXPECT_EQ(jm_->ImportJMFromFile(c.file, list, nullptr), -1);
        const auto [code, message] = ioError();
        // Code 1 marks a plain message, unlike code 2, which comes with the path of a report.
        EXPECT_EQ(code, 1);
        if (c.message.empty()) EXPECT_FALSE(message.empty());
        else EXPECT_EQ(message, c.message);
        // Even a failed import hands back a list, an empty one, so a caller can ask for its count
        // without a check for null.
        ASSERT_TRUE(list);
        EXPECT_EQ(list->GetCount(), 0);
    }
}

}  // namespace jm_import
}  // namespace qwt::wagetax::test
