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
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/jmxx_records.h"
#include "nonres/core/schedules/sched_schema.h"
#include "nonres/core/tests/support/nrenv.h"
#include "platform/hostsvc/excel/workbook.h"
#include "wagetax/core/tests/support/checks.h"

namespace qwt::nonres::test {
namespace relief_schedule_cases {  // named: batched compilation puts other files beside this one

using wagetax::test::exec;
namespace fs = std::filesystem;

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

class TestJMXXManager : public TQWT_FJM_JMXXManager {
protected:
    std::string DeclareMonth() override { return kMonth; }
};

class ReliefScheduleTest : public ::testing::Test {
protected:
    static std::string reliefFile() {
        std::string configs;
        GetGlobalSubAppInfo()->GetConfigsPath(configs);
        return configs + "JMXXYH.dat";
    }
    static void SetUpTestSuite() {
        if (!WtEnv::get().ok()) return;
        shipped() = qwt::test::readFile(reliefFile());
        const std::string plain = WtEnv::get().programFolder() + "fjm-jmxxyh-test.json";
        qwt::test::writeFile(plain, kReliefs);
        GetGlobalBaseFuncs()->CommonEncryptFile(plain, reliefFile(), GetGlobalFileKey(), 0);
        fs::remove(plain);
        GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict)->UpdateDict(1);
    }
    static void TearDownTestSuite() {
        if (!WtEnv::get().ok() || shipped().empty()) return;
        qwt::test::writeFile(reliefFile(), shipped());
        GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict)->UpdateDict(1);
    }
    static std::string& shipped() {
        static std::string bytes;  // the installation's dictionary, put back after the suite
        return bytes;
    }

    void SetUp() override {
        QWT_REQUIRE_NRENV();
        WtEnv::get().setMonths(kMonth, kMonth);
        EnsureSchedSchema(WtEnv::get().db().get());
        for (const char* table : {"QWT_FJM_JMMXB", "QWT_FJM_SSXDSXB", "QWT_FJM_LDSDB", "QWT_FJM_FLDSDB"})
            exec(std::string("DELETE FROM ") + table);
        auto staff = WtEnv::get().payees();
        if (!staff->IsInitialized()) staff->Init("", 0);
        staff->GetNsrItems(loaded_);
        dir_ = fs::temp_directory_path() / ("fjm_jm_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        jm_ = makeCom<TestJMXXManager>();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        for (auto it = added_.rbegin(); it != added_.rend(); ++it) {
            const int at = loaded_->IndexOfNSRID(*it);
            if (at >= 0) loaded_->Delete(at);
        }
    }
    ComPtr<INsrItem> enrol(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
                           std::int32_t state = 0) {
        auto p = NewPayee(nsrid, xm, "", "201", zzhm);
        p->SetNSRZT(state);
        const int at = loaded_->IndexOfNSRID(nsrid);
        if (at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back(nsrid);
        return p;
    }
    // An income record of the labour table (or, with a WYID, of the non-labour table).
    void income(const std::string& nsrid, const std::string& sdxm, const char* jmse, const char* mssd,
                const char* xdjm = "0", const std::string& wyid = "") {
        const std::string agent = std::to_string(WtEnv::AgentId);
        if (wyid.empty())
            exec("INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, JMSE, MSSD, XDJM, SRE) VALUES (" + agent + ", '" +
                 nsrid + "', '" + kMonth + "', '" + sdxm + "', " + jmse + ", " + mssd + ", " + xdjm + ", 1000)");
        else
            exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM, JMSE, MSSD, XDJM, SRE) VALUES ('" + wyid +
                 "', " + agent + ", '" + nsrid + "', '" + kMonth + "', '" + sdxm + "', " + jmse + ", " + mssd + ", " +
                 xdjm + ", 1000)");
    }
    std::pair<std::int32_t, std::string> error() {
        ComPtr<IErrorInfo> e;
        jm_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        return {e->GetErrorCode(), text};
    }
    ComPtr<IQWT_FJM_JMSummary> held(std::int32_t jmfs, const std::string& nsrid, const std::string& sdxm) {
        ComPtr<IQWT_FJM_JMSummarys> list;
        if (jmfs == 1) jm_->GetMSSummarys(list);
        else jm_->GetJSSummarys(list);
        ComPtr<IQWT_YKYJ_JMSummary> found;
        list->FindSummary(nsrid, sdxm, jmfs, found);
        return found.as<IQWT_FJM_JMSummary>();
    }
    // A copy of a held summary with these lines (item, nature, amount).
    ComPtr<IQWT_FJM_JMSummary> filled(IQWT_FJM_JMSummary* summary,
                                      std::initializer_list<std::tuple<const char*, const char*, const char*>> lines) {
        ComPtr<IQWT_FJM_JMSummary> copy;
        jm_->NewJMSummary(copy);
        copy->Assign(summary);
        ComPtr<IQWT_YKYJ_JMItems> items;
        copy->GetJMItems(items);
        items->Clear();
        for (const auto& [jmsx, jmxz, jmje] : lines) {
            ComPtr<IQWT_FJM_JMItem> line;
            jm_->NewJMItem(line);
            line->SetJMSX(jmsx);
            line->SetJMXZ(jmxz);
            line->SetJMJE(money(jmje));
            line->SetJMFS(copy->GetJMFS());
            items->Add(line.get());
        }
        return copy;
    }
    fs::path book(const std::vector<std::vector<std::string>>& rows) {
        auto wb = excel::Workbook::createEmpty();
        auto sheet = wb->sheet(0);
        const char* heads[] = {"*姓名", "*证件类型", "*证件号码", "*所得项目", "*减免方式", "*减免事项", "*减免性质",
                               "*减免税额（免税收入）"};
        for (int col = 0; col < 8; ++col) wb->setText(*sheet, col, 0, heads[col]);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                if (!rows[r][c].empty()) wb->setText(*sheet, static_cast<int>(c), static_cast<int>(r + 1), rows[r][c]);
        const fs::path file = dir_ / "减免导入.xlsx";
        wb->saveAs(file.string());
        return file;
    }
    std::string report() {
        auto [code, path] = error();
        EXPECT_EQ(code, 2);
        return fromGbk(qwt::test::readFile(path));  // the report is written as GBK
    }
    static std::string typeName() {
        std::string name;
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", name);
        return name;
    }

    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    fs::path dir_;
    ComPtr<TestJMXXManager> jm_;
};

TEST_F(ReliefScheduleTest, InitBuildsSummariesTreatyItemsAndZeroListsFromBothTables) {
    enrol("JM01", "甲", "110101199001010011");
    income("JM01", "0102", "100", "50");
    income("JM01", "0701", "0", "0", "30", "W1");
    income("JM01", "0701", "0", "0", "20", "W2");  // a second record of the same item: its own treaty item
    income("JM99", "0102", "70", "0");              // not in the register: ignored
    exec(std::string("INSERT INTO QWT_FJM_JMMXB (KJYWRID, NSRID, SDYF, SDXM, JMSX, JMXZ, JMJE, JMFS, SJLY) VALUES (") +
         std::to_string(WtEnv::AgentId) + ", 'JM01', '" + kMonth + "', '0104', 'X', 'Y', 5, 1, 0)");
    exec(std::string("INSERT INTO QWT_FJM_SSXDSXB (KJYWRID, NSRID, SDYF, SDXM, FLDBID, XDNRDM, SSXDDM) VALUES (") +
         std::to_string(WtEnv::AgentId) + ", 'JM01', '" + kMonth + "', '0701', 'W2', '10', 'T1')");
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
    treaties->SumByTreaty("", "", "", count, total);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(total, money("50"));

    // Cleared, the zero list's stored line is gone for good.
    ASSERT_EQ(jm_->ClearZeroList(), 0) << error().second;
    EXPECT_EQ(QueryRows(WtEnv::get().db().get(), "SELECT * FROM QWT_FJM_JMMXB").size(), 0u);

    // Before 2020 there is no exempt-income schedule.
    WtEnv::get().setMonths("201912", "201912");
    ASSERT_EQ(jm_->Init(kMonth, "FORCEUPDATE"), 0);
    EXPECT_EQ(ms->GetCount(), 0);
}

TEST_F(ReliefScheduleTest, ASummaryIsCheckedBeforeItIsSavedAndTheGateNamesEveryIncompleteOne) {
    enrol("JM01", "甲", "110101199001010011");
    enrol("JM02", "乙", "110101199001010022");
    income("JM01", "0102", "150", "0");
    income("JM02", "0102", "80", "0");
    ASSERT_EQ(jm_->Init(kMonth, ""), 0) << error().second;
    EXPECT_FALSE(jm_->GetCanDeclare());
    EXPECT_EQ(error().second, "减免事项附表未填写，请完成后再进行申报。");

    auto a = held(0, "JM01", "0102");
    struct Case {
        ComPtr<IQWT_FJM_JMSummary> summary;
        const char* message;
    };
    const Case cases[] = {
        {filled(a.get(), {{kOther, "0005013001", "100"}, {kOther, "0005013002", "50"}}), ""},
        {filled(a.get(), {{kOther, "0005013001", "100"}, {kOther, "0005013001", "50"}}),
         "第1行与第2行减免事项与性质均相同，请检查。"},
        {filled(a.get(), {{kOther, "0005013001", "150"}, {kOther, "0005013002", "0"}}), "第2行减免税额不能为0，请检查。"},
        {filled(a.get(), {{kOther, "", "150"}}), "第1行减免事项、减免性质不能为空，请检查。"},
        {filled(a.get(), {{kOther, "0005013001", "149.99"}}),
         "共填写了【1】条减免事项，但总减免税额[149.99]元与【无住所个人正常工资薪金】中的减免税额[150.00]元不一致，请修改。"},
    };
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
    auto reread = makeCom<TestJMXXManager>();
    ASSERT_TRUE(reread->GetCanDeclare());
    ComPtr<IQWT_FJM_JMSummarys> js;
    reread->GetJSSummarys(js);
    EXPECT_EQ(js->GetVerifyState(), kJMStateConsistent);
    EXPECT_EQ(js->GetCountWithItems(), 2);
}

TEST_F(ReliefScheduleTest, AMonthThatCannotBeLoadedCannotBeDeclared) {
    exec("ALTER TABLE QWT_FJM_FLDSDB RENAME TO QWT_FJM_FLDSDB_AWAY");
    EXPECT_FALSE(jm_->GetCanDeclare());
    EXPECT_NE(error().second.find("加载减免事项附表失败，不能申报。"), std::string::npos) << error().second;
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
    ASSERT_EQ(jm_->ImportJMFromFile(book(rows).string(), list, nullptr), 0) << error().second;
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
    const std::vector<std::string> groupLines = {
        "行:20 在行2和行20中填写了相同的减免事项，请合并后导入。",
        "行:21 姓名【丙三】证件类型【" + t +
            "】证件号码【110101199001010033】对应的纳税人所得项目【无住所个人正常工资薪金】未填写减免税额或免税收入，"
            "无需填写减免税事项报告表。",
    };
    auto block = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += (text.empty() ? "" : "\r\n") + line + "\r\n";
        return "\r\n" + text + "\r\n";
    };
    const std::string rule = "===================================================\r\n";
    EXPECT_EQ(report(), rule + "共读取[20]条信息，其中可以导入的正确信息[1]条。\r\n" + rule + "\r\n错误信息如下：" +
                            block(rowLines) + block(groupLines));
    ASSERT_EQ(list->GetCount(), 1);
    ComPtr<IQWT_YKYJ_JMSummary> s;
    list->GetItem(0, s);
    EXPECT_EQ(JMText(s.get(), &IQWT_YKYJ_JMSummary::GetSDXM), "0102");
    EXPECT_EQ(s->GetVerifyState(), kJMStateConsistent);
    EXPECT_TRUE(s.as<IQWT_FJM_JMSummary>());
    // Nothing is stored by the import.
    EXPECT_EQ(QueryRows(WtEnv::get().db().get(), "SELECT * FROM QWT_FJM_JMMXB").size(), 0u);

    // Without exempt income in the period, an exempt-income row is refused; a clean import ends
    // its report after the counts.
    WtEnv::get().setMonths("201912", "201912");
    ASSERT_EQ(jm_->ImportJMFromFile(book({row("甲一", t, n1, wage, "免税收入", "SXA031999998", "其他免税", "1")}).string(),
                                    list, nullptr),
              0);
    EXPECT_NE(report().find("行:2 无法导入，当前税款所属期无需填写免税附表。"), std::string::npos);
    WtEnv::get().setMonths(kMonth, kMonth);
    ASSERT_EQ(jm_->ImportJMFromFile(book({rows[0]}).string(), list, nullptr), 0);
    EXPECT_EQ(report(), rule + "共读取[1]条信息，其中可以导入的正确信息[1]条。\r\n" + rule + "\r\n");
}

}  // namespace relief_schedule_cases
}  // namespace qwt::nonres::test
