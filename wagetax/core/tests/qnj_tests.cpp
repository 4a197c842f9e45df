// The annual one-off bonus record: one bonus a year, the wage check, the other-deduction checks
// and the totals.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/records/taxitem_qnj.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using qwt::testsupport::entryLines;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace {

// Each payee id in these tests starts with QNJT, because removeRows clears the bonus table by that
// prefix. A row saved under another prefix would stay in the database and count as a bonus in
// later tests.
constexpr const char* kPayeeId = "QNJT0001";

// Gives each test a bonus table without QNJT rows, a set of manager doubles and a payee. Saved
// bonuses go into the table through SQL, while the record under test exists only in memory and
// finds them through its own query.
class QnjTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        db_ = TestEnv::get().db();
        ASSERT_TRUE(db_);
        // The schema has to be there before removeRows, whose DELETE names the bonus table.
        EnsureWagetaxSchema(db_.get());
        // Clears what a run that broke off before its TearDown may have left behind.
        removeRows();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp stopped early, and db_ is still null if it
        // stopped before the connection was fetched.
        if (db_) removeRows();
    }

    // A bonus record of the environment's agent that passes every check of the base.
    ComPtr<TQWT_YKYJ_TaxItemQNJ> record(const std::string& sdyf = "202406", const char* sre = "10000") {
        // The defaults are chosen so that Verify returns 0 with no entries. A test then changes
        // one thing and can put every entry it sees down to that change. No save tag is set, so
        // the comparison with other months stays out until a test sets SAVETYPE=INSERT.
        auto r = makeCom<TQWT_YKYJ_TaxItemQNJ>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(sdyf);
        r->SetKJYF(sdyf);
        r->SetSDXM("0103");
        r->SetSRE(money(sre));
        r->SetNSRID(kPayeeId);
        r->SetNsrItem(payee_.get());
        return r;
    }

    ComPtr<IQWT_YKYJ_BQQTKC> deductions(TQWT_YKYJ_TaxItemQNJ* r) {
        ComPtr<IQWT_YKYJ_BQQTKC> q;
        // This is the record's own deductions object, not a copy: amounts set through the returned
        // pointer are what Verify and the totals of the record read afterwards.
        r->GetBQQTKC(q);
        return q;
    }

    // A saved bonus row, written the way the item manager saves one.
    void insertBonus(std::int32_t agent, const std::string& nsrid, const std::string& sdyf) {
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        ASSERT_TRUE(cmd);
        cmd->BindInt64(1, agent);
        cmd->BindText(2, nsrid);
        cmd->BindText(3, sdyf);
        // Item code and amount are fixed in the text, since the tests vary only agent, payee and
        // month. The assertion ends this helper alone, so a failed insert marks the test as failed
        // but the test body runs on.
        ASSERT_TRUE(cmd->ExecSQL(
            "INSERT INTO QWT_YKYJ_QNJMXB (KJYWRID, NSRID, SDYF, SDXM, SRE) VALUES (?, ?, ?, '0103', 5000)"));
    }

    void removeRows() {
        ComPtr<IDBCommand> cmd;
        db_->NewCommand(0, cmd);
        cmd->BindText(1, "QNJT%");
        // The agent is left out of the condition on purpose: one test saves a row under AgentId +
        // 1, and that row has to go as well.
        cmd->ExecSQL("DELETE FROM QWT_YKYJ_QNJMXB WHERE NSRID LIKE ?");
    }

    ComPtr<IDBMechanism> db_;
    // Constructed with the fixture, so the doubles are in place before SetUp and before a record
    // looks for a manager. Tests change the table name, caption or presence of a manager through
    // this member.
    ManagerDoubles doubles_;
    ComPtr<INsrItem> payee_ = NewPayee(kPayeeId, "王五", "Q01");
};

// ---- one bonus a year ---------------------------------------------------------------------------

TEST_F(QnjTest, SecondBonusOfTheYearIsRefusedOnInsertAlone) {
    // The saved month is March 2024. Of the cases below only the insert for 202406 falls in the
    // same year, in another month and under the INSERT tag, so it alone gets the refusal.
    insertBonus(TestEnv::AgentId, kPayeeId, "202403");
    const std::string refusal = "SRE|Error|人员在[2024]年[03]月已填写[全年一次性奖金收入]信息。";
    struct Case {
        const char* sdyf;
        const char* tag;
        std::int32_t result;
        std::vector<std::string> expected;
    } cases[] = {
        // Refused, and the annuity value that would fail its own check is not looked at.
        {"202406", "SAVETYPE=INSERT;", -1, {refusal}},
        // The month of the saved bonus itself is the same record, not a second one.
        {"202403", "SAVETYPE=INSERT;", -1, {"BQQTKC.NJ|Error|数据项[年金]不可填写。"}},
        // Changes and imports are not compared with other months.
        {"202406", "SAVETYPE=UPDATE;", -1, {"BQQTKC.NJ|Error|数据项[年金]不可填写。"}},
        {"202406", "SAVETYPE=IMPORT_EXCEL;", -1, {"BQQTKC.NJ|Error|数据项[年金]不可填写。"}},
        {"202406", "", -1, {"BQQTKC.NJ|Error|数据项[年金]不可填写。"}},
        // Another year.
        {"202506", "SAVETYPE=INSERT;", -1, {"BQQTKC.NJ|Error|数据项[年金]不可填写。"}},
    };
    for (const auto& c : cases) {
        auto r = record(c.sdyf);
        // An annuity of 1 is not allowed on a bonus, so Verify returns -1 in every case. The entry
        // lines therefore carry the proof: they show whether the year check ended the run or the
        // deduction checks were reached.
        deductions(r.get())->SetNJ(money("1"));
        r->SetTag(c.tag);
        EXPECT_EQ(r->Verify(""), c.result) << c.sdyf << " " << c.tag;
        EXPECT_EQ(entryLines(r.get()), c.expected) << c.sdyf << " " << c.tag;
    }
}

TEST_F(QnjTest, OnlyTheAgentsOwnRowsOfThePayeeCount) {
    // Two near misses: the same payee under another agent, and another payee under the same agent.
    // A query that left out either condition would find one of them and return -1.
    insertBonus(TestEnv::AgentId + 1, kPayeeId, "202403");
    insertBonus(TestEnv::AgentId, "QNJT0002", "202403");
    auto r = record();
    // Starts with text in it to show that a check without a finding empties the message instead of
    // leaving it as it was.
    std::string message = "stale";
    EXPECT_EQ(r->CheckQnjExist(message), 0);
    EXPECT_EQ(message, "");
    r->SetTag("SAVETYPE=INSERT;");
    EXPECT_EQ(r->Verify("7"), 0);
}

TEST_F(QnjTest, OnlyTheOtherMonthsOfTheRecordsYearCount) {
    struct Case {
        const char* saved;
        std::int32_t result;
        const char* message;
    } cases[] = {
        {"202401", -1, "人员在[2024]年[01]月已填写[全年一次性奖金收入]信息。"},
        {"202412", -1, "人员在[2024]年[12]月已填写[全年一次性奖金收入]信息。"},
        {"202312", 0, ""},
        {"202501", 0, ""},
        {"202406", 0, ""},
    };
    for (const auto& c : cases) {
        // Each case needs its own row as the only one. Were the 202401 row still there, the 202312
        // case would find it and return -1 instead of 0.
        removeRows();
        insertBonus(TestEnv::AgentId, kPayeeId, c.saved);
        // The record stays at 202406 while the saved month moves. 202401 and 202412 are the ends
        // of its year, 202312 and 202501 the months just outside, and 202406 is its own month,
        // which is not a second bonus.
        auto r = record("202406");
        std::string message;
        EXPECT_EQ(r->CheckQnjExist(message), c.result) << c.saved;
        EXPECT_EQ(message, c.message) << c.saved;
    }
}

TEST_F(QnjTest, TableAndCaptionComeFromTheBonusManagerOrItsDefaults) {
    insertBonus(TestEnv::AgentId, kPayeeId, "202411");
    auto r = record();
    std::string message;
    // The manager's caption goes between the second pair of brackets of the message, so a changed
    // caption must show up there.
    doubles_.qnj->caption = "奖金";
    EXPECT_EQ(r->CheckQnjExist(message), -1);
    EXPECT_EQ(message, "人员在[2024]年[11]月已填写[奖金]信息。");

    // With the manager gone the saved row is still found, which shows that the default table name
    // is the real bonus table, and the message returns to the default caption.
    doubles_.remove(static_cast<int>(YkyjManagerKind::QNJ));
    EXPECT_EQ(r->CheckQnjExist(message), -1);
    EXPECT_EQ(message, "人员在[2024]年[11]月已填写[全年一次性奖金收入]信息。");
}

TEST_F(QnjTest, QueryThatCannotRunRefusesTheInsert) {
    auto r = record();
    r->SetTag("SAVETYPE=INSERT;");
    std::string message;
    // A table the database does not have, and a name that is no plain table name.
    for (const char* table : {"QWT_YKYJ_NO_SUCH_TABLE", "QWT_YKYJ_QNJMXB WHERE 1=0 --"}) {
        // The second name begins with a table that does exist, so its failure shows that the name
        // is refused as a whole and not cut down to its usable part.
        doubles_.qnj->tableName = table;
        EXPECT_EQ(r->CheckQnjExist(message), -1) << table;
        EXPECT_EQ(message, "查询数据库信息失败。") << table;
        EXPECT_EQ(r->Verify(""), -1) << table;
        // The same record is verified in both passes and holds exactly one entry each time, so
        // entries from an earlier Verify do not pile up.
        EXPECT_EQ(entryLines(r.get()), std::vector<std::string>{"SRE|Error|查询数据库信息失败。"}) << table;
    }
}

// ---- the checks of the other deductions ---------------------------------------------------------

TEST_F(QnjTest, OtherDeductionChecks) {
    using Setup = std::function<void(TQWT_YKYJ_TaxItemQNJ*, IQWT_YKYJ_BQQTKC*)>;
    // Shared by both health insurance cases: the item is refused on a bonus whatever its amount,
    // and the cap only decides whether a hint comes before the refusal. 200.00 gives the refusal
    // alone, 200.01 the hint and then the refusal.
    const std::string syjkbxBanned = "BQQTKC.SYJKBX|Error|数据项[商业健康保险费]不可填写。";
    struct Case {
        const char* name;
        Setup setup;
        std::int32_t result;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing entered", [](auto*, auto*) {}, 0, {}},
        {"basic deduction is no other deduction",
         [](auto*, auto* q) { q->SetJCFY(money("50000")); }, 0, {}},
        {"health insurance at the cap", [](auto*, auto* q) { q->SetSYJKBX(money("200.00")); }, -1, {syjkbxBanned}},
        {"health insurance above the cap",
         [](auto*, auto* q) { q->SetSYJKBX(money("200.01")); },
         -1,
         {"BQQTKC.SYJKBX|Hint|填写的[商业健康保险费]超过上限[200.00]元，请注意。", syjkbxBanned}},
        {"other without remark", [](auto*, auto* q) { q->SetQT(money("0.01")); }, -1,
         {"BZ|Error|根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。"}},
        {"other with remark",
         [](auto* r, auto* q) {
             // 100 stays below the income of 10000, so with the remark filled in nothing is left
             // to object to.
             q->SetQT(money("100"));
             r->SetBZ("工会会费");
         },
         0, {}},
        {"deductions above the income",
         [](auto* r, auto* q) {
             // One cent above the record's income of 10000. The remark is there only to keep the
             // missing-remark error out of the expected list.
             q->SetQT(money("10000.01"));
             r->SetBZ("x");
         },
         -1, {"SRE|Error|本期其他扣除不能大于收入，请检查。"}},
        {"negative amounts",
         [](auto*, auto* q) {
             // Both amounts are below zero and each gets its own entry. The negative other
             // deduction does not ask for a remark, although this record has none.
             q->SetJCFY(money("-0.01"));
             q->SetQT(money("-1"));
         },
         -1, {"BQQTKC.JCFY|Error|项目[减除费用]不能小于零！", "BQQTKC.QT|Error|项目[其他]不能小于零！"}},
        {"other above the bound",
         [](auto* r, auto* q) {
             q->SetQT(Currency::fromRaw(99999999999999999LL + 1));
             r->SetBZ("x");
             // The income is raised to the same amount as the deduction. Left at 10000 it would be
             // smaller than the deduction and add the error about deductions above the income; the
             // price is a range error for the income itself.
             r->SetSRE(Currency::fromRaw(99999999999999999LL + 1));
         },
         -1,
         {"SRE|Error|项目[收入]数据超过了最大范围，请检查！", "BQQTKC.QT|Error|项目[其他]数据超过了最大范围，请检查！"}},
        {"items a bonus may not carry",
         [](auto*, auto* q) {
             q->SetNJ(money("1"));
             q->SetSYYLBX(money("2"));
             q->SetYXKCDSF(money("3"));
             // The negative amount gets the same refusal as the positive ones and no entry about
             // being below zero, so for these items any value other than zero counts as filled in.
             q->SetZYCB(money("-4"));
         },
         -1,
         {"BQQTKC.NJ|Error|数据项[年金]不可填写。", "BQQTKC.SYYLBX|Error|数据项[税延养老保险费]不可填写。",
          "BQQTKC.YXKCDSF|Error|数据项[允许扣除的税费]不可填写。", "BQQTKC.ZYCB|Error|数据项[展业成本]不可填写。"}},
    };
    for (const auto& c : cases) {
        auto r = record();
        // A fresh record for each case keeps amounts and remarks of one case out of the next. The
        // temporary pointer to the deductions lives until the setup call returns.
        c.setup(r.get(), deductions(r.get()).get());
        EXPECT_EQ(r->Verify("3"), c.result) << c.name;
        EXPECT_EQ(entryLines(r.get()), c.expected) << c.name;
    }
}

TEST_F(QnjTest, BaseChecksComeFirstAndTheBonusChecksStillRun) {
    // An income of 0 fails twice: once because it is not above zero, and once because the
    // deduction of 1 set below is larger than it. Together with the missing payee and the refused
    // item that makes four entries, in the order the checks run.
    auto r = record("202406", "0");
    r->SetNsrItem(nullptr);
    deductions(r.get())->SetZYCB(money("1"));
    EXPECT_EQ(r->Verify(""), -1);
    EXPECT_EQ(entryLines(r.get()), (std::vector<std::string>{
                                    "XM|Error|纳税人信息不全，系统不能保存，请检查。",
                                    "SRE|Error|收入不能小于等于零，请检查。",
                                    "SRE|Error|本期其他扣除不能大于收入，请检查。",
                                    "BQQTKC.ZYCB|Error|数据项[展业成本]不可填写。",
                                }));
}

// ---- the wage check -----------------------------------------------------------------------------

TEST_F(QnjTest, WageCheckLoadsThePayeesNormalWages) {
    using Setup = std::function<void(ManagerDoubles&)>;
    auto wage = [](const char* nsrid, const char* sdxm) {
        // The record is made without a payee object and gets only an id, so the wage check has to
        // match on NSRID and SDXM.
        auto w = NewRecord(nullptr, sdxm, money("8000"));
        w->SetNSRID(nsrid);
        return ComPtr<IQWT_YKYJ_TaxItem>(w.get());
    };
    struct Case {
        const char* name;
        Setup setup;
        std::int32_t result;
        const char* message;
    } cases[] = {
        {"wages found", [&](ManagerDoubles& d) { d.gzxj->records = {wage("QNJT0002", "0101"), wage(kPayeeId, "0101")}; },
         0, ""},
        {"only another payee's wages or another item",
         [&](ManagerDoubles& d) { d.gzxj->records = {wage("QNJT0002", "0101"), wage(kPayeeId, "0103")}; }, -1,
         "检测到该人员不存在工资薪金数据，请先填写。"},
        {"load fails",
         [&](ManagerDoubles& d) {
             // The right wage record is present here, so the -1 can only come from the failed
             // load, and the message must be the manager's own text instead of the one about
             // missing wages.
             d.gzxj->records = {wage(kPayeeId, "0101")};
             d.gzxj->loadResult = -1;
             d.gzxj->errorText = "读取工资薪金数据失败";
         },
         -1, "读取工资薪金数据失败"},
        {"no wage manager", [](ManagerDoubles& d) { d.remove(static_cast<int>(YkyjManagerKind::GZXJ)); }, -1,
         "创建所得项目管理接口失败！"},
    };
    for (const auto& c : cases) {
        // New doubles for every case, so that a removed manager or a failing load result does not
        // carry over to the next one.
        ManagerDoubles doubles;
        c.setup(doubles);
        auto r = record();
        std::string message = "stale";
        EXPECT_EQ(r->CheckGzxjExist(message), c.result) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

// Remembers what the record asked the wage manager for.
class RecordingWages : public FakeItemManager<IQWT_YKYJ_TaxItemManagerGZXJ> {
public:
    std::string nsrid, sdxm;
    // Stays false when no condition is passed, so a load without a condition fails the test as
    // well.
    bool precise = false;
    std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear, IQWT_YKYJ_TaxItems* rejected,
                             IProgressView* progress, IQWT_YKYJ_TaxQueryCondition* condition,
                             bool checkPayees) override {
        // The condition is read during the call and its values are copied, so the test does not
        // depend on the condition object living longer than the load.
        if (condition) {
            condition->GetNSRID(nsrid);
            condition->GetSDXM(sdxm);
            precise = condition->GetPreciseQuery();
        }
        // Hands on to the fake, so recording does not change what the wage check gets back.
        return FakeItemManager::LoadObjects(items, clear, rejected, progress, condition, checkPayees);
    }
};

TEST_F(QnjTest, WageCheckAsksForThePayeeExactlyAndTheNormalWageCode) {
    auto wages = makeCom<RecordingWages>();
    SetManagerConstructor(YkyjManagerKind::GZXJ,
                          [wages]() { return ComPtr<IInterface>(static_cast<IInterface*>(wages.get())); });
    // Comes after the new constructor is set, so that the next lookup builds the wage manager from
    // it instead of using one that already exists.
    ReleaseCategoryManagers();
    auto r = record();
    std::string message;
    // No wage records were put into the double, so the check fails for lack of wages; what matters
    // here is the query it sent.
    EXPECT_EQ(r->CheckGzxjExist(message), -1);
    EXPECT_EQ(message, "检测到该人员不存在工资薪金数据，请先填写。");
    // A loose match would let another payee's wages, whose id merely contains this one, count.
    EXPECT_TRUE(wages->precise);
    EXPECT_EQ(wages->nsrid, kPayeeId);
    EXPECT_EQ(wages->sdxm, "0101");
}

// ---- totals, reset and copy ---------------------------------------------------------------------

TEST_F(QnjTest, TotalsResetAndCopy) {
    auto r = record();
    auto q = deductions(r.get());
    EXPECT_FALSE(q->GetTJJCFY());
    // Each amount is a different power of two, so a total shows exactly which items went into it:
    // 1+2+4+8+16+32 = 63 for the six deductions without JCFY, and 1+2+4+8 = 15 for the four that a
    // copy takes.
    q->SetNJ(money("1"));
    q->SetSYJKBX(money("2"));
    q->SetSYYLBX(money("4"));
    q->SetQT(money("8"));
    q->SetYXKCDSF(money("16"));
    q->SetZYCB(money("32"));
    q->SetJCFY(money("5000"));
    r->SetDYGZ(money("3000"));
    r->SetDYGZJCFY(money("3000"));
    r->SetYGZXJSDYJCFYECE(money("2000"));
    EXPECT_EQ(r->GetKCJJCHJ(), money("63"));
    // 5000 of JCFY plus 8 of QT. The wage figures of 3000 and 2000 are in neither total.
    EXPECT_EQ(r->GetQTJE(), money("5008"));
    std::string text;
    r->GetPropValueByName("KCJJCHJ", text);
    EXPECT_EQ(text, "63.00");
    r->GetPropValueByName("BQQTKC.QT", text);
    EXPECT_EQ(text, "8.00");

    // A copy takes the wage figures and four of the other deductions, never JCFY, YXKCDSF, ZYCB.
    auto copy = makeCom<TQWT_YKYJ_TaxItemQNJ>();
    copy->CopyFrom(r.get());
    auto cq = deductions(copy.get());
    EXPECT_EQ(copy->GetDYGZ(), money("3000"));
    EXPECT_EQ(copy->GetYGZXJSDYJCFYECE(), money("2000"));
    EXPECT_EQ(cq->GetNJ() + cq->GetSYJKBX() + cq->GetSYYLBX() + cq->GetQT(), money("15"));
    EXPECT_EQ(cq->GetJCFY(), Currency());
    EXPECT_EQ(cq->GetYXKCDSF() + cq->GetZYCB(), Currency());
    // A source without other deductions gives no amount text: the conversion error reaches the caller.
    EXPECT_THROW(copy->CopyFrom(NewRecord(payee_.get(), "0101", money("1")).get()), std::invalid_argument);

    // Reset empties the entered deductions and keeps the basic deduction.
    r->Reset();
    EXPECT_EQ(r->GetSRE(), Currency());
    // q was fetched before the reset and is read after it, so Reset has to empty the existing
    // deductions object. The total is zero while JCFY still holds 5000, because JCFY is not part
    // of it.
    EXPECT_EQ(q->GetBQQTKCHJ(), Currency());
    EXPECT_EQ(q->GetJCFY(), money("5000"));
    EXPECT_EQ(r->GetDYGZ(), money("3000"));
}

}  // namespace
}  // namespace qwt::wagetax::test
