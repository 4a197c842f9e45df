// The classified schedules: the relief summaries built from the income records (with and without
// exempt income), their orphans, the failed load, the rules with the disabled/elderly/bereaved
// ceiling, the import report and the workbooks; the donation summaries, their rules and orphans;
// the equity-transfer schedule's save in one transaction.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/managers/families.h"
#include "classinc/core/schedules/sched_schema.h"
#include "classinc/core/tests/support/cienv.h"
#include "kernel/getters.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/relief/jm_records.h"
#include "kernel/bo/relief/jm_rules.h"
#include "kernel/rendezvous.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/classincsched.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/hostsvc/excel/workbook.h"
#include "testing/support/python.h"

namespace qwt::classinc::test {
namespace flsd_schedules {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using testsupport::EnsureParameterRules;
using testsupport::PythonWith;
using testsupport::QueryRows;
using testsupport::RestoreReliefDictionary;
using testsupport::RunPythonScript;
using testsupport::UseReliefDictionary;
using testsupport::reloadParameters;
using testsupport::removeRule;
using testsupport::writeRule;

// Tests the managers that explain reductions, donations and equity transfers of a month, against a
// real database. Income records and stored lines are written straight into the tables with SQL,
// then a manager's Init joins them into summaries, and the tests read those back, verify, save,
// import or export them. The managers, the register of payees, the relief dictionary and the
// parameter rules are shared between tests, so the fixture empties the tables and undoes its
// additions around each one. Since a manager keeps the month it has loaded, rows written after
// Init show up only when it is told to read again.
constexpr const char* kCJLSGL = "SXA031900042";
// The nature that belongs to the item above. The ceiling on the disabled reduction counts a line
// only when both codes match.
constexpr const char* kCJLSGLNature = "0005012710";

// Reduction items of the interest family (category 0700): the disabled/elderly/bereaved one and
// one with six natures; one exempt item.
constexpr const char* kReliefs = R"({"jmxxLb":[
 {"jmsxdm":"SXA031900042","jmsxmc":"残疾、孤老、烈属减征个人所得税","jmlx":"1","sdxmdm":"0700","jmxzLb":[
   {"jmxzdm":"0005012710","jmxzmc":"残疾、孤老人员和烈属的所得减征个人所得税","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]},
 {"jmsxdm":"SXA031900783","jmsxmc":"其他","jmlx":"1","sdxmdm":"0700","jmxzLb":[
   {"jmxzdm":"0005013001","jmxzmc":"其他减免一","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013002","jmxzmc":"其他减免二","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013003","jmxzmc":"其他减免三","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013004","jmxzmc":"其他减免四","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013005","jmxzmc":"其他减免五","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"},
   {"jmxzdm":"0005013006","jmxzmc":"其他减免六","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]},
 {"jmsxdm":"SXA031999998","jmsxmc":"免税项目","jmlx":"2","sdxmdm":"0700","jmxzLb":[
   {"jmxzdm":"0005129999","jmxzmc":"其他免税","yxbz":"Y","yxqq":"2019-01-01","yxqz":"9999-12-31"}]}]})";

// Prints the workbook as nested arrays: sheets, then rows, then cell values, with an empty cell as
// null. Keeping non-ASCII text unescaped leaves Chinese names readable in a failure message.
constexpr const char* kReader = R"PY(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
json.dump([[[c.value for c in row] for row in ws.iter_rows()] for ws in wb.worksheets], sys.stdout,
          ensure_ascii=False)
)PY";

// Every sheet's rows as openpyxl reads them; discarded when no python3 with openpyxl is at hand.
nlohmann::json readWorkbook(const fs::path& file) {
    // The search for an interpreter runs once per process; later calls use the stored answer, also
    // when it was that none exists.
    static const std::string py = PythonWith("openpyxl");
    if (py.empty()) return nlohmann::json::value_t::discarded;
    // The last argument turns parse exceptions off, so output that is not JSON also comes back as
    // a discarded value. Callers must test for that before they use the result.
    return nlohmann::json::parse(RunPythonScript(py, fs::temp_directory_path(), kReader, "'" + file.string() + "'"),
                                 nullptr, false);
}

// Reads one value by zero-based sheet, row and column, so index 5 is spreadsheet row 6. A row or
// column beyond the end gives null and fails the comparison, where indexing it directly would be
// undefined. The sheet itself must exist.
nlohmann::json cell(const nlohmann::json& book, int sheet, int row, int col) {
    const auto& rows = book[sheet];
    if (row >= static_cast<int>(rows.size()) || col >= static_cast<int>(rows[row].size())) return nullptr;
    return rows[row][col];
}

std::string messageOf(IErrorInfo* error) {
    std::string text;
    error->GetErrorMsg(text);
    return text;
}

// Runs one statement with its values bound to the question marks in order. The assertion needs a
// function returning void, and on failure it leaves this helper only: the failure is recorded, but
// the calling test carries on.
void run(const std::string& sql, const BoundValues& values = {}) {
    ComPtr<IDBCommand> command;
    TestEnv::get().db()->NewCommand(0, command);
    std::string reason;
    ASSERT_TRUE(ExecCommand(command.get(), sql, values, reason)) << reason;
}

// Shared ground for the tests: three known payees, empty tables and one month. FA declares
// individually, FB does so too and is disabled, and FC declares in summary. The static helpers
// write table rows behind the managers' backs; summary() builds objects in memory that are not
// stored.
class SchedTest : public ::testing::Test {
protected:
    // Once per suite, not per test. The fixtures derived from this one are suites of their own, so
    // the dictionary is swapped in again for them.
    static void SetUpTestSuite() {
        if (TestEnv::get().ok()) UseReliefDictionary(kReliefs);
    }
    // Puts the shared dictionary back, because other suites in the same process would otherwise
    // see just the three items above.
    static void TearDownTestSuite() {
        if (TestEnv::get().ok()) RestoreReliefDictionary();
    }

    void SetUp() override {
        QWT_REQUIRE_CIENV();
        // A local static, so the services are registered by the first test and not again. Table
        // entries without a class are passed over, and the result is false when there is no
        // factory, which the assertion below reports for each test.
        static const bool registered = [] {
            ComPtr<IServiceFactory> factory = GetServiceFactory();
            for (const auto& entry : FLSDServiceTable())
                if (entry.cls && factory) factory->RegisterService(*Guid::fromString(entry.guid), entry.cls->create().get());
            return static_cast<bool>(factory);
        }();
        ASSERT_TRUE(registered);
        // Comes before the deletes, which would fail on missing tables.
        EnsureSchedSchema(TestEnv::get().db().get());
        // Tests leave their rows behind, so the clearing is done here, before the next one starts.
        for (const char* table : {"QWT_FLSD_MXB", "QWT_FLSD_JMMXB", "QWT_FLSD_JZMXB", "QWT_FLSD_GQZRFB", "QWT_FLSD_GQZR_MXB"})
            run(std::string("DELETE FROM ") + table);
        // The second month is the one the helpers write into their rows, 202001.
        TestEnv::get().setMonths("202002", "202001");
        auto staff = TestEnv::get().payees();
        // The register outlives the test. It is initialised when nobody has done so yet, and
        // loaded_ is then its own list, so what enrol adds is visible to the managers.
        if (!staff->IsInitialized()) staff->Init("", 0);
        staff->GetNsrItems(loaded_);
        enrol("FA", "张甲", 1, false);
        enrol("FB", "李乙", 1, true);
        enrol("FC", "张丙", 0, false);  // declared in summary
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early. Without an environment there is no list to
        // clean, so loaded_ must not be touched.
        if (!TestEnv::get().ok()) return;
        for (const auto& id : added_)
            if (const int at = loaded_->IndexOfNSRID(id); at >= 0) loaded_->Delete(at);
        // Removes the ceiling that one of the tests writes. The reload has to follow, since the
        // rules already read would otherwise stay in force.
        removeRule("cjrjmsxGz");
        reloadParameters();
    }

    // Puts a payee into the register, replacing one with the same id so that lookups by id stay
    // unambiguous. The id is noted for TearDown.
    void enrol(const std::string& id, const std::string& xm, std::int32_t sbfs, bool disabled) {
        auto p = NewPayee(id, xm, "G" + id, "201", number(id));
        p->SetNSRZT(0);
        p->SetSBFS(sbfs);
        p->SetSFCJ(disabled ? 1 : 0);
        p->SetNSRSBH("SBH" + id);
        if (const int at = loaded_->IndexOfNSRID(id); at >= 0) loaded_->Delete(at);
        loaded_->AddNsr(p.get());
        added_.push_back(id);
    }
    // The second letter of the id makes the number distinct: 'A' is 65, so FA ends in 7065 and FB
    // in 7066. Two ids with the same second letter would share a number.
    static std::string number(const std::string& id) { return "1101011990030" + std::to_string(7000 + id[1]); }
    // Adds one income record. WYID is put together from payee, item and month, so two calls for
    // the same three carry the same WYID. The amounts must be numeric text, as std::stod throws
    // otherwise.
    static void income(const std::string& nsrid, const std::string& sdxm, const char* jmse, const char* mssd,
                       const std::string& sdyf = "202001") {
        run("INSERT INTO QWT_FLSD_MXB (KJYWRID, WYID, NSRID, SDXM, SDYF, JMSE, MSSD) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {std::int64_t{TestEnv::AgentId}, nsrid + sdxm + sdyf, nsrid, sdxm, sdyf, std::stod(jmse), std::stod(mssd)});
    }
    // Adds one stored relief line with a fixed month and nature. JMFS is 0 for a reduction and 1
    // for exempt income. It comes last in the bound values, after the amount, to match the column
    // list, although it is an earlier parameter.
    static void line(const std::string& nsrid, const std::string& sdxm, std::int64_t jmfs, const char* jmsx,
                     const char* jmje) {
        run("INSERT INTO QWT_FLSD_JMMXB (KJYWRID, NSRID, SDYF, SDXM, JMSX, JMXZ, JMJE, JMFS, SJLY) "
            "VALUES (?, ?, '202001', ?, ?, '0005013001', ?, ?, 0)",
            {std::int64_t{TestEnv::AgentId}, nsrid, sdxm, jmsx, std::stod(jmje), jmfs});
    }

    static ComPtr<IQWT_FLSD_JMXXManager> relief() {
        return GetFLSDManager(FLSDManager::JMXX).as<IQWT_FLSD_JMXXManager>();
    }
    static ComPtr<IQWT_FLSD_JZXXManager> donation() {
        return GetFLSDManager(FLSDManager::JZXX).as<IQWT_FLSD_JZXXManager>();
    }
    // A template because the relief, donation and equity managers have no common interface here.
    // The tests read the error directly after the call it belongs to.
    template <class M>
    static ComPtr<IErrorInfo> errorOf(M* manager) {
        ComPtr<IErrorInfo> e;
        manager->GetErrorInfo(e);
        return e;
    }
    // "<NSRID>/<SDXM>/<JMFS>/<JMJE>/<lines>/<state>" of every summary of a list.
    static std::vector<std::string> describe(IQWT_JMSummarys* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> s;
            list->GetItem(i, s);
            ComPtr<IQWT_JMItems> items;
            s->GetJMItems(items);
            // "FA/0701/0/15.00/1/2" reads: 15.00 to explain, one line, state 2. In these tests the
            // state is 1 when there are no lines, 2 when they add up to the amount, and 3 for
            // orphaned lines standing against an amount of 0.
            out.push_back(JMText(s.get(), &IQWT_JMSummary::GetNSRID) + "/" +
                          JMText(s.get(), &IQWT_JMSummary::GetSDXM) + "/" + std::to_string(s->GetJMFS()) + "/" +
                          s->GetJMJE().toString(2) + "/" + std::to_string(items->GetCount()) + "/" +
                          std::to_string(s->GetVerifyState()));
        }
        return out;
    }
    // A summary of the payee with these lines (item, nature, amount).
    ComPtr<IQWT_FLSD_JMSummary> summary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                                        std::vector<std::tuple<const char*, const char*, const char*>> lines) {
        // The new summary gets its keys and lines but no amount. A check of the total therefore
        // has to take the amount from the month the manager has loaded, so Init must come first.
        auto m = relief();
        ComPtr<IQWT_FLSD_JMSummary> s;
        m->NewJMSummary(s);
        ComPtr<INsrItem> payee;
        // The payee has to be enrolled, because the index is used without a test for -1.
        loaded_->GetItem(loaded_->IndexOfNSRID(nsrid), payee);
        s->SetKJYWRID(TestEnv::AgentId);
        s->SetNsrItem(payee.get());
        s->SetNSRID(nsrid);
        s->SetSDYF("202001");
        s->SetSDXM(sdxm);
        s->SetJMFS(jmfs);
        ComPtr<IQWT_JMItems> items;
        s->GetJMItems(items);
        // Payee, month, item and method are repeated on every line, since each is stored as a row
        // of its own. Codes and amounts go in unchecked, which lets the tests build lines that
        // break the rules.
        for (const auto& [jmsx, jmxz, jmje] : lines) {
            ComPtr<IQWT_FLSD_JMItem> item;
            m->NewJMItem(item);
            item->SetKJYWRID(TestEnv::AgentId);
            item->SetNsrItem(payee.get());
            item->SetNSRID(nsrid);
            item->SetSDYF("202001");
            item->SetSDXM(sdxm);
            item->SetJMFS(jmfs);
            item->SetJMSX(jmsx);
            item->SetJMXZ(jmxz);
            item->SetJMJE(money(jmje));
            items->Add(item.get());
        }
        return s;
    }

    ComPtr<INsrItems> loaded_;
    std::vector<std::string> added_;
    // Must stay above dir_: members are initialised in the order of their declaration, and dir_
    // takes its path from this one.
    qwt::test::TempFolder tmp_{"qwt_flsd_sched_"};
    fs::path dir_ = tmp_.path();
};

// ---- relief ---------------------------------------------------------------------------------------

TEST_F(SchedTest, ReliefSummariesFollowTheIncomeRecordsWithExemptIncomeOnlyWhenEnabled) {
    // 10 and 5 become one summary of 15, which the stored line of 15 below fills completely. The
    // 0801 record has no reduction, so it belongs to the exempt list alone.
    income("FA", "0701", "10", "0");
    income("FA", "0701", "5", "0");    // summed with the first
    income("FA", "0801", "0", "5");    // exempt income only
    income("FC", "0701", "3", "0");    // declared in summary: no schedule
    income("ZZ", "0701", "3", "0");    // not in the register
    income("FB", "0701", "0", "0");    // nothing to explain
    line("FA", "0701", 0, "SXA031900783", "15");
    line("FA", "0999", 0, "SXA031900783", "7");  // no income record carries it
    line("FA", "0999", 0, "SXA031900784", "1");
    auto m = relief();
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0) << messageOf(errorOf(m.get()).get());
    ComPtr<IQWT_FLSD_JMSummarys> jm, ms, orphans;
    // These are the manager's own lists. A later Init refills them, which is why they are checked
    // again further down without being fetched anew.
    m->GetJMSummarys(jm);
    m->GetMSSummarys(ms);
    m->GetOrphanSummarys(orphans);
    EXPECT_EQ(describe(jm.get()), std::vector<std::string>{"FA/0701/0/15.00/1/2"});
    EXPECT_EQ(describe(ms.get()), std::vector<std::string>{"FA/0801/1/5.00/0/1"});
    // Each orphaned line once, under one summary whose amount is 0.
    EXPECT_EQ(describe(orphans.get()), std::vector<std::string>{"FA/0999/0/0.00/2/3"});
    EXPECT_FALSE(m->GetCanDeclare());  // the exempt summary is unfilled
    EXPECT_EQ(m->GetIncompleteSummaryText(), "【张甲:" + number("FA") + "】免税收入【" +
                                                 [] {
                                                     // The item's name is looked up and not written out,
                                                     // so the expected text follows the code dictionary
                                                     // in use.
                                                     std::string n;
                                                     GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode("0801", n);
                                                     return n;
                                                 }() + "】未填写。\r\n");

    // Before 2020 no exempt-income schedule exists.
    run("UPDATE QWT_FLSD_MXB SET SDYF = '201901'");
    // The lines move along with the records; left in 202001 they would no longer belong to the
    // loaded month, and the summary would be unfilled.
    run("UPDATE QWT_FLSD_JMMXB SET SDYF = '201901'");
    TestEnv::get().setMonths("201902", "201901");
    // No forcing is needed, as a month other than the loaded one is read anyway.
    ASSERT_EQ(m->Init("201901", ""), 0);
    EXPECT_EQ(describe(jm.get()).size(), 1u);
    EXPECT_EQ(ms->GetCount(), 0);
    // The reduction of 15 is filled and the unfilled exempt summary is gone. The lines for 0999,
    // which have no income record, do not hold the declaration up.
    EXPECT_TRUE(m->GetCanDeclare());

    // The filters: a substring of the name, the fill state.
    ComPtr<IQWT_FLSD_JMQueryCondition> condition;
    m->NewQueryCondition(condition);
    // One character of the name 张甲 is enough to match. FC's name contains it as well but has no
    // summary, so the count is 1.
    condition->SetXM("张");
    ComPtr<IQWT_FLSD_JMSummarys> found;
    ASSERT_EQ(m->LoadObjects(condition.get(), found, nullptr), 0);
    EXPECT_EQ(found->GetCount(), 1);
    // Added to the name filter, not in place of it. FA's summary is in state 2, so nothing is
    // left.
    condition->SetTXZT(3);
    ASSERT_EQ(m->LoadObjects(condition.get(), found, nullptr), 0);
    EXPECT_EQ(found->GetCount(), 0);
}

TEST_F(SchedTest, ReliefLoadIsKeptPerMonthAndAFailedLoadIsNotTakenForLoaded) {
    income("FA", "0701", "10", "0");
    auto m = relief();
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0);
    // Written after the load, so the plain Init below must still answer with one summary and the
    // forced one with two.
    income("FA", "0702", "4", "0");
    ComPtr<IQWT_FLSD_JMSummarys> jm;
    m->GetJMSummarys(jm);
    ASSERT_EQ(m->Init("202001", ""), 0);
    EXPECT_EQ(jm->GetCount(), 1);  // kept
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0);
    EXPECT_EQ(jm->GetCount(), 2);  // reread

    // 2 is neither a reduction nor exempt income. One such row makes the whole load fail with its
    // value in the message; it is not skipped.
    line("FA", "0701", 2, "SXA031900783", "1");
    EXPECT_EQ(m->Init("202001", "FORCEUPDATE"), -1);
    EXPECT_EQ(errorOf(m.get())->GetErrorCode(), 1000003);
    EXPECT_EQ(messageOf(errorOf(m.get()).get()), "有异常数据【减免方式:2】");
    // The same month again without forcing reads it anew instead of answering from the failed load.
    run("DELETE FROM QWT_FLSD_JMMXB");
    // If the failed attempt had marked the month as loaded, this would return an empty or
    // half-built list. Both summaries are back, without lines and so in state 1.
    ASSERT_EQ(m->Init("202001", ""), 0);
    EXPECT_EQ(describe(jm.get()), (std::vector<std::string>{"FA/0701/0/10.00/0/1", "FA/0702/0/4.00/0/1"}));
}

TEST_F(SchedTest, ReliefRulesAndTheCeilingOfTheDisabledReduction) {
    income("FA", "0701", "100", "0");
    income("FB", "0701", "7000", "0");
    auto m = relief();
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0);
    struct Case {
        ComPtr<IQWT_FLSD_JMSummary> summary;
        std::string message;  // empty: passes
    };
    // Each failing row breaks one rule and keeps the others. The duplicate pair adds up to the
    // required 100, has two different natures and differs in letter case, so it shows that the
    // item alone counts and case does not. FA is not marked disabled and is refused that item,
    // while FB may use it. FA has no income under 0702, and 99.99 misses the total by a cent.
    const std::vector<Case> cases = {
        {summary("FA", "0701", 0, {{"SXA031900783", "0005013001", "100"}}), ""},
        {summary("FA", "0701", 0, {{"SXA031900783", "0005013001", "60"}, {"sxa031900783", "0005013002", "40"}}),
         "行【2】与行【1】【减免事项】重复，请勿重复添加。"},
        {summary("FA", "0701", 0, {{"SXA031900783", "", "100"}}), "行【1】【减免性质】未填写，无法保存。"},
        {summary("FA", "0701", 0, {{"SXA031900783", "0005013001", "0"}}), "行【1】【减免税额】未填写，无法保存。"},
        {summary("FA", "0701", 0, {{kCJLSGL, kCJLSGLNature, "100"}}),
         "该人员在【人员信息采集】中未采集对应的残孤烈信息，不能享受该项减免。如确认符合政策要求，请先修改并报送人员信息。"},
        {summary("FA", "0702", 0, {{"SXA031900783", "0005013001", "100"}}), "未在【"},
        {summary("FA", "0701", 0, {{"SXA031900783", "0005013001", "99.99"}}),
         "共填写了【1】条减免事项，但总减免税额[99.99]元与【"},
        // Without a ceiling 4,000 + 3,000 of the disabled reduction pass.
        {summary("FB", "0701", 0, {{kCJLSGL, kCJLSGLNature, "4000"}, {"SXA031900783", "0005013001", "3000"}}), ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int result = m->VerifyJMSummary(cases[i].summary.get());
        const std::string text = messageOf(errorOf(m.get()).get());
        if (cases[i].message.empty()) {
            EXPECT_EQ(result, 0) << i << " " << text;
        } else {
            EXPECT_EQ(result, -1) << i;
            // Searching backwards from position 0 can match at the very start only, so this is a
            // prefix test. Some messages go on with the item's name, which the table leaves out.
            EXPECT_EQ(text.rfind(cases[i].message, 0), 0u) << i << " " << text;
        }
    }

    // A ceiling of 6,000: lines of 4,000 and 3,000 of that item and nature exceed it.
    ASSERT_NO_FATAL_FAILURE(EnsureParameterRules());
    // In this rule jmsx holds the ceiling amount, 6,000, and not an item code as the column JMSX
    // does elsewhere.
    writeRule("cjrjmsxGz", R"({"jmsxLb":[{"yxqq":"2019-01-01","yxqz":"2099-12-31","jmsx":"6000"}]})");
    // Without the reload the check would go on with the rules read before and find no ceiling.
    reloadParameters();
    // Only the lines of that item and nature count: 4,000 of it and 3,000 of another item pass.
    auto over = summary("FB", "0701", 0, {{kCJLSGL, kCJLSGLNature, "4000"}, {"SXA031900783", "0005013001", "3000"}});
    EXPECT_EQ(m->VerifyJMSummary(over.get()), 0) << messageOf(errorOf(m.get()).get());
    // Two lines of 4,000 and 3,000 of it exceed the ceiling (the rule check refuses two lines of one
    // item before, so the shared ceiling check is asked directly, as the import's grouping asks it).
    auto error = CreateErrorInfo();
    // 4,000 and 3,000 make 7,000 against a ceiling of 6,000. Neither line exceeds it alone, so the
    // check must add them up.
    over = summary("FB", "0701", 0, {{kCJLSGL, kCJLSGLNature, "4000"}, {kCJLSGL, kCJLSGLNature, "3000"}});
    EXPECT_EQ(JMCheckCJLSGLCeiling(over.get(), error.get(), "test"), -1);
    EXPECT_EQ(messageOf(error.get()),
              "【姓名:李乙】的[残疾、孤老人员和烈属所得减征个人所得税]减免税额合计不能超过减免额度上限[6000.00]元");
    // One line of 7,000 matches FB's income reduction exactly and repeats no item, so the ceiling
    // is the one rule left to refuse it through the normal check.
    auto both = summary("FB", "0701", 0, {{kCJLSGL, kCJLSGLNature, "7000"}});
    EXPECT_EQ(m->VerifyJMSummary(both.get()), -1);
    EXPECT_EQ(messageOf(errorOf(m.get()).get()),
              "【姓名:李乙】的[残疾、孤老人员和烈属所得减征个人所得税]减免税额合计不能超过减免额度上限[6000.00]元");

    // The list check drops the failing summaries and lists their messages from the last backwards.
    ComPtr<IQWT_FLSD_JMSummarys> list;
    m->NewJMSummarys(list);
    // Order matters for the message: the missing nature is added first and the missing amount
    // last, yet the amount is reported first. Going backwards lets a summary be removed without
    // shifting those still to be checked.
    list->Add(summary("FA", "0701", 0, {{"SXA031900783", "", "100"}}).get());
    list->Add(cases[0].summary.get());
    list->Add(summary("FA", "0701", 0, {{"SXA031900783", "0005013001", "0"}}).get());
    std::string message;
    // The result is 0 although two summaries were dropped. A caller learns of them from the
    // message and the shorter list.
    ASSERT_EQ(m->VerifyJMSummarys(list.get(), message), 0);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(message, "行【1】【减免税额】未填写，无法保存。\r\n行【1】【减免性质】未填写，无法保存。");
}

TEST_F(SchedTest, ReliefSavesReplaceAPayeesLinesWithBoundTextsAndDeleteOnRequest) {
    income("FA", "0701", "100", "0");
    auto m = relief();
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0);
    // The first item code holds a quote and a statement. It must reach the table as plain text,
    // which holds if the save binds its values and does not paste them into the SQL.
    auto s = summary("FA", "0701", 0, {{"SX'A; DROP TABLE QWT_FLSD_JMMXB;--", "0005013001", "60"},
                                       {"SXA031900783", "0005013002", "40"}});
    ASSERT_EQ(m->SaveObject(s.get(), ""), 0) << messageOf(errorOf(m.get()).get());
    auto rows = QueryRows(TestEnv::get().db().get(), "SELECT JMSX, JMJE FROM QWT_FLSD_JMMXB ORDER BY JMJE");
    ASSERT_EQ(rows.size(), 2u);
    // Sorted by amount, so the line of 40 comes first and the odd code, with 60, second.
    EXPECT_EQ(rows[0]["JMSX"], "SXA031900783");
    EXPECT_EQ(rows[1]["JMSX"], "SX'A; DROP TABLE QWT_FLSD_JMMXB;--");
    // Saved again with one line: the payee's lines are replaced as a whole.
    s = summary("FA", "0701", 0, {{"SXA031900783", "0005013001", "100"}});
    ComPtr<IQWT_FLSD_JMSummarys> list;
    m->NewJMSummarys(list);
    list->Add(s.get());
    // Goes through the list version of the save. One row remains, not three, so the two earlier
    // lines were removed first.
    ASSERT_EQ(m->SaveObjects(list.get(), "", nullptr), 0);
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FLSD_JMMXB").size(), 1u);
    // With this option the same call deletes the payee's lines and writes none, even though the
    // summary still carries one.
    ASSERT_EQ(m->SaveObject(s.get(), "savetype=delete;"), 0);
    EXPECT_TRUE(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FLSD_JMMXB").empty());
}

TEST_F(SchedTest, ReliefImportReportsDuplicatesAndMoreThanFiveItemsPerSummary) {
    income("FA", "0701", "21", "0");
    income("FB", "0701", "5", "0");
    auto m = relief();
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0);
    // The import sheet holds names for the document type and the income item, so the names are
    // fetched by code first.
    std::string typeName, item0701;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", typeName);
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode("0701", item0701);
    auto book = excel::Workbook::createEmpty();
    auto sheet = book->sheet(0);
    const char* heads[] = {"*姓名", "*证件类型", "*证件号码", "*所得项目", "*减免方式", "*减免事项", "*减免性质",
                           "*减免税额（免税收入）"};
    // setText takes the column before the row, both from zero.
    for (int c = 0; c < 8; ++c) book->setText(*sheet, c, 0, heads[c]);
    // Fills one line for an enrolled payee. Row 1 here is row 2 in the report, which counts like a
    // spreadsheet with the heading as row 1.
    auto put = [&](int row, const std::string& id, const char* jmxz, const char* amount) {
        ComPtr<INsrItem> p;
        loaded_->GetItem(loaded_->IndexOfNSRID(id), p);
        std::string xm, zzhm;
        p->GetXM(xm);
        p->GetZZHM(zzhm);
        const std::string cells[] = {xm, typeName, zzhm, item0701, "减免税额", "SXA031900783", jmxz, amount};
        for (int c = 0; c < 8; ++c) book->setText(*sheet, c, row, cells[c]);
    };
    // Payee FB: rows 2 and 3 (spreadsheet numbering) the same item and nature.
    put(1, "FB", "0005013001", "5");
    put(2, "FB", "0005013001", "5");
    // Payee FA: six lines of one summary, rows 4 to 9.
    const char* natures[] = {"0005013001", "0005013002", "0005013003", "0005013004", "0005013005", "0005013006"};
    // Five lines of 3 and one of 6 make 21, FA's whole reduction. The total is right, so the
    // number of lines is what gets the group refused.
    for (int i = 0; i < 6; ++i) put(3 + i, "FA", natures[i], i == 5 ? "6" : "3");
    // Row 10: author's remuneration, whose relief the system makes itself.
    put(9, "FA", "0005013001", "1");
    // Overwrites the item column of the line just written; its other cells stay valid.
    book->setText(*sheet, 3, 9, "稿酬所得");
    const fs::path file = dir_ / "import.xlsx";
    book->saveAs(file.string());

    ComPtr<IQWT_FLSD_JMSummarys> list;
    // 0 means the file could be read, not that its lines were accepted. Error code 2 then says
    // that some were refused, and the message holds the path of a report file.
    ASSERT_EQ(m->ImportJMFromFile(file.string(), list, nullptr), 0) << messageOf(errorOf(m.get()).get());
    EXPECT_EQ(errorOf(m.get())->GetErrorCode(), 2);
    // The report is written in GBK and has to be converted before it is compared with these texts.
    const std::string report = fromGbk(qwt::test::readFile(messageOf(errorOf(m.get()).get())));
    EXPECT_NE(report.find("共读取[9]条信息，其中[1]条信息正确，可以导入。"), std::string::npos) << report;
    EXPECT_NE(report.find("行:10 稿酬所得对应的减免事项由系统自动生成，无需导入。"), std::string::npos) << report;
    EXPECT_NE(report.find("行:3 在行2和行3中填写了相同的减免事项，请合并后导入。"), std::string::npos) << report;
    EXPECT_NE(report.find("共填写了【6】条减免事项[行:4,5,6,7,8,9]，系统最多支持添加5条，请修改"), std::string::npos)
        << report;
    // Of FB's two equal lines the first is kept and the second reported. FA's six are dropped
    // together, so no part of that summary comes through.
    EXPECT_EQ(describe(list.get()), std::vector<std::string>{"FB/0701/0/5.00/1/2"});
}

// The amount column holds a reduction or an exempt income: its refusals name both.
TEST_F(SchedTest, ReliefImportNamesTheAmountAsReductionOrExemptIncome) {
    income("FA", "0701", "21", "0");
    auto m = relief();
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0);
    std::string typeName, item0701, xm, zzhm;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode("201", typeName);
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode("0701", item0701);
    ComPtr<INsrItem> p;
    loaded_->GetItem(loaded_->IndexOfNSRID("FA"), p);
    p->GetXM(xm);
    p->GetZZHM(zzhm);
    auto book = excel::Workbook::createEmpty();
    auto sheet = book->sheet(0);
    const char* heads[] = {"*姓名", "*证件类型", "*证件号码", "*所得项目", "*减免方式", "*减免事项", "*减免性质",
                           "*减免税额（免税收入）"};
    for (int c = 0; c < 8; ++c) book->setText(*sheet, c, 0, heads[c]);
    // In order: not a number, negative, missing and too large. They land in spreadsheet rows 2 to
    // 5, the numbers the report is checked for.
    const char* amounts[] = {"abc", "-1", "", "1E15"};
    for (int row = 1; row <= 4; ++row) {
        const std::string cells[] = {xm, typeName, zzhm, item0701, "减免税额", "SXA031900783", "0005013001"};
        for (int c = 0; c < 7; ++c) book->setText(*sheet, c, row, cells[c]);
        // The empty amount is left as a cell that was not written, not as an empty text.
        if (*amounts[row - 1]) book->setText(*sheet, 7, row, amounts[row - 1]);
    }
    const fs::path file = dir_ / "amounts.xlsx";
    book->saveAs(file.string());

    ComPtr<IQWT_FLSD_JMSummarys> list;
    ASSERT_EQ(m->ImportJMFromFile(file.string(), list, nullptr), 0) << messageOf(errorOf(m.get()).get());
    const std::string report = fromGbk(qwt::test::readFile(messageOf(errorOf(m.get()).get())));
    for (const char* line : {"行:2 【减免税额/免税收入】填写为非数值，不允许导入。", "行:3 【减免税额/免税收入】不能小于零。",
                             "行:4 【减免税额/免税收入】项为空，无法导入，请检查。", "行:5 项目[减免税额/免税收入]数据超过了最大范围"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    // The label with the reduction alone must not turn up, so none of the refusals may use the
    // shorter name.
    EXPECT_EQ(report.find("【减免税额】"), std::string::npos) << report;
    EXPECT_EQ(list->GetCount(), 0);
}

// Seven reduction summaries of one line of 10.00 and one exempt summary of 8.00.
class ReliefExportTest : public SchedTest {
protected:
    void SetUp() override {
        SchedTest::SetUp();
        // A failed assertion in the base SetUp returns from that function only. Without this test
        // the code below would go on without payees or services.
        if (HasFatalFailure()) return;
        income("FA", "0701", "100", "0");
        income("FA", "0702", "0", "8");
        m_ = relief();
        ASSERT_EQ(m_->Init("202001", "FORCEUPDATE"), 0);
        m_->NewJMSummarys(jm_);
        m_->NewJMSummarys(ms_);
        // The seven summaries are equal copies built in memory and not loaded ones. The export
        // takes the lists as given and does not compare their total of 70 with the income's 100.
        for (int i = 0; i < 7; ++i) jm_->Add(summary("FA", "0701", 0, {{"SXA031900783", "0005013001", "10"}}).get());
        ms_->Add(summary("FA", "0702", 1, {{"SXA031999998", "0005129999", "8"}}).get());
    }
    ComPtr<IQWT_FLSD_JMXXManager> m_;
    ComPtr<IQWT_FLSD_JMSummarys> jm_, ms_;
};

TEST_F(ReliefExportTest, ReportFormOpensWithItsValuesAndRowsInserted) {
    // The report form: seven reduction lines push the exempt section and both totals down by two.
    const fs::path form = dir_ / "form.xlsx";
    ASSERT_EQ(m_->ExportObjects(jm_.get(), ms_.get(), form.string()), 0) << messageOf(errorOf(m_.get()).get());
    const auto book = readWorkbook(form);
    // Opening the file with a separate reader shows that it is a valid workbook, which our own
    // code could not prove about its own output. Where that reader is missing the test is skipped.
    if (book.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not available";
    EXPECT_EQ(cell(book, 0, 2, 7), "KJ0012");
    EXPECT_EQ(cell(book, 0, 5, 1), "张甲");
    // Lines start at index 5, so the seventh is at 11 and its running number is 7. The form has
    // room for five, and the two extra rows move the subtotal from 10 to 12.
    EXPECT_EQ(cell(book, 0, 11, 0), 7);
    EXPECT_EQ(cell(book, 0, 11, 8), 10);
    EXPECT_EQ(cell(book, 0, 12, 8), 70);  // the reduction subtotal
    EXPECT_EQ(cell(book, 0, 15, 8), 8);  // the exempt line, moved from row 13
    EXPECT_EQ(cell(book, 0, 30, 8), 78);  // the grand total, moved from row 28

    // A workbook that cannot be written is a failure, not a success with no file.
    EXPECT_EQ(m_->ExportObjects(jm_.get(), ms_.get(), (dir_ / "missing" / "form.xlsx").string()), -1);
    EXPECT_EQ(messageOf(errorOf(m_.get()).get()), "写文件失败！");
}

TEST_F(ReliefExportTest, ListExportOpensInTheImportLayoutWithItsCodeSheet) {
    // The import layout: one row per line, codes as they are stored.
    ComPtr<IExportInfo> info;
    NewExportInfo(info);
    const fs::path listed = dir_ / "list.xlsx";
    info->SetFileName(listed.string());
    info->SetExportMode(2);
    // The file name travels in the export info here, so the name argument is null.
    ASSERT_EQ(m_->ExportObjects(jm_.get(), ms_.get(), nullptr, info.get()), 0) << messageOf(errorOf(m_.get()).get());
    const auto rows = readWorkbook(listed);
    if (rows.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not available";
    EXPECT_EQ(cell(rows, 0, 1, 0), "张甲");
    EXPECT_EQ(cell(rows, 0, 1, 5), "SXA031900783");
    // Index 0 is the heading and 1 to 7 are the reductions, so the exempt line is at 8. Its method
    // is written as a name, while the item above is a code.
    EXPECT_EQ(cell(rows, 0, 8, 4), "免税收入");
    EXPECT_EQ(cell(rows, 0, 8, 7), 8);
    // The code sheet lists the month's items of the interest family.
    bool listedItem = false;
    for (const auto& row : rows[1])
        listedItem = listedItem || (row.size() > 2 && row[2] == "SXA031900783");
    EXPECT_TRUE(listedItem);

    // No file named: refused with the reason.
    info->SetFileName("");
    // The info object is used again, with its name emptied and its mode unchanged.
    EXPECT_EQ(m_->ExportObjects(jm_.get(), ms_.get(), nullptr, info.get()), -1);
    EXPECT_EQ(messageOf(errorOf(m_.get()).get()), "导出信息没设置。");
}

// ---- donations ------------------------------------------------------------------------------------

class DonationTest : public SchedTest {
protected:
    // Adds an income record with a donation: the deductible amount first, then the amount actually
    // given.
    static void record(const std::string& nsrid, const char* zykcjze, const char* sjjze, std::int64_t jzlx,
                       const std::string& sdxm = "0701") {
        run("INSERT INTO QWT_FLSD_MXB (KJYWRID, WYID, NSRID, SDXM, SDYF, ZYKCJZE, SJJZE, JZLX) "
            "VALUES (?, ?, ?, ?, '202001', ?, ?, ?)",
            {std::int64_t{TestEnv::AgentId}, nsrid + sdxm, nsrid, sdxm, std::stod(zykcjze), std::stod(sjjze), jzlx});
    }
    // Adds a donation line straight to its table, with the month and the recipient fixed, so cases
    // differ in voucher and amount.
    static void stored(const std::string& nsrid, const char* voucher, const char* amount) {
        run("INSERT INTO QWT_FLSD_JZMXB (KJYWRID, NSRID, SDYF, JZLX, XMMC, SJZDWMC, SJZDWKJYWRBM, JZPZH, JZJE) "
            "VALUES (?, ?, '202001', 0, '助学', '基金会', '91110000X', ?, ?)",
            {std::int64_t{TestEnv::AgentId}, nsrid, voucher, std::stod(amount)});
    }
    // Builds a complete line apart from its payee. NSRID is left out on purpose for the save,
    // which has to store the line under the payee of its summary.
    ComPtr<IQWT_FLSD_JZXXItem> row(const char* voucher, const char* amount) {
        ComPtr<IQWT_FLSD_JZXXItem> r;
        donation()->NewJZXXItem(r);
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF("202001");
        r->SetXMMC("助学");
        r->SetSJZDWMC("基金会");
        r->SetSJZDWKJYWRBM("91110000X");
        r->SetJZPZH(voucher);
        r->SetJZJE(money(amount));
        return r;
    }
};

TEST_F(DonationTest, SummariesAddThePayeesRecordsAndMixTheirTypes) {
    // FA's two records add up to 3,500 deductible and 10,500 given. One is limited and the other
    // full, so the summary carries the code for mixed types.
    record("FA", "3000", "10000", limitedDonationCode());
    record("FA", "500", "500", fullDonationCode(), "0801");
    record("FB", "0", "0", 0);  // records, but no deduction
    stored("FB", "V1", "20");
    stored("ZZ", "V2", "30");  // no record at all
    stored("FA", "V3", "3500");
    auto m = donation();
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0) << messageOf(errorOf(m.get()).get());
    ComPtr<IQWT_FLSD_JZXXSummerys> main, orphans;
    m->GetJZXXSummerys(main);
    m->GetOrphanJZXXSummerys(orphans);
    ASSERT_EQ(main->GetCount(), 1);
    ComPtr<IQWT_FLSD_JZXXSummery> fa;
    // The lower-case id must still find "FA".
    main->FindByNSRID("fa", fa);
    ASSERT_TRUE(fa);
    EXPECT_EQ(fa->GetZYKCJZEHZ(), money("3500"));
    EXPECT_EQ(fa->GetSJJZJEHZ(), money("10500"));
    EXPECT_EQ(fa->GetJZLX(), GetCodeDict(&ICodeDictService::GetYXLZJZECodeDict)->LZBLCode_HH());
    // The fill state compares the stored 3,500 with the deductible 3,500, whereas the check before
    // saving compares it with the 10,500 given. A summary can therefore be in state 2 and still be
    // refused below.
    EXPECT_EQ(fa->GetTXZT(), 2);  // the rows add up to the deductible amount
    EXPECT_EQ(main->GetTXZT(), 2);
    EXPECT_EQ(orphans->GetCount(), 2);

    // The rows must add up to what was donated, not to what may be deducted.
    EXPECT_EQ(m->VerifyJZXXSummary(fa.get()), -1);
    EXPECT_EQ(messageOf(errorOf(m.get()).get()), "捐赠金额总额不等于【实际捐赠额】，无法保存。");
    EXPECT_FALSE(m->IsValid());

    // Orphans: the payee without any record loses its rows, the one with records keeps them.
    ASSERT_EQ(m->DeleteUseLessData("202001"), 0);
    auto rows = QueryRows(TestEnv::get().db().get(), "SELECT NSRID FROM QWT_FLSD_JZMXB ORDER BY NSRID");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["NSRID"], "FA");
    EXPECT_EQ(rows[1]["NSRID"], "FB");
    EXPECT_EQ(orphans->GetCount(), 0);

    // The filter: the fill state.
    ComPtr<IQWT_FLSD_JZXXQueryCondition> condition;
    m->NewQueryCondition(condition);
    condition->SetTXZT(3);
    ComPtr<IQWT_FLSD_JZXXSummerys> found;
    ASSERT_EQ(m->LoadObjects(condition.get(), found, nullptr), 0);
    EXPECT_EQ(found->GetCount(), 0);
}

TEST_F(DonationTest, SaveRulesAndTheSaveOfOnePayee) {
    record("FA", "300", "1000", limitedDonationCode());
    auto m = donation();
    ASSERT_EQ(m->Init("202001", "FORCEUPDATE"), 0);
    ComPtr<IQWT_FLSD_JZXXSummerys> main;
    m->GetJZXXSummerys(main);
    ComPtr<IQWT_FLSD_JZXXSummery> held, copy;
    main->GetJZXXSummery(0, held);
    ASSERT_TRUE(held);
    m->NewJZXXSummery(copy);
    // The lines are edited on a copy, so the summary held by the manager stays as it was loaded.
    copy->Assign(held.get());

    struct Case {
        std::vector<std::pair<const char*, const char*>> rows;
        std::string message;
    };
    // The required total is the 1,000 given, not the 300 deductible. The first two rows reach it
    // and fail on another rule: vouchers that differ in case only, and a line of zero. No lines at
    // all count as a wrong total.
    const std::vector<Case> cases = {
        {{{"ab1", "600"}, {"AB1", "400"}}, "【行1】与【行2】的捐赠凭证号相同，请勿重复添加。"},
        {{{"V1", "1000"}, {"V2", "0"}}, "行【2】【捐赠金额】未填写，无法保存"},
        {{{"", "1000"}}, "行【1】【捐赠凭证号】未填写，无法保存"},
        {{{"V1", "999"}}, "捐赠金额总额不等于【实际捐赠额】，无法保存。"},
        {{}, "捐赠金额总额不等于【实际捐赠额】，无法保存。"},
        {{{"V1", "600"}, {"V2", "400"}}, ""},
    };
    ComPtr<IQWT_FLSD_JZXXItems> items;
    copy->GetJZXXItems(items);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Lines would pile up from case to case otherwise.
        items->Clear();
        for (const auto& [voucher, amount] : cases[i].rows) items->Add(row(voucher, amount).get());
        const int result = m->VerifyJZXXSummary(copy.get());
        EXPECT_EQ(result, cases[i].message.empty() ? 0 : -1) << i;
        if (!cases[i].message.empty()) EXPECT_EQ(messageOf(errorOf(m.get()).get()), cases[i].message) << i;
    }
    // The copy's rows are stored under the payee, texts bound as they are.
    items->Add(row("V3'); DELETE FROM QWT_FLSD_MXB;--", "1").get());
    // The lines are now those of the last case plus one of 1, together 1,001. The save accepts
    // them, so it does not repeat the check of the total; callers have to verify first.
    ASSERT_EQ(m->SaveObject(copy.get(), ""), 0) << messageOf(errorOf(m.get()).get());
    auto rows = QueryRows(TestEnv::get().db().get(), "SELECT NSRID, JZPZH, JZJE FROM QWT_FLSD_JZMXB ORDER BY JZJE");
    ASSERT_EQ(rows.size(), 3u);
    // In order of amount the rows are 1, 400 and 600, so the first is the line with the odd
    // voucher text.
    EXPECT_EQ(rows[0]["NSRID"], "FA");
    EXPECT_EQ(rows[0]["JZPZH"], "V3'); DELETE FROM QWT_FLSD_MXB;--");
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FLSD_MXB").size(), 1u);
    // A failing insert keeps the payee's earlier rows: the whole save is rolled back.
    run("CREATE TRIGGER flsd_jz_refuse BEFORE INSERT ON QWT_FLSD_JZMXB WHEN NEW.JZPZH = 'BAD' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // V1 and V2 are accepted before BAD makes the trigger abort. Three rows afterwards, as before,
    // mean that the removal of the old lines and both inserts were undone together.
    items->Clear();
    items->Add(row("V1", "500").get());
    items->Add(row("V2", "400").get());
    items->Add(row("BAD", "100").get());
    EXPECT_EQ(m->SaveObject(copy.get(), ""), -1);
    EXPECT_EQ(errorOf(m.get())->GetErrorCode(), 1000002);
    // The trigger belongs to the database and not to the test, so it is dropped before others
    // write to this table.
    run("DROP TRIGGER flsd_jz_refuse");
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FLSD_JZMXB").size(), 3u);
    EXPECT_EQ(m->ImportJZXX(), -1);
    EXPECT_EQ(messageOf(errorOf(m.get()).get()), "需求未确定。");
}

// ---- equity transfer ------------------------------------------------------------------------------

TEST_F(SchedTest, EquityScheduleFollowsThePropertyTransferRecordsOfTheMonth) {
    // Two equity transfers and a transfer of other property in the declaration's month, one
    // equity transfer a month earlier.
    run("INSERT INTO QWT_FLSD_MXB (KJYWRID, WYID, NSRID, SDXM, SDYF) VALUES (?, 'W1', 'FA', '0905', '202001'), "
        "(?, 'W2', 'FB', '0905', '202001'), (?, 'W3', 'FA', '0999', '202001'), (?, 'W4', 'FA', '0905', '201912')",
        {std::int64_t{TestEnv::AgentId}, std::int64_t{TestEnv::AgentId}, std::int64_t{TestEnv::AgentId},
         std::int64_t{TestEnv::AgentId}});
    auto m = GetFLSDManager(FLSDManager::GQZRFB).as<IFLSD_GQZRFB_Manager>();
    ASSERT_TRUE(m);
    // The manager is shared and may hold records from an earlier use, so it is emptied before and
    // after.
    m->Clear();
    // Returns a truth value, unlike the Init of the other two managers, where 0 means success.
    ASSERT_TRUE(m->Init(0, nullptr)) << messageOf(errorOf(m.get()).get());
    ComPtr<IGQZR_Items> items;
    m->GetItems(items);
    // W1 and W2 remain. W3 has another item and W4 another month, so either filter going missing
    // would change the count.
    ASSERT_EQ(items->GetCount(), 2);
    ComPtr<IGQZR_Item> first;
    items->GetItem(0, first);
    ASSERT_TRUE(first.as<IFLSD_GQZR_Item>());
    std::string wyid;
    first->GetGQZRWYID(wyid);
    EXPECT_EQ(wyid, "W1");
    EXPECT_EQ(items->GetPersonCount(), 2);
    m->Clear();
}

TEST_F(SchedTest, EquityScheduleSavesARecordAndItsLinesInOneTransaction) {
    auto m = GetFLSDManager(FLSDManager::GQZRFB).as<IFLSD_GQZRFB_Manager>();
    ASSERT_TRUE(m);
    ComPtr<IGQZR_Item> item;
    m->NewItem(item);
    // The interfaces are shared with another kind of record, so the cast checks that the manager
    // made the classified one.
    ASSERT_TRUE(item.as<IFLSD_GQZR_Item>());
    item->SetKJYWRID(TestEnv::AgentId);
    item->SetSDYF("202001");
    item->SetNSRID("FA");
    item->SetGQZRWYID("W1");
    item->SetBTZQYMC("甲'); DROP TABLE QWT_FLSD_GQZRFB;--");
    ComPtr<IGQZR_TransferorItem> side;
    m->NewTransferorItem(side);
    // The classified side records carry no stamp duty.
    EXPECT_FALSE(side->HasProperty("YHS"));
    ASSERT_TRUE(side.as<IFLSD_GQZR_TRANSFEROR_Item>());
    ComPtr<IGQZR_TransferorItems> sides;
    item->GetTransferors(sides);
    sides->Add(side.get());
    ComPtr<IGQZR_MXItem> detail;
    m->NewMXItem(detail);
    detail->SetCRF_ZRHTBH("HT'1");
    ComPtr<IGQZR_MXItems> details;
    item->GetMXItems(details);
    // A side and a detail line are attached to the record in memory. Saving the record alone has
    // to write them too, as neither is saved by itself.
    details->Add(detail.get());
    ASSERT_EQ(m->SaveObject(item.get(), false), 0);
    auto rows = QueryRows(TestEnv::get().db().get(), "SELECT BTZQYMC FROM QWT_FLSD_GQZRFB");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["BTZQYMC"], "甲'); DROP TABLE QWT_FLSD_GQZRFB;--");
    auto lines = QueryRows(TestEnv::get().db().get(), "SELECT CRF_ZRHTBH FROM QWT_FLSD_GQZR_MXB");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["CRF_ZRHTBH"], "HT'1");

    // A detail line that cannot be written takes the record's row back with it.
    run("CREATE TRIGGER flsd_gq_refuse BEFORE INSERT ON QWT_FLSD_GQZR_MXB BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The changed name shows whether the record's row was written: the refused detail line must
    // bring the old name back, and the earlier detail row with it.
    item->SetBTZQYMC("乙");
    EXPECT_NE(m->SaveObject(item.get(), false), 0);
    run("DROP TRIGGER flsd_gq_refuse");
    rows = QueryRows(TestEnv::get().db().get(), "SELECT BTZQYMC FROM QWT_FLSD_GQZRFB");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["BTZQYMC"], "甲'); DROP TABLE QWT_FLSD_GQZRFB;--");
    EXPECT_EQ(QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_FLSD_GQZR_MXB").size(), 1u);
}

}  // namespace flsd_schedules
}  // namespace qwt::classinc::test
