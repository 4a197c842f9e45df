// The equity-transfer schedule: the record checks in both modes, fill states and person counts,
// the manager's pairing of income records with stored records (lost ones apart), the save of a
// record with its lines in one transaction (a failure keeps nothing of it), the partial list save
// and the information workbooks read back by a second reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "nonres/core/schedules/gqzr.h"
#include "nonres/core/schema.h"
#include "nonres/core/schedules/sched_schema.h"
#include "nonres/core/tests/support/nrenv.h"
#include "nonres/core/tests/support/schedfixture.h"
#include "testing/support/checks.h"
#include "testing/support/python.h"

namespace qwt::nonres::test {
namespace equity_schedule_cases {  // named: batched compilation puts other files beside this one

using testsupport::exec;

// The income rows, the records stored directly and the manager's ScheduleMonth() share this month,
// so a record that stays out of a result does so for another reason than its month. The workbook
// case also counts on it for the file name and for the printed period, 1 to 31 March 2020.
constexpr const char* kMonth = "202003";

// Builds a transfer line that passes Verify with the defaults as they stand, so a case changes
// only the field it is about. Kind 1 allows the empty province; a case that passes kind 2 has to
// give a province too, or expect the refusal.
ComPtr<IGQZR_MXItem> line(const char* contract, const char* ratio = "10", std::int32_t kind = 1,
                          const char* province = "", const char* code = "91110000X", const char* name = "受让甲") {
    ComPtr<IGQZR_MXItem> l = MakeAs<IGQZR_MXItem, TFJM_GQZR_MXItem>();
    l->SetCRF_ZRHTBH(contract);
    l->SetCRF_GQZRFE(money("100"));
    l->SetCRF_ZRGQZQYZGFBZ(money(ratio));
    l->SetCRF_GQZRHTXYJG(money("5000"));
    l->SetCRF_GQYZ(money("3000"));
    l->SetSRF_SRFLX(kind);
    l->SetSRF_SZSF(province);
    l->SetSRF_KJYWRBM(code);
    l->SetSRF_KJYWRMC(name);
    return l;
}

// Adds the lines through the list that GetMXItems hands out, which is the record's own and not a
// copy, so nothing has to be set back. Callers pass temporaries whose pointers end with the
// statement, so the list itself has to keep the lines alive.
ComPtr<IGQZR_Item> record(const char* enterprise, std::initializer_list<ComPtr<IGQZR_MXItem>> lines,
                          TDateTime when = encodeDate(2020, 3, 5)) {
    ComPtr<IGQZR_Item> r = MakeAs<IGQZR_Item, TFJM_GQZR_Item>();
    r->SetBTZQYKJYWRBM(enterprise);
    r->SetGQZRSJ(when);
    ComPtr<IGQZR_MXItems> details;
    r->GetMXItems(details);
    for (const auto& l : lines) details->Add(l.get());
    return r;
}

// The checks read the code dictionaries and the payee ids through the global services: the
// environment is set up here, not left to whichever case ran first.
class EquityRecordChecks : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_NRENV(); }
};

TEST_F(EquityRecordChecks, DetailLineRulesStopAtTheFirstFailureUnlessAllAreAsked) {
    struct Case {
        ComPtr<IGQZR_MXItem> line;
        const char* params;
        const char* message;
    };
    // Two fields are empty here, which shows the order of the checks: by default only the contract
    // number is reported, while CHECK=ALL goes on and appends the sentence about the name with no
    // separator.
    auto noContract = line("");
    noContract->SetSRF_KJYWRMC("");
    // The ratio rows pin the range as above 0 and up to 100 inclusive: 100 passes, while 100.0001
    // and 0 are refused.
    const Case cases[] = {
        {line("C1", "100"), "", ""},
        {line("C1", "100.0001"), "", "转让股权占企业总股份比重需介于0和100%。"},
        {line("C1", "0"), "", "转让股权占企业总股份比重需介于0和100%。"},
        {line("C1", "10", 2), "", "[受让方类型]为[组织]时，[受让方所在省份]不能为空。"},
        {line("C1", "10", 2, "北京"), "", ""},
        {noContract, "", "转让合同编号不能为空。"},
        {noContract, "CHECK=ALL", "转让合同编号不能为空。纳税人姓名/企业名称不能为空。"},
    };
    for (const auto& c : cases) {
        std::string message;
        // The expected result follows from the expected text: Verify returns true just when the
        // row's message is empty. The text is also streamed, so a failure shows which row it came
        // from.
        EXPECT_EQ(c.line->Verify(c.params, message), std::string(c.message).empty()) << c.message;
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(EquityRecordChecks, RecordRulesInBothModesWithRowTexts) {
    std::string message;
    // Enterprise code, date and lines are all missing, so the default mode gives the first
    // sentence and CHECK=ALL gives three in that order.
    auto bare = record("", {}, TDateTime(0.0));
    EXPECT_FALSE(bare->Verify("", message));
    EXPECT_EQ(message, "被投资企业统一社会信用代码不能为空。");
    // The string still holds the text of the call before, so this also requires Verify to replace
    // the message and not append to it.
    EXPECT_FALSE(bare->Verify("CHECK=ALL", message));
    EXPECT_EQ(message, "被投资企业统一社会信用代码不能为空。股权转让时间不能为空。明细信息未填写。");
    // MinDateTime counts as no date, just as the zero date of the bare record does.
    EXPECT_FALSE(record("91", {line("C1")}, MinDateTime)->Verify("", message));
    EXPECT_EQ(message, "股权转让时间不能为空。");

    auto negative = record("91", {line("C1")});
    // A capital of -1 is refused with the text for a missing value, yet the last record of this
    // test passes without its capital ever being set.
    negative->SetBTZQYZCZB(money("-1"));
    EXPECT_FALSE(negative->Verify("", message));
    EXPECT_EQ(message, "被投资企业注册资本（投资额）不能为空。");

    // Lines that differ only in amounts are the same transfer twice.
    auto twice = line("C1");
    twice->SetCRF_GQYZ(money("1"));
    // Row numbers count from 1 and the later of two equal lines is the one reported: row 1 gets no
    // text, row 2 repeats it, and row 3 fails on its ratio of 0. Row texts are joined with CR LF.
    auto dup = record("91", {line("C1"), twice, line("C2", "0")});
    EXPECT_FALSE(dup->Verify("CHECK=ALL", message));
    EXPECT_EQ(message, "【行2】填写的明细数据重复，请修改。\r\n【行3】转让股权占企业总股份比重需介于0和100%。");
    // These two lines differ in the contract number alone, which is enough to make them separate
    // transfers.
    EXPECT_TRUE(record("91", {line("C1"), line("C2")})->Verify("", message)) << message;
}

TEST_F(EquityRecordChecks, FillStatesPersonCountsEqualityAndDeepCopies) {
    ComPtr<IGQZR_Items> list = MakeAs<IGQZR_Items, TFJM_GQZR_Items>();
    EXPECT_EQ(list->GetFillState(), kGQZRStateEmpty);
    // Record b has an enterprise and a date but no lines, and the list still counts as unfilled
    // with it. Adding a, which has a line, moves the list to incomplete and not to filled, because
    // b still lacks one.
    auto a = record("91", {line("C1")}), b = record("92", {});
    list->Add(b.get());
    EXPECT_EQ(list->GetFillState(), kGQZRStateUnfilled);
    list->Add(a.get());
    EXPECT_EQ(list->GetFillState(), kGQZRStateIncomplete);
    EXPECT_EQ(list->GetPersonCount(), 1);  // neither has a payee: one empty id

    ComPtr<IGQZR_Item> copy;
    a->Clone(copy);
    EXPECT_TRUE(copy->IsEqual(a.get()));
    ComPtr<IGQZR_MXItems> copied, original;
    copy->GetMXItems(copied);
    a->GetMXItems(original);
    ComPtr<IGQZR_MXItem> first;
    copied->GetItem(0, first);
    EXPECT_EQ(original->IndexOf(first.get()), -1);  // a copy, not the same line
    // The added line must reach the copy alone. If both records shared one list they would still
    // compare equal, so this checks the depth of the copy as well as that IsEqual looks at the
    // lines.
    copied->Add(line("C2").get());
    EXPECT_FALSE(copy->IsEqual(a.get()));
    EXPECT_TRUE(queryAs<IFJM_GQZR_Item>(copy.get()));
}

TEST(EquityWorkbookNames, APayeesTextsNeverLeaveTheFolderAndASecondRecordGetsItsOwnName) {
    // The last argument counts from 0: the first workbook gets no suffix, and index 1 gives _2. A
    // folder that already ends in a slash does not get a second one.
    EXPECT_EQ(TGQZRFB_ManagerBase::WorkbookName("/tmp/out", "张三", "居民身份证", "1101", "202003", 0),
              "/tmp/out/张三_居民身份证_1101_202003_个人股东股权转让信息表.xlsx");
    EXPECT_EQ(TGQZRFB_ManagerBase::WorkbookName("/tmp/out/", "张三", "居民身份证", "1101", "202003", 1),
              "/tmp/out/张三_居民身份证_1101_202003_个人股东股权转让信息表_2.xlsx");
    // The last slash must be at position 8, right behind /tmp/out, so the slashes in the payee's
    // name did not survive into the file name.
    const std::string sly = TGQZRFB_ManagerBase::WorkbookName("/tmp/out", "../../etc/x", "t", "n", "202003", 0);
    EXPECT_EQ(sly.rfind('/'), std::string("/tmp/out").size()) << sly;
}

// ---- the manager over the database ------------------------------------------------------------------

class TestEquityManager : public TFJM_GQZRFB_Manager {
protected:
    // A fixed month keeps the results independent of the day the tests run.
    std::string ScheduleMonth() override { return kMonth; }
};

class EquityManagerTest : public ScheduleTest {
protected:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        // The tables hold the stored records, their lines and the income records that Init pairs
        // them with.
        SetUpTables({"QWT_FJM_GQZRFB", "QWT_FJM_GQZR_MXB", "QWT_FJM_FLDSDB"});
        // Has to be read before a case calls income(), which falls back on this code when it is
        // given none.
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->Get0905DM(equityCode_);
        manager_ = makeCom<TestEquityManager>();
    }
    void TearDown() override {
        // Two cases create this trigger under the same name, so one left behind would make the
        // next CREATE TRIGGER fail. The others never create it, hence IF EXISTS.
        exec("DROP TRIGGER IF EXISTS gqzr_refuse");
        ScheduleTest::TearDown();
    }
    // Puts an income record straight into its table, for the test agent and month. The arguments
    // are pasted into the SQL text, so they must not contain a quote.
    void income(const std::string& wyid, const std::string& nsrid, const std::string& sdxm = "") {
        exec("INSERT INTO QWT_FJM_FLDSDB (WYID, KJYWRID, NSRID, SDYF, SDXM) VALUES ('" + wyid + "', " +
             std::to_string(TestEnv::AgentId) + ", '" + nsrid + "', '" + kMonth + "', '" +
             (sdxm.empty() ? equityCode_ : sdxm) + "')");
    }
    // Reads the last error of manager_ only; a second manager made inside a case keeps its own.
    std::string error() {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        return text;
    }
    ComPtr<IGQZR_Items> items() {
        ComPtr<IGQZR_Items> out;
        manager_->GetItems(out);
        return out;
    }
    ComPtr<IGQZR_Item> itemOf(const std::string& wyid) {
        ComPtr<IGQZR_Item> out;
        items()->FindByWYID(wyid, out);
        return out;
    }
    // Reads the tables directly, past the manager, and gives one string for each row with its
    // columns joined by a bar, such as 10|C2.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        for (const auto& row : QueryRows(TestEnv::get().db().get(), sql)) {
            std::string line;
            for (const auto& [k, v] : row) line += (line.empty() ? "" : "|") + v;
            out.push_back(line);
        }
        return out;
    }

    std::string equityCode_;
    ComPtr<TestEquityManager> manager_;
};

TEST_F(EquityManagerTest, InitPairsTheMonthsIncomeRecordsAndSetsLostRecordsApart) {
    enrol("GQ01", "张三", "110101199001010011");
    enrol("GQ02", "李四", "110101199001010022", 1);  // not in normal state
    income("W1", "GQ01");
    income("W2", "GQ02");
    income("W3", "GQ09");  // not in the register
    income("W4", "GQ01", "0904");  // not equity transfer
    // A stored record whose income record is gone, with a line.
    auto gone = record("91", {line("C9")});
    // Agent and month are set as they are for the income rows, so the only thing that sets this
    // record apart is its id W0, which no income record has.
    gone->SetKJYWRID(TestEnv::AgentId);
    gone->SetSDYF(kMonth);
    gone->SetGQZRWYID("W0");
    ASSERT_EQ(manager_->SaveObject(gone.get(), false), 0) << error();

    ASSERT_TRUE(manager_->Init(0, nullptr)) << error();
    // Of the four income records only W1 is left: W2 falls out by the payee's state, W3 by the
    // missing registration and W4 by its income code.
    ASSERT_EQ(items()->GetCount(), 1);
    auto w1 = itemOf("W1");
    ASSERT_TRUE(w1);
    std::string xm;
    w1->GetXM(xm);
    EXPECT_EQ(xm, "张三");
    EXPECT_EQ(w1->GetTag(), 0);
    // W1 has an income record but nothing stored yet, so it comes into the list without lines.
    EXPECT_EQ(items()->GetFillState(), kGQZRStateUnfilled);
    ComPtr<IGQZR_Items> lost;
    manager_->GetLostItems(lost);
    ASSERT_EQ(lost->GetCount(), 1);
    ComPtr<IGQZR_Item> l;
    lost->GetItem(0, l);
    ComPtr<IGQZR_MXItems> lostLines;
    l->GetMXItems(lostLines);
    // Line C9 was stored with the record, but a lost record is handed out without its lines.
    EXPECT_EQ(lostLines->GetCount(), 0);
    EXPECT_EQ(manager_->GetCanDeclare(), 1);
}

TEST_F(EquityManagerTest, ARecordAndItsLinesRoundTripAndAFailedSaveKeepsNothingOfIt) {
    enrol("GQ01", "张三", "110101199001010011");
    income("W1", "GQ01");
    ASSERT_TRUE(manager_->Init(0, nullptr)) << error();
    auto w1 = itemOf("W1");
    ASSERT_TRUE(w1);
    // Texts from the agent go into the tables as they are, quotes and all.
    w1->SetBTZQYKJYWRBM("91'; DROP TABLE QWT_FJM_GQZRFB; --");
    w1->SetBTZQYMC("甲公司");
    w1->SetBTZQYZCZB(money("1000000.5"));
    w1->SetGQZRSJ(encodeDate(2020, 3, 5));
    w1->SetGQZRGRSDSSBLX(1);
    ComPtr<IGQZR_MXItems> lines;
    w1->GetMXItems(lines);
    auto first = line("C'1", "12.3456");
    first->SetCRF_SFFQDYNS(true);
    first->SetCRF_BABH("BA1");
    lines->Add(first.get());
    lines->Add(line("C2").get());
    ASSERT_EQ(manager_->SaveObject(w1.get(), false), 0) << error();

    // A fresh manager can know the record only from the database, so the comparison below cannot
    // be met by the object still held in memory.
    auto reread = makeCom<TestEquityManager>();
    ASSERT_TRUE(reread->Init(0, nullptr));
    ComPtr<IGQZR_Items> list;
    reread->GetItems(list);
    ComPtr<IGQZR_Item> back;
    list->FindByWYID("W1", back);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsEqual(w1.get()));
    EXPECT_EQ(rows("SELECT CRF_ZRGQZQYZGFBZ, CRF_ZRHTBH FROM QWT_FJM_GQZR_MXB ORDER BY CRF_ZRHTBH"),
              (std::vector<std::string>{"12.3456|C'1", "10|C2"}));

    // The second line's insert fails: the record keeps its stored row and both old lines.
    exec("CREATE TRIGGER gqzr_refuse BEFORE INSERT ON QWT_FJM_GQZR_MXB WHEN NEW.CRF_ZRHTBH = 'BAD' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    w1->SetBTZQYMC("乙公司");
    lines->Add(line("BAD").get());
    EXPECT_EQ(manager_->SaveObject(w1.get(), false), -1);
    // The agent sees a general text; the trigger's own word does not come through.
    EXPECT_EQ(error(), "执行数据库操作失败，请联系主管税务机关。");
    EXPECT_EQ(rows("SELECT BTZQYMC FROM QWT_FJM_GQZRFB"), (std::vector<std::string>{"甲公司"}));
    EXPECT_EQ(rows("SELECT count(*) AS N FROM QWT_FJM_GQZR_MXB"), (std::vector<std::string>{"2"}));

    // Saving with the remove flag takes the row and its lines.
    lines->Delete(2);
    ASSERT_EQ(manager_->SaveObject(w1.get(), true), 0) << error();
    EXPECT_EQ(rows("SELECT count(*) AS N FROM QWT_FJM_GQZRFB"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(rows("SELECT count(*) AS N FROM QWT_FJM_GQZR_MXB"), (std::vector<std::string>{"0"}));
}

TEST_F(EquityManagerTest, AListSaveReportsHowManyOfItsRecordsWereSaved) {
    exec("CREATE TRIGGER gqzr_refuse BEFORE INSERT ON QWT_FJM_GQZR_MXB WHEN NEW.CRF_ZRHTBH = 'BAD' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ComPtr<IGQZR_Items> list;
    manager_->NewItems(list);
    // The records are built by hand and neither Init nor an income record is involved: saving a
    // list needs only the ids, agent and month set here. Only W2 carries the line that the trigger
    // refuses.
    for (const char* id : {"W1", "W2", "W3"}) {
        auto r = record("91", {line(std::string(id) == "W2" ? "BAD" : "C1")});
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(kMonth);
        r->SetGQZRWYID(id);
        list->Add(r.get());
    }
    // The result 1 means partly saved. W3 comes after the failed W2 and is stored all the same, so
    // each record stands or falls alone and one failure does not end the run.
    EXPECT_EQ(manager_->SaveObjects(list.get(), false, nullptr), 1);
    EXPECT_EQ(error(), "共处理【3】条数据，其中成功【2】。");
    EXPECT_EQ(rows("SELECT GQZRWYID FROM QWT_FJM_GQZRFB ORDER BY GQZRWYID"), (std::vector<std::string>{"W1", "W3"}));
    // GetItem hands out the list's own objects, so renaming the contracts here changes what the
    // next save sends. All three are then refused, and the result is -1 instead of 1.
    for (int i = 0; i < 3; ++i) {
        ComPtr<IGQZR_Item> r;
        list->GetItem(i, r);
        ComPtr<IGQZR_MXItems> l;
        r->GetMXItems(l);
        ComPtr<IGQZR_MXItem> only;
        l->GetItem(0, only);
        only->SetCRF_ZRHTBH("BAD");
    }
    EXPECT_EQ(manager_->SaveObjects(list.get(), false, nullptr), -1);
    // A missing list gives -1 as well; only the error text tells it from a save in which every
    // record failed.
    EXPECT_EQ(manager_->SaveObjects(nullptr, false, nullptr), -1);
    EXPECT_EQ(error(), "待保存数据不能为空。");
}

TEST_F(EquityManagerTest, EveryRecordGetsAWorkbookOfItsOwnThatASecondReaderOpens) {
    const std::string python = testsupport::PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    enrol("GQ01", "张三", "110101199001010011");
    enrol("GQ03", "王五", "110101199001010033");
    income("W1", "GQ01");
    income("W2", "GQ01");  // the same payee and month again
    income("W3", "GQ03", "0904");  // no equity transfer: no workbook
    ASSERT_TRUE(manager_->Init(0, nullptr)) << error();
    // W1 is edited in place and never saved. The export below gets a null list and so works on the
    // manager's own records, which is how these values reach the workbook.
    auto w1 = itemOf("W1");
    w1->SetBTZQYMC("甲公司");
    w1->SetBTZQYZCZB(money("1000000.5"));
    w1->SetGQZRSJ(encodeDate(2020, 3, 5));
    w1->SetGQZRGRSDSSBLX(2);
    ComPtr<IGQZR_MXItems> lines;
    w1->GetMXItems(lines);
    for (int i = 1; i <= 7; ++i) lines->Add(line(("C" + std::to_string(i)).c_str(), "12.5", 2, "北京").get());
    ComPtr<IGQZR_MXItem> l7;
    // Index 6 is the seventh line, the only one with the other relation code and with notes. Its
    // two notes print as one cell joined by a space, which is why the other six rows end in a lone
    // space.
    lines->GetItem(6, l7);
    l7->SetSRF_YGQCRFGX(2);
    l7->SetCRF_BZ("甲");
    l7->SetSRF_BZ("乙");

    const qwt::test::TempFolder tmp("gqzr_");
    const auto& dir = tmp.path();
    ASSERT_EQ(manager_->ExportObjects(nullptr, dir.string(), 0, nullptr), 0) << error();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory order is not defined. After sorting, names[0] is the workbook without a suffix,
    // W1's, because a dot sorts before an underscore.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"张三_居民身份证_110101199001010011_202003_个人股东股权转让信息表.xlsx",
                                               "张三_居民身份证_110101199001010011_202003_个人股东股权转让信息表_2.xlsx"}));
    // The script's cell helper takes column and row from 0, while openpyxl counts both from 1,
    // hence the added ones. Rows 10 to 16 are the seven lines.
    const char* script = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
cell = lambda c, r: ws.cell(row=r + 1, column=c + 1).value
print(cell(0, 1)); print(cell(3, 2)); print(cell(0, 7)); print(cell(3, 7)); print(cell(5, 7))
for r in range(10, 17):
    print('|'.join(str(cell(c, r)) for c in (0, 2, 4, 8, 10, 13, 14)))
print(cell(0, 18))
)";
    const std::string out =
        testsupport::RunPythonScript(python, dir, script, "'" + (dir / names[0]).string() + "'");
    // The transfer date has to be stored as text: a real date cell would come back from openpyxl
    // as a datetime and print with a time behind it.
    EXPECT_EQ(out,
              "所属期：2020年03月01日至2020年03月31日\n"
              "□纳税人申报 □扣缴义务人申报 □被投资企业申报\n"
              "甲公司\n1000000.5\n2020-03-05\n"
              "张三|C1|12.5|否|组织|直系亲属| \n"
              "张三|C2|12.5|否|组织|直系亲属| \n"
              "张三|C3|12.5|否|组织|直系亲属| \n"
              "张三|C4|12.5|否|组织|直系亲属| \n"
              "张三|C5|12.5|否|组织|直系亲属| \n"
              "张三|C6|12.5|否|组织|直系亲属| \n"
              "张三|C7|12.5|否|组织|非直系亲属|甲 乙\n"
              "谨声明：本表是根据国家税收法律法规及相关规定填报的，是真实的、可靠的、完整的。\n");
}

}  // namespace equity_schedule_cases
}  // namespace qwt::nonres::test
