// The non-resident exemption and treaty schedules: summaries from both income tables with their
// stored lines, zero lists and treaty details; a summary's save and check; the declaration gate
// with its messages; the import's row checks on a table of bad rows and its grouping checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/jmxx_records.h"
#include "nonres/core/schema.h"
#include "nonres/core/schedules/sched_schema.h"
#include "nonres/core/tests/support/nrenv.h"
#include "nonres/core/tests/support/schedfixture.h"
#include "platform/hostsvc/excel/workbook.h"
#include "testing/support/checks.h"
#include "testing/support/python.h"

namespace qwt::nonres::test {
namespace relief_schedule_cases {  // named: batched compilation puts other files beside this one

using testsupport::exec;
namespace fs = std::filesystem;

// Each test starts in this month. March 2020 lies in the range where the exempt-income schedule
// exists; tests that need a period without it switch the environment to 201912.
constexpr const char* kMonth = "202003";
constexpr const char* kOther = "SXA031900783";  // a reduction item of the wage class with three natures

// Reductions of the wage class (three natures of one item), and an exempt item of that class.
constexpr const char* kReliefs = R"({"jmxxLb":[
 {"jmsxdm":"SXA031900783","jmsxmc":"其他","jmlx":"1","sdxmdm":"0100","jmxzLb":[
   {"jmxzdm":"0005013001","jmxzmc":"其他减免一","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013002","jmxzmc":"其他减免二","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013003","jmxzmc":"其他减免三","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]},
 {"jmsxdm":"SXA031999998","jmsxmc":"免税项目","jmlx":"2","sdxmdm":"0100","jmxzLb":[
   {"jmxzdm":"0005129999","jmxzmc":"其他免税","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]}]})";

// Pins the declaration month to kMonth. The override does not follow setMonths, so after a test
// moves the environment to 201912 this manager still answers 202003, and the change has to reach
// it through the environment's months.
class TestJMXXManager : public TQWT_FJM_JMXXManager {
protected:
    std::string DeclareMonth() override { return kMonth; }
};

// The relief dictionary is swapped once for the whole suite, while tables, months and manager are
// set up again for each test. The helpers write income straight into the tables, so a manager sees
// it only after a load. Lists and items obtained from jm_ are its live objects: the tests keep
// such pointers across a forced Init or a save and expect to see the change through them.
class ReliefScheduleTest : public ScheduleTest {
protected:
    // Installs kReliefs in place of the normal relief dictionary, so codes and names in the
    // expected texts are fixed here. TearDownTestSuite restores it under the same condition;
    // without that, later suites in the process would go on reading these few items.
    static void SetUpTestSuite() {
        if (TestEnv::get().ok()) testsupport::UseReliefDictionary(kReliefs);
    }
    static void TearDownTestSuite() {
        if (TestEnv::get().ok()) testsupport::RestoreReliefDictionary();
    }

    // The months are set again for each test because a test may leave them changed: the first one
    // ends in 201912. They are set before the manager is made, so it never starts from the period
    // of an earlier test.
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        TestEnv::get().setMonths(kMonth, kMonth);
        SetUpTables({"QWT_FJM_JMMXB", "QWT_FJM_SSXDSXB", "QWT_FJM_LDSDB", "QWT_FJM_FLDSDB"});
        jm_ = makeCom<TestJMXXManager>();
    }
    void TearDown() override {
        ScheduleTest::TearDown();
    }
    // An income record of the labour table (or, with a WYID, of the non-labour table).
    void income(const std::string& nsrid, const std::string& sdxm, const char* jmse, const char* mssd,
                const char* xdjm = "0", const std::string& wyid = "") {
        const std::string agent = std::to_string(TestEnv::AgentId);
        // The amounts go into the SQL unquoted and must be numeric literals. JMSE feeds the
        // reduction list, MSSD the exempt list and XDJM the treaty items, so one call can fill
        // more than one schedule. The revenue SRE is a constant 1000 that no test looks at.
        if (wyid.empty())
            exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, JMSE, MSSD, XDJM, SRE) VALUES (" + agent + ", '" +
                 nsrid + "', '" + kMonth + "', '" + sdxm + "', " + jmse + ", " + mssd + ", " + xdjm + ", 1000)");
        else
            exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM, JMSE, MSSD, XDJM, SRE) VALUES ('" + wyid +
                 "', " + agent + ", '" + nsrid + "', '" + kMonth + "', '" + sdxm + "', " + jmse + ", " + mssd + ", " +
                 xdjm + ", 1000)");
    }
    // Returns the manager's last code and text. It is not only for failures: a passed check is
    // expected to leave an empty text, a batch save can leave a notice while returning 0, and an
    // import leaves its report's path here.
    std::pair<std::int32_t, std::string> error() {
        ComPtr<IErrorInfo> e;
        jm_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        return {e->GetErrorCode(), text};
    }
    // Looks in the exempt list for jmfs 1 and in the reduction list otherwise. Callers use the
    // result without a null check, so the payee and item must already have been loaded with an
    // amount of that kind.
    ComPtr<IQWT_FJM_JMSummary> held(std::int32_t jmfs, const std::string& nsrid, const std::string& sdxm) {
        ComPtr<IQWT_FJM_JMSummarys> list;
        if (jmfs == 1) jm_->GetMSSummarys(list);
        else jm_->GetJSSummarys(list);
        ComPtr<IQWT_JMSummary> found;
        list->FindSummary(nsrid, sdxm, jmfs, found);
        return found.as<IQWT_FJM_JMSummary>();
    }
    // A copy of a held summary with these lines (item, nature, amount).
    ComPtr<IQWT_FJM_JMSummary> filled(IQWT_FJM_JMSummary* summary,
                                      std::initializer_list<std::tuple<const char*, const char*, const char*>> lines) {
        // The work is done on a copy so that the held summary stays as it is until the copy is
        // saved. Assign carries over the payee, item and amount that the lines are checked
        // against. Clear then leaves room for exactly the given lines, and since nothing is set
        // back after the loop, GetJMItems has to hand out the copy's own list.
        ComPtr<IQWT_FJM_JMSummary> copy;
        jm_->NewJMSummary(copy);
        copy->Assign(summary);
        ComPtr<IQWT_JMItems> items;
        copy->GetJMItems(items);
        items->Clear();
        for (const auto& [jmsx, jmxz, jmje] : lines) {
            ComPtr<IQWT_FJM_JMItem> line;
            jm_->NewJMItem(line);
            line->SetJMSX(jmsx);
            line->SetJMXZ(jmxz);
            line->SetJMJE(money(jmje));
            // The line takes its mode from the summary, so one helper serves both reduction and
            // exempt summaries.
            line->SetJMFS(copy->GetJMFS());
            items->Add(line.get());
        }
        return copy;
    }
    // Builds an import sheet in the column order of heads. The file name is fixed, so a second
    // call replaces the first book; import one before building the next.
    fs::path book(const std::vector<std::vector<std::string>>& rows) {
        auto wb = excel::Workbook::createEmpty();
        auto sheet = wb->sheet(0);
        const char* heads[] = {"*姓名", "*证件类型", "*证件号码", "*所得项目", "*减免方式", "*减免事项", "*减免性质",
                               "*减免税额（免税收入）"};
        for (int col = 0; col < 8; ++col) wb->setText(*sheet, col, 0, heads[col]);
        // Row r of the table goes to zero-based sheet row r + 1, below the headings. The import's
        // messages count from 1, so rows[0] is reported as row 2 and rows[18] as row 20. Empty
        // texts are not written, which leaves those cells truly blank.
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].empty()) wb->setText(*sheet, static_cast<int>(c), static_cast<int>(r + 1), rows[r][c]);
        const fs::path file = dir_ / "减免导入.xlsx";
        wb->saveAs(file.string());
        return file;
    }
    // An import that wrote a report leaves code 2 and the report's path as the error text. Call
    // this directly after the import, before another call on the manager can replace that text.
    std::string report() {
        auto [code, path] = error();
        EXPECT_EQ(code, 2);
        return fromGbk(qwt::test::readFile(path));  // the report is written as GBK
    }
    // Reads the certificate type's name from the code dictionary instead of spelling it out. The
    // same value goes into the import rows and the expected messages, so both follow the
    // dictionary.
    static std::string typeName() {
        std::string name;
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", name);
        return name;
    }

    qwt::test::TempFolder tmp_{"fjm_jm_"};
    // Initialised from tmp_, so it must stay declared after it: members are built in declaration
    // order.
    fs::path dir_ = tmp_.path();
    ComPtr<TestJMXXManager> jm_;
};

TEST_F(ReliefScheduleTest, InitBuildsSummariesTreatyItemsAndZeroListsFromBothTables) {
    enrol("JM01", "甲", "110101199001010011");
    // Both amounts are non-zero, so this single record yields one reduction summary of 100 and one
    // exempt summary of 50.
    income("JM01", "0102", "100", "50");
    income("JM01", "0701", "0", "0", "30", "W1");
    income("JM01", "0701", "0", "0", "20", "W2");  // a second record of the same item: its own treaty item
    income("JM99", "0102", "70", "0");              // not in the register: ignored
    exec(std::string("INSERT INTO QWT_FJM_JMMXB (KJYWRID, NSRID, SDYF, SDXM, JMSX, JMXZ, JMJE, JMFS, SJLY) VALUES (") +
         std::to_string(TestEnv::AgentId) + ", 'JM01', '" + kMonth + "', '0104', 'X', 'Y', 5, 1, 0)");
    // The detail is tied to its income record by FLDBID, which holds the record's WYID. Only W2
    // gets one, so W1 stays unfilled and the list as a whole is inconsistent.
    exec(std::string("INSERT INTO QWT_FJM_SSXDSXB (KJYWRID, NSRID, SDYF, SDXM, FLDBID, XDNRDM, SSXDDM) VALUES (") +
         std::to_string(TestEnv::AgentId) + ", 'JM01', '" + kMonth + "', '0701', 'W2', '10', 'T1')");
    ASSERT_EQ(jm_->Init(kMonth, ""), 0) << error().second;

    ComPtr<IQWT_FJM_JMSummarys> js, ms, zero;
    jm_->GetJSSummarys(js);
    jm_->GetMSSummarys(ms);
    jm_->GetZeroJMSummarys(zero);
    EXPECT_EQ(js->GetCount(), 1);
    EXPECT_EQ(ms->GetCount(), 1);
    EXPECT_EQ(held(0, "JM01", "0102")->GetJMJE(), money("100"));
    ASSERT_EQ(zero->GetCount(), 1);  // the stored exempt line of an item without exempt income
    ComPtr<IQWT_FJM_SSXDItems> treaties;
    jm_->GetSSXDItems(treaties);
    ASSERT_EQ(treaties->Count(), 2);
    EXPECT_EQ(treaties->GetVerifyState(), kJMStateInconsistent);  // one filled, one not
    int count = 0;
    Currency total;
    // Empty texts set no filter, so both treaty items are counted: 30 + 20 = 50.
    treaties->SumByTreaty("", "", "", count, total);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(total, money("50"));

    // Cleared, the zero list's stored line is gone for good.
    ASSERT_EQ(jm_->ClearZeroList(), 0) << error().second;
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FJM_JMMXB").size(), 0u);

    // Before 2020 there is no exempt-income schedule.
    TestEnv::get().setMonths("201912", "201912");
    // The argument is still March, yet the exempt list comes back empty, so the environment's
    // period decides whether that schedule exists. FORCEUPDATE is needed because the month is
    // already loaded. The pointer ms was taken before this call, which shows that a reload refills
    // the same list object.
    ASSERT_EQ(jm_->Init(kMonth, "FORCEUPDATE"), 0);
    EXPECT_EQ(ms->GetCount(), 0);
}

TEST_F(ReliefScheduleTest, ASummaryIsCheckedBeforeItIsSavedAndTheGateNamesEveryIncompleteOne) {
    enrol("JM01", "甲", "110101199001010011");
    enrol("JM02", "乙", "110101199001010022");
    income("JM01", "0102", "150", "0");
    income("JM02", "0102", "80", "0");
    ASSERT_EQ(jm_->Init(kMonth, ""), 0) << error().second;
    // With no summary filled at all the gate gives one general message. It starts naming payees
    // only once part of the schedule is filled.
    EXPECT_FALSE(jm_->GetCanDeclare());
    EXPECT_EQ(error().second, "减免事项附表未填写，请完成后再进行申报。");

    auto a = held(0, "JM01", "0102");
    struct Case {
        ComPtr<IQWT_FJM_JMSummary> summary;
        const char* message;
    };
    // Each case is measured against the held amount of 150. The three refused for a duplicate, a
    // zero or an empty nature still add up to 150, so the total check cannot be what stops them.
    // Only the last one misses it, by 0.01.
    const Case cases[] = {
        {filled(a.get(), {{kOther, "0005013001", "100"}, {kOther, "0005013002", "50"}}), ""},
        {filled(a.get(), {{kOther, "0005013001", "100"}, {kOther, "0005013001", "50"}}),
         "第1行与第2行减免事项与性质均相同，请检查。"},
        {filled(a.get(), {{kOther, "0005013001", "150"}, {kOther, "0005013002", "0"}}), "第2行减免税额不能为0，请检查。"},
        {filled(a.get(), {{kOther, "", "150"}}), "第1行减免事项、减免性质不能为空，请检查。"},
        {filled(a.get(), {{kOther, "0005013001", "149.99"}}),
         "共填写了【1】条减免事项，但总减免税额[149.99]元与【无住所个人正常工资薪金】中的减免税额[150.00]元不一致，请修改。"},
    };
    // The gate's refusal was the last message read before this loop. The first case passes and is
    // expected to leave an empty text, so a successful check must not keep an older message.
    for (const auto& c : cases) {
        EXPECT_EQ(jm_->VerifyJMSummary(c.summary.get()), std::string(c.message).empty() ? 0 : -1) << c.message;
        EXPECT_EQ(error().second, c.message);
    }

    // One summary filled right, the other still empty: the gate names the empty one only.
    ASSERT_EQ(jm_->SaveObject(cases[0].summary.get(), 0), 0) << error().second;
    EXPECT_FALSE(jm_->GetCanDeclare());
    EXPECT_EQ(error().second, "证件类型[" + typeName() +
                                  "] 证件号码[110101199001010022] 姓名[乙] 原因：[无住所个人正常工资薪金]所得项目的减免税额和减免附表中的减免税额不一致。");

    // Saved, the lines come back from the table; both filled, the month may be declared.
    ASSERT_EQ(jm_->SaveObject(filled(held(0, "JM02", "0102").get(), {{kOther, "0005013003", "80"}}).get(), 0), 0);
    // A new manager holds nothing in memory and Init is not called on it: GetCanDeclare has to
    // load the month itself. The two summaries with items can therefore only come from the stored
    // lines.
    auto reread = makeCom<TestJMXXManager>();
    ASSERT_TRUE(reread->GetCanDeclare());
    ComPtr<IQWT_FJM_JMSummarys> js;
    reread->GetJSSummarys(js);
    EXPECT_EQ(js->GetVerifyState(), kJMStateConsistent);
    EXPECT_EQ(js->GetCountWithItems(), 2);
}

// A treaty reduction needs its treaty details: none filled, the schedule is unfilled; one of two
// filled, the gate names the payee; both filled, the month may be declared.
TEST_F(ReliefScheduleTest, TreatyItemsLeftUnfilledKeepTheMonthFromBeingDeclared) {
    enrol("JM01", "甲", "110101199001010011");
    income("JM01", "0701", "0", "0", "30", "W1");
    income("JM01", "0701", "0", "0", "20", "W2");
    // Writes the detail behind the manager's back, straight into the table. Each call must be
    // followed by an Init with FORCEUPDATE, or the loaded month would still show the item as
    // unfilled.
    auto treaty = [](const char* wyid) {
        exec(std::string("INSERT INTO QWT_FJM_SSXDSXB (KJYWRID, NSRID, SDYF, SDXM, FLDBID, XDNRDM, SSXDDM) VALUES (") +
             std::to_string(TestEnv::AgentId) + ", 'JM01', '" + kMonth + "', '0701', '" + wyid + "', '10', 'T1')");
    };
    ASSERT_EQ(jm_->Init(kMonth, ""), 0) << error().second;
    EXPECT_FALSE(jm_->GetCanDeclare());
    EXPECT_EQ(error().second, "减免事项附表未填写，请完成后再进行申报。");

    treaty("W2");
    ASSERT_EQ(jm_->Init(kMonth, "FORCEUPDATE"), 0) << error().second;
    EXPECT_FALSE(jm_->GetCanDeclare());
    const std::string gate = error().second;
    EXPECT_NE(gate.find("姓名[甲] 原因："), std::string::npos) << gate;
    EXPECT_NE(gate.find("税收协定明细未填写。"), std::string::npos) << gate;

    treaty("W1");
    ASSERT_EQ(jm_->Init(kMonth, "FORCEUPDATE"), 0) << error().second;
    EXPECT_TRUE(jm_->GetCanDeclare()) << error().second;
}

// Init is not called, so the gate has to load the month and meets a missing table. A failed load
// must refuse the declaration; taken for a month without reliefs, it would let the month through.
TEST_F(ReliefScheduleTest, AMonthThatCannotBeLoadedCannotBeDeclared) {
    exec("ALTER TABLE QWT_FJM_FLDSDB RENAME TO QWT_FJM_FLDSDB_AWAY");
    EXPECT_FALSE(jm_->GetCanDeclare());
    EXPECT_NE(error().second.find("加载减免事项附表失败，不能申报。"), std::string::npos) << error().second;
    // The checks above are EXPECT, not ASSERT, so this line runs even when they fail and later
    // tests find the table under its own name.
    exec("ALTER TABLE QWT_FJM_FLDSDB_AWAY RENAME TO QWT_FJM_FLDSDB");
}

TEST_F(ReliefScheduleTest, ImportRefusesEachBadRowWithItsReasonAndGroupsTheRest) {
    const std::string t = typeName();
    const std::string n1 = "110101199001010011";
    enrol("JM01", "甲一", n1);
    enrol("JM02", "乙二", "110101199001010022", 1);  // not in normal state
    enrol("JM03", "丙三", "110101199001010033");      // no amount of the item
    income("JM01", "0102", "100", "0");
    using Row = std::vector<std::string>;
    auto row = [&](std::string name, std::string type, std::string number, std::string item, std::string mode,
                   std::string jmsx, std::string jmxz, std::string jmje) {
        return Row{name, type, number, item, mode, jmsx, jmxz, jmje};
    };
    const std::string wage = "正常工资薪金";  // the sheet's short name of the non-resident normal wage
    // Each bad row breaks one rule, so its message shows which check caught it. Row 14 names an
    // item the dictionary does hold, but as an exempt item (jmlx 2), and the reduction mode does
    // not accept it. Row 20 gives the nature by code where row 2 gives it by name; both mean
    // 0005013001, so they clash.
    const std::vector<Row> rows = {
        row("甲一", t, n1, wage, "减免税额", kOther, "其他减免一", "100"),                            // 2 good
        row("甲一", "", n1, wage, "减免税额", kOther, "其他减免一", "1"),                             // 3
        row("甲一", "护照甲", n1, wage, "减免税额", kOther, "其他减免一", "1"),                       // 4
        row("甲一", t, "", wage, "减免税额", kOther, "其他减免一", "1"),                              // 5
        row("张三", t, "110101199001019999", wage, "减免税额", kOther, "其他减免一", "1"),             // 6
        row("乙二", t, "110101199001010022", wage, "减免税额", kOther, "其他减免一", "1"),             // 7
        row("甲一", t, n1, "", "减免税额", kOther, "其他减免一", "1"),                                // 8
        row("甲一", t, n1, "不存在的所得", "减免税额", kOther, "其他减免一", "1"),                    // 9
        row("甲一", t, n1, wage, "", kOther, "其他减免一", "1"),                                      // 10
        row("甲一", t, n1, wage, "减免", kOther, "其他减免一", "1"),                                  // 11
        row("甲一", t, n1, wage, "减免税额", "", "其他减免一", "1"),                                  // 12
        row("甲一", t, n1, wage, "减免税额", "SXA000000001", "其他减免一", "1"),                      // 13
        row("甲一", t, n1, wage, "减免税额", "SXA031999998", "其他免税", "1"),                        // 14
        row("甲一", t, n1, wage, "减免税额", kOther, "", "1"),                                        // 15
        row("甲一", t, n1, wage, "减免税额", kOther, "其他减免九", "1"),                              // 16
        row("甲一", t, n1, wage, "减免税额", kOther, "其他减免二", ""),                               // 17
        row("甲一", t, n1, wage, "减免税额", kOther, "其他减免二", "abc"),                            // 18
        row("甲一", t, n1, wage, "减免税额", kOther, "其他减免二", "-5"),                             // 19
        row("甲一", t, n1, wage, "减免税额", kOther, "0005013001", "7"),                              // 20 again
        row("丙三", t, "110101199001010033", wage, "减免税额", kOther, "其他减免一", "1"),             // 21
    };
    ComPtr<IQWT_FJM_JMSummarys> list;
    // The import returns 0 although 19 of the 20 rows are refused. Refused rows show only in the
    // report and in what is missing from the list.
    ASSERT_EQ(jm_->ImportJMFromFile(book(rows).string(), list, nullptr), 0) << error().second;
    // These 17 rows fail on their own content.
    const std::vector<std::string> rowLines = {
        "行:3 【证件类型】项为空，无法导入，请检查。",
        "行:4 【证件类型】项数据不合法，无法导入，请检查。[护照甲]",
        "行:5 【证件号码】项为空，无法导入，请检查。",
        "行:6 【张三：110101199001019999】在系统中不存在，无法导入",
        "行:7 【乙二：110101199001010022】为【非正常】状态，无法导入",
        "行:8 【所得项目】项为空，无法导入，请检查。",
        "行:9 【所得项目】项数据不合法，无法导入，请检查。[不存在的所得]",
        "行:10 【减免方式】项为空，无法导入，请检查。",
        "行:11 【减免方式】项数据不合法，无法导入，请检查。[减免]",
        "行:12 【减免事项】项为空，无法导入，请检查。",
        "行:13 【减免事项】项数据不合法，无法导入，请检查。[SXA000000001]",
        "行:14 【减免事项】项数据不合法，无法导入，请检查。[SXA031999998]",
        "行:15 【减免性质】项为空，无法导入，请检查。",
        "行:16 【减免性质】项数据不合法，无法导入，请检查。[其他减免九]",
        "行:17 【减免税额】项为空，无法导入，请检查。",
        "行:18 【减免税额】必须是数字。",
        "行:19 【减免税额】不能小于零。",
    };
    // These two rows pass the row checks and fail only when compared with other rows or with the
    // payee's income. The report puts them in a second block after the row errors.
    const std::vector<std::string> groupLines = {
        "行:20 在行2和行20中填写了相同的减免事项，请合并后导入。",
        "行:21 姓名【丙三】证件类型【" + t +
            "】证件号码【110101199001010033】对应的纳税人所得项目【无住所个人正常工资薪金】未填写减免税额或免税收入，"
            "无需填写减免税事项报告表。",
    };
    // Rebuilds the report's spacing: each message ends its line, a blank line separates
    // neighbours, and the block has a line break before and after. For messages a and b the result
    // is a break, a, a blank line, b and a further blank line.
    auto block = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += (text.empty() ? "" : "\r\n") + line + "\r\n";
        return "\r\n" + text + "\r\n";
    };
    const std::string rule = "===================================================\r\n";
    // The counts add up: 20 rows read, less 17 row errors and 2 group errors, leaves 1.
    EXPECT_EQ(report(), rule + "共读取[20]条信息，其中可以导入的正确信息[1]条。\r\n" + rule + "\r\n错误信息如下：" +
                            block(rowLines) + block(groupLines));
    ASSERT_EQ(list->GetCount(), 1);
    ComPtr<IQWT_JMSummary> s;
    list->GetItem(0, s);
    EXPECT_EQ(JMText(s.get(), &IQWT_JMSummary::GetSDXM), "0102");
    // Consistent because only row 2's 100 was taken, equal to the income record's 100. Had the
    // repeated row 20 been added, the total would be 107.
    EXPECT_EQ(s->GetVerifyState(), kJMStateConsistent);
    EXPECT_TRUE(s.as<IQWT_FJM_JMSummary>());
    // Nothing is stored by the import.
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FJM_JMMXB").size(), 0u);

    // Without exempt income in the period, an exempt-income row is refused; a clean import ends
    // its report after the counts.
    TestEnv::get().setMonths("201912", "201912");
    ASSERT_EQ(jm_->ImportJMFromFile(book({row("甲一", t, n1, wage, "免税收入", "SXA031999998", "其他免税", "1")}).string(),
                                    list, nullptr),
              0);
    EXPECT_NE(report().find("行:2 无法导入，当前税款所属期无需填写免税附表。"), std::string::npos);
    // Back to March, so the good row is imported under the same conditions as in the first import.
    TestEnv::get().setMonths(kMonth, kMonth);
    ASSERT_EQ(jm_->ImportJMFromFile(book({rows[0]}).string(), list, nullptr), 0);
    EXPECT_EQ(report(), rule + "共读取[1]条信息，其中可以导入的正确信息[1]条。\r\n" + rule + "\r\n");
}

TEST_F(ReliefScheduleTest, TheReportFormGrowsItsSectionsAndMovesTheRestDown) {
    // The workbook is read back with openpyxl, independently of the code that wrote it. Where that
    // is not installed the test is skipped, not failed.
    const std::string python = testsupport::PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    enrol("JM01", "甲", "110101199001010011");
    income("JM01", "0102", "7", "0");
    income("JM01", "0701", "0", "0", "30", "W1");
    ASSERT_EQ(jm_->Init(kMonth, ""), 0) << error().second;
    // Seven lines of 1 add up to the income's 7, and the natures all differ, because a repeated
    // one would be refused on saving.
    auto a = filled(held(0, "JM01", "0102").get(), {{kOther, "0005013001", "1"}, {kOther, "0005013002", "1"},
                                                    {kOther, "0005013003", "1"}, {kOther, "0005013004", "1"},
                                                    {kOther, "0005013005", "1"}, {kOther, "0005013006", "1"},
                                                    {kOther, "0005013007", "1"}});
    ASSERT_EQ(jm_->SaveObject(a.get(), 0), 0) << error().second;
    ComPtr<IQWT_FJM_JMSummarys> js, ms;
    ComPtr<IQWT_FJM_SSXDItems> treaties;
    jm_->GetJSSummarys(js);
    jm_->GetMSSummarys(ms);
    jm_->GetSSXDItems(treaties);
    const fs::path form = dir_ / "报告表.xlsx";
    ASSERT_EQ(jm_->ExportObjects(js.get(), ms.get(), treaties.get(), form.string()), 0) << error().second;
    // Seven lines: two rows inserted, the total in (1-based) row 13; the treaty line, its total and
    // the grand total two rows further down.
    const char* script = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cell = lambda c, r: ws.cell(row=r + 1, column=c + 1).value
print(cell(0, 1)); print([cell(0, r) for r in range(5, 12)]); print(cell(8, 12), cell(1, 24), cell(8, 24), cell(8, 29), cell(8, 30))
)";
    // The script's cell helper counts from zero. The first line is the period, the second the line
    // numbers in rows 6 to 12. The third holds the reduction total 7 (row 13), the treaty payee
    // and amount (row 25), the treaty total 30 (row 30) and the grand total 7 + 30 = 37 (row 31).
    EXPECT_EQ(testsupport::RunPythonScript(python, dir_, script, "'" + form.string() + "'"),
              "所属期：  2020年03月01日 至 2020年03月31日\n[1, 2, 3, 4, 5, 6, 7]\n7 甲 30 30 37\n");
}

TEST_F(ReliefScheduleTest, TheDownloadedTemplateListsTheMonthsValidItems) {
    const std::string python = testsupport::PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    const fs::path list = dir_ / "模板.xlsx";
    // No income is entered and Init is not called: the template depends on the dictionary, not on
    // a loaded month.
    ASSERT_EQ(jm_->ExportTemplate(list.string(), nullptr), 0) << error().second;
    const char* script = R"(
import sys, openpyxl
codes = openpyxl.load_workbook(sys.argv[1]).worksheets[1]
print('|'.join(str(codes.cell(row=3, column=c).value) for c in range(1, 7)))
)";
    // Row 3 of the second sheet holds the first nature of the first item in kReliefs, with the
    // mode and the income item in front of it.
    EXPECT_EQ(testsupport::RunPythonScript(python, dir_, script, "'" + list.string() + "'"),
              "减免税额|无住所个人正常工资薪金|SXA031900783|其他|0005013001|其他减免一\n");
}

TEST_F(ReliefScheduleTest, TreatyDetailsAreSavedAsTypedAndKeepTheIncomeRecordsAmounts) {
    enrol("JM01", "甲", "110101199001010011");
    income("JM01", "0701", "0", "0", "30", "W1");
    ASSERT_EQ(jm_->Init(kMonth, ""), 0) << error().second;
    ComPtr<IQWT_FJM_SSXDItems> treaties;
    jm_->GetSSXDItems(treaties);
    ASSERT_EQ(treaties->Count(), 1);
    ComPtr<IQWT_FJM_SSXDItem> item;
    treaties->GetItem(0, item);
    EXPECT_EQ(item->GetTXZT(), kJMStateUnfilled);

    // The agent's copy with other amounts and a quote in its texts.
    ComPtr<IQWT_FJM_SSXDItem> edited;
    jm_->NewSSXDItem(edited);
    // The copy carries the keys that lead the save back to the held item; only the fields set
    // below differ.
    edited->CopyFrom(item.get());
    edited->SetJMSE(money("999"));
    edited->SetXDNR("10");
    edited->SetSSXDDM("T1");
    edited->SetSSXDTK("第十条'股息'");
    edited->SetJMG_MC("O'Brien Ltd");
    ASSERT_EQ(jm_->SaveSSXDObject(edited.get()), 0) << error().second;
    EXPECT_EQ(item->GetJMSE(), money("30"));  // the held item keeps the income record's amount
    // The save also updates the item in memory, so its state turns from unfilled to consistent
    // without another Init.
    EXPECT_EQ(item->GetTXZT(), kJMStateConsistent);

    // A new manager has to read the details from the table, which shows that texts with single
    // quotes get through the SQL unchanged.
    auto reread = makeCom<TestJMXXManager>();
    ASSERT_EQ(reread->Init(kMonth, ""), 0);
    ComPtr<IQWT_FJM_SSXDItems> back;
    reread->GetSSXDItems(back);
    ComPtr<IQWT_FJM_SSXDItem> again;
    back->GetItem(0, again);
    std::string article, name;
    again->GetSSXDTK(article);
    again->GetJMG_MC(name);
    EXPECT_EQ(article, "第十条'股息'");
    EXPECT_EQ(name, "O'Brien Ltd");
    EXPECT_EQ(again->GetJMSE(), money("30"));
    // The only income record has neither a reduction nor exempt income, so the treaty item alone
    // decides whether the month may be declared.
    ASSERT_TRUE(reread->GetCanDeclare()) << error().second;
}

TEST_F(ReliefScheduleTest, ABatchIsSavedWholeWithItsNoticeOrNotAtAll) {
    enrol("JM01", "甲", "110101199001010011");
    enrol("JM02", "乙", "110101199001010022");
    income("JM01", "0102", "10", "0");
    income("JM02", "0102", "20", "0");
    ASSERT_EQ(jm_->Init(kMonth, ""), 0) << error().second;
    ComPtr<IQWT_FJM_JMSummarys> batch;
    jm_->NewJMSummarys(batch);
    // The disabled/elderly/bereaved item for a payee the register has no such record of.
    batch->Add(filled(held(0, "JM01", "0102").get(), {{"SXA031900042", "0005012710", "10"}}).get());
    batch->Add(filled(held(0, "JM02", "0102").get(), {{kOther, "0005013001", "20"}}).get());
    // The save succeeds with 0 and still leaves a text: the notice asks for confirmation and does
    // not block. It names only the payee with the special item, not the other one in the batch.
    ASSERT_EQ(jm_->SaveObjects(batch.get(), 0, nullptr), 0) << error().second;
    EXPECT_EQ(error().second, "导入成功。以下人员享受了残疾、孤老、烈属减征个人所得税政策，但在【人员信息采集】中，"
                              "未采集对应信息，请确认是否符合政策要求。\r\n\r\n甲 [" + typeName() +
                                  ": 110101199001010011]\r\n");
    EXPECT_EQ(held(0, "JM02", "0102")->GetVerifyState(), kJMStateConsistent);

    // One failing summary takes the whole batch back; the tables and memory keep what was saved.
    exec("CREATE TEMP TRIGGER fjm_jm_refuse BEFORE INSERT ON QWT_FJM_JMMXB WHEN NEW.JMSX = 'BAD' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // JM01's valid summary is added first and the one the trigger refuses second. The test thus
    // covers the case where an earlier summary of the batch may already be written and has to be
    // undone.
    batch->Clear();
    batch->Add(filled(held(0, "JM01", "0102").get(), {{kOther, "0005013002", "10"}}).get());
    batch->Add(filled(held(0, "JM02", "0102").get(), {{"BAD", "0005013001", "20"}}).get());
    EXPECT_EQ(jm_->SaveObjects(batch.get(), 0, nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1000001, std::string("批量修改减免事项保存时失败。")));
    exec("DROP TRIGGER fjm_jm_refuse");
    // Sorted by payee so that the rows can be checked by position. Both must still carry the items
    // of the first batch.
    const auto rows = QueryRows(TestEnv::get().db().get(), "SELECT NSRID, JMSX FROM QWT_FJM_JMMXB ORDER BY NSRID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("JMSX"), "SXA031900042");
    EXPECT_EQ(rows[1].at("JMSX"), kOther);
    ComPtr<IQWT_JMItems> lines;
    // JM01's own lines in the failed batch were valid, yet memory must still show the earlier
    // item. Held summaries may change only when the whole batch is stored.
    held(0, "JM01", "0102")->GetJMItems(lines);
    ComPtr<IQWT_JMItem> line;
    lines->GetItem(0, line);
    EXPECT_EQ(JMText(line.get(), &IQWT_JMItem::GetJMSX), "SXA031900042");
}

TEST_F(ReliefScheduleTest, ALoadedMonthIsKeptUntilForcedAndFilteredByPayeeAndState) {
    enrol("JM01", "张甲", "110101199001010011");
    enrol("JM02", "李乙", "110101199001010022");
    income("JM01", "0102", "10", "0");
    ASSERT_EQ(jm_->Init(kMonth, ""), 0) << error().second;
    income("JM02", "0102", "20", "0");
    ASSERT_EQ(jm_->Init(kMonth, ""), 0);
    ComPtr<IQWT_FJM_JMSummarys> js;
    jm_->GetJSSummarys(js);
    EXPECT_EQ(js->GetCount(), 1);  // the same month is not read again
    ASSERT_EQ(jm_->Init(kMonth, "FORCEUPDATE"), 0);
    EXPECT_EQ(js->GetCount(), 2);
    // Fills JM01 only, so the two payees end in different states and the state filter has
    // something to tell apart.
    ASSERT_EQ(jm_->SaveObject(filled(held(0, "JM01", "0102").get(), {{kOther, "0005013001", "10"}}).get(), 0), 0);

    struct Case {
        const char* xm;
        std::int32_t txzt;
        std::vector<std::string> ids;
    };
    // An empty name and state 0 set no filter. The name matches on a part: 乙 finds 李乙. A name
    // nobody has gives an empty list, and LoadObjects still returns 0.
    const Case cases[] = {{"", 0, {"JM01", "JM02"}}, {"乙", 0, {"JM02"}}, {"", kJMStateConsistent, {"JM01"}},
                          {"", kJMStateUnfilled, {"JM02"}}, {"丙", 0, {}}};
    for (const auto& c : cases) {
        ComPtr<IQWT_FJM_JMQueryCondition> condition;
        jm_->NewJMQueryCondition(condition);
        condition->SetXM(c.xm);
        condition->SetTXZT(c.txzt);
        ComPtr<IQWT_FJM_JMSummarys> out;
        ASSERT_EQ(jm_->LoadObjects(condition.get(), out, nullptr), 0);
        std::vector<std::string> ids;
        for (int i = 0; i < out->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> summary;
            out->GetItem(i, summary);
            ids.push_back(JMText(summary.get(), &IQWT_JMSummary::GetNSRID));
        }
        // The order counts as well: with no filter JM01 must come before JM02.
        EXPECT_EQ(ids, c.ids) << c.xm << " " << c.txzt;
    }
}

}  // namespace relief_schedule_cases
}  // namespace qwt::nonres::test
