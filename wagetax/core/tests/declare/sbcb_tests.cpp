// The declaration sub-table: the default row of a month and item, an insert that finds its row
// becoming its update, updates and deletes by key, saves of a list in one transaction, the
// refusal of an unknown save type, and outside texts taken literally. Also the declaration unit:
// once started, the category manager and the service getter hand out the real managers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/declare/sbcb.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/tests/category_slots.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TextRow;

namespace sbcb_cases {  // named: batched compilation puts other files beside this one

using Row = TextRow;

// Reads the table directly instead of through the manager, so a save is judged by what was stored.
// The ordering by agent, month and item makes stored[0] predictable.
std::vector<Row> sbcbRows(const std::string& where = "") {
    return QueryRows(TestEnv::get().db().get(), "SELECT * FROM QWT_YKYJ_SBCB " + where + " ORDER BY KJYWRID, SDYF, SDXM");
}

// Builds an item in memory only; nothing reaches the table until it is saved. The one month fills
// both SDYF and KJYF, and fields not set here keep what the constructor gave them.
ComPtr<IQWT_YKYJ_SBCBItem> row(const std::string& sdyf, const std::string& sdxm, const char* sre = "0",
                               std::int32_t agent = TestEnv::AgentId) {
    auto r = makeCom<TQWT_YKYJ_SBCBItem>();
    r->SetKJYWRID(agent);
    r->SetSDYF(sdyf);
    r->SetKJYF(sdyf);
    r->SetSDXM(sdxm);
    r->SetSRE(money(sre));
    r->SetGXBZ(1);
    return r;
}

// Gives each test a fresh manager and an empty table in the shared test database. The refusing
// trigger is dropped both before and after a test, because a test that stops early at an ASSERT
// never reaches its own DROP.
class SBCBTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        // The schema comes before the DELETE, which needs the table to exist.
        EnsureDeclareSchema(TestEnv::get().db().get());
        exec("DROP TRIGGER IF EXISTS sbcb_refuse");
        exec("DELETE FROM QWT_YKYJ_SBCB");
        manager_ = makeCom<TQWT_YKYJ_SBCBManager>();
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp was skipped or failed, so the database is
        // touched only if the environment is up.
        if (!TestEnv::get().ok()) return;
        exec("DROP TRIGGER IF EXISTS sbcb_refuse");
        exec("DELETE FROM QWT_YKYJ_SBCB");
    }
    // Fetches the manager's current error text and, if asked, its code. Where it is streamed into
    // an assertion it runs only when that assertion fails.
    std::string error(std::int32_t* code = nullptr) {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        if (code) *code = e->GetErrorCode();
        return text;
    }
    ComPtr<TQWT_YKYJ_SBCBManager> manager_;
};

TEST_F(SBCBTest, AMonthAndItemWithoutARowReadAsADefaultRowAndNothingIsWritten) {
    ComPtr<IQWT_YKYJ_SBCBItem> item;
    // The table is empty, yet the read succeeds: the item carries the current agent and the month
    // and item asked for, with zero counts and amounts.
    ASSERT_EQ(manager_->GetSBCBItem(item, "201905", "0101"), 0);
    ASSERT_TRUE(item);
    std::string text;
    EXPECT_EQ(item->GetKJYWRID(), TestEnv::AgentId);
    item->GetSDYF(text);
    EXPECT_EQ(text, "201905");
    item->GetKJYF(text);
    EXPECT_EQ(text, "201905");
    item->GetSDXM(text);
    EXPECT_EQ(text, "0101");
    EXPECT_EQ(item->GetSBRC(), 0);
    EXPECT_EQ(item->GetSBRS(), 0);
    EXPECT_EQ(item->GetSRE(), Currency());
    EXPECT_EQ(item->GetKCJJCHJ(), Currency());
    EXPECT_EQ(item->GetMSSD(), Currency());
    EXPECT_EQ(item->GetYBTSE(), Currency());
    EXPECT_EQ(item->GetGXBZ(), 1);
    ComPtr<IErrorInfo> own;
    item->GetErrorInfo(own);
    EXPECT_TRUE(own);
    EXPECT_TRUE(sbcbRows().empty());

    ComPtr<IQWT_YKYJ_SBCBItems> list;
    ASSERT_EQ(manager_->GetSBCBItems(list, "201905"), 0);
    // Unlike the single read, the list read has no default: a month without rows returns 0 with a
    // null list, so a caller must test the pointer and not just the result.
    EXPECT_FALSE(list);
}

TEST_F(SBCBTest, AnInsertOfAStoredRowUpdatesItByKeyWithTwoDecimalAmounts) {
    ComPtr<IQWT_YKYJ_SBCBItem> item;
    ASSERT_EQ(manager_->GetSBCBItem(item, "201905", "0101"), 0);
    item->SetSBRC(3);
    item->SetSBRS(2);
    // Amounts are rounded to two decimals on the way to the table: 1234.5678 is stored as 1234.57,
    // and the half in 10.005 goes up to 10.01.
    item->SetSRE(money("1234.5678"));
    item->SetKCJJCHJ(money("10.005"));
    item->SetMSSD(money("0.01"));
    ASSERT_EQ(manager_->SaveObject(item.get(), "SAVETYPE=INSERT;", nullptr), 0) << error();
    auto stored = sbcbRows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SBRC"], "3");
    EXPECT_EQ(stored[0]["SBRS"], "2");
    // Compared as money rather than as text, so the way the database writes the number does not
    // matter.
    EXPECT_EQ(money(stored[0]["SRE"].c_str()), money("1234.57"));
    EXPECT_EQ(money(stored[0]["KCJJCHJ"].c_str()), money("10.01"));
    EXPECT_EQ(stored[0]["GXBZ"], "1");

    // The item managers' refresh: fetch the row, set the totals, save with INSERT again.
    ComPtr<IQWT_YKYJ_SBCBItem> again;
    ASSERT_EQ(manager_->GetSBCBItem(again, "201905", "0101"), 0);
    // The second fetch finds the stored row instead of making a default one, so it shows the
    // rounded 1234.57 and not the 1234.5678 first set.
    EXPECT_EQ(again->GetSRE(), money("1234.57"));
    EXPECT_EQ(again->GetSBRC(), 3);
    again->SetSBRC(5);
    again->SetSRE(money("99.99"));
    again->SetYBTSE(money("-1.50"));
    ASSERT_EQ(manager_->SaveObject(again.get(), "SAVETYPE=INSERT", nullptr), 0) << error();
    stored = sbcbRows();
    ASSERT_EQ(stored.size(), 1u) << "updated, not a second row";
    EXPECT_EQ(stored[0]["SBRC"], "5");
    EXPECT_EQ(money(stored[0]["SRE"].c_str()), money("99.99"));
    EXPECT_EQ(money(stored[0]["YBTSE"].c_str()), money("-1.50"));

    // Another item of the month is a row of its own; a delete takes only its key.
    ASSERT_EQ(manager_->SaveObject(row("201905", "0103", "5").get(), "SAVETYPE=UPDATE", nullptr), 0);
    // The UPDATE above returned 0 although it matched nothing, so a result of 0 does not prove
    // that a row was changed.
    EXPECT_EQ(sbcbRows().size(), 1u) << "an update of a row that is not there adds none";
    ASSERT_EQ(manager_->SaveObject(row("201905", "0103", "5").get(), "SAVETYPE=INSERT", nullptr), 0);
    ASSERT_EQ(sbcbRows().size(), 2u);
    // This item has an income of 0 while the stored row has 99.99; the delete still finds it,
    // because only the key counts.
    ASSERT_EQ(manager_->SaveObject(row("201905", "0101").get(), "SAVETYPE=DELETE", nullptr), 0);
    stored = sbcbRows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["SDXM"], "0103");
}

TEST_F(SBCBTest, AnUnknownSaveTypeFailsTheRowWithItsReasonAndSavesNothing) {
    // An unknown value, no parameters at all, and a wrong parameter name are each refused; there
    // is no default save type.
    for (const char* params : {"SAVETYPE=MERGE;", "", "TYPE=INSERT"}) {
        SCOPED_TRACE(params);
        // Starts at 0 so that the 1 expected below can only have come from the error info.
        std::int32_t code = 0;
        EXPECT_EQ(manager_->SaveObject(row("201905", "0101", "1").get(), params, nullptr), -1);
        const std::string text = error(&code);
        EXPECT_EQ(code, 1);
        EXPECT_NE(text.find("保存类型无效"), std::string::npos) << text;
        EXPECT_NE(text.find(params), std::string::npos) << text;
    }
    EXPECT_TRUE(sbcbRows().empty());
    // A save type in other letters is the same type.
    EXPECT_EQ(manager_->SaveObject(row("201905", "0101", "1").get(), "savetype=insert", nullptr), 0);
    EXPECT_EQ(sbcbRows().size(), 1u);
}

TEST_F(SBCBTest, AListIsSavedWholeOrNotAtAll) {
    ComPtr<IQWT_YKYJ_SBCBItems> list;
    manager_->NewSBCBItems(list);
    // Nothing to save counts as a failure, for an empty list and for a null one alike.
    EXPECT_EQ(manager_->SaveObjects(list.get(), "SAVETYPE=INSERT"), -1) << "an empty list";
    EXPECT_EQ(manager_->SaveObjects(nullptr, "SAVETYPE=INSERT"), -1);

    list->Add(row("201905", "0101", "1").get());
    list->Add(row("201905", "0103", "2").get());
    list->Add(row("201905", "0109", "3").get());
    // In SQLite, RAISE(ABORT) undoes only the failing statement and leaves the transaction open
    // with its earlier changes. Rows 0101 and 0103 would therefore survive unless SaveObjects
    // rolled them back itself, which is what the empty table below shows.
    exec("CREATE TRIGGER sbcb_refuse BEFORE INSERT ON QWT_YKYJ_SBCB WHEN NEW.SDXM = '0109' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(manager_->SaveObjects(list.get(), "SAVETYPE=INSERT"), -1);
    EXPECT_EQ(error(), "数据保存出错。");
    EXPECT_TRUE(sbcbRows().empty()) << "the rows before the failure are taken back";
    exec("DROP TRIGGER sbcb_refuse");

    // The same list is saved again unchanged: the failed attempt must leave its items usable.
    ASSERT_EQ(manager_->SaveObjects(list.get(), "SAVETYPE=INSERT"), 0) << error();
    EXPECT_EQ(sbcbRows().size(), 3u);

    // Inside a caller's transaction the caller decides.
    exec("DELETE FROM QWT_YKYJ_SBCB");
    {
        auto db = TestEnv::get().db();
        // The guard is never committed, so leaving the block rolls back. SaveObjects must join
        // this open transaction: a commit of its own would keep the three rows past the block.
        TransactionGuard outer(db.get());
        ASSERT_EQ(manager_->SaveObjects(list.get(), "SAVETYPE=INSERT"), 0);
        EXPECT_EQ(sbcbRows().size(), 3u);
    }  // rolled back
    EXPECT_TRUE(sbcbRows().empty());
}

TEST_F(SBCBTest, AMonthsRowsAreTheCurrentAgentsInKeyOrder) {
    ASSERT_EQ(manager_->SaveObject(row("201905", "0103", "2").get(), "SAVETYPE=INSERT", nullptr), 0);
    ASSERT_EQ(manager_->SaveObject(row("201905", "0101", "1").get(), "SAVETYPE=INSERT", nullptr), 0);
    ASSERT_EQ(manager_->SaveObject(row("201906", "0101", "7").get(), "SAVETYPE=INSERT", nullptr), 0);
    // The same month and item under another agent is a separate key, so this insert adds a row
    // instead of updating the one with income 1.
    ASSERT_EQ(manager_->SaveObject(row("201905", "0101", "9", TestEnv::AgentId + 1).get(), "SAVETYPE=INSERT", nullptr),
              0);
    ComPtr<IQWT_YKYJ_SBCBItems> list;
    ASSERT_EQ(manager_->GetSBCBItems(list, "201905"), 0);
    ASSERT_TRUE(list);
    // Four rows are stored; the one of 201906 and the one of the other agent drop out, which
    // leaves two.
    ASSERT_EQ(list->GetCount(), 2);
    std::vector<std::string> codes;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_SBCBItem> item;
        list->GetSBCBItemAt(i, item);
        EXPECT_EQ(item->GetKJYWRID(), TestEnv::AgentId);
        std::string code;
        item->GetSDXM(code);
        codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"0101", "0103"}));
    ComPtr<IQWT_YKYJ_SBCBItem> outside;
    // The valid indexes are 0 and 1, so 2 is the first one past the end; it gives a null item, not
    // an error.
    list->GetSBCBItemAt(2, outside);
    EXPECT_FALSE(outside);

    // The other agent's row is not read for this agent.
    ComPtr<IQWT_YKYJ_SBCBItem> mine;
    ASSERT_EQ(manager_->GetSBCBItem(mine, "201905", "0101"), 0);
    // 1 is this agent's income; 9 would mean the other agent's row had been read.
    EXPECT_EQ(mine->GetSRE(), money("1"));
}

TEST_F(SBCBTest, OutsideTextsReachTheTableLiterally) {
    // Pasted into a statement, this text would close the quote and make the condition true for
    // every row. The second insert would then find the 0101 row and turn into its update, leaving
    // one row instead of the two expected.
    const std::string item = "0101' OR '1'='1";
    ASSERT_EQ(manager_->SaveObject(row("201905", "0101", "1").get(), "SAVETYPE=INSERT", nullptr), 0);
    ASSERT_EQ(manager_->SaveObject(row("201905", item, "2").get(), "SAVETYPE=INSERT", nullptr), 0);
    EXPECT_EQ(sbcbRows().size(), 2u);
    ComPtr<IQWT_YKYJ_SBCBItem> got;
    ASSERT_EQ(manager_->GetSBCBItem(got, "201905", item), 0);
    EXPECT_EQ(got->GetSRE(), money("2"));
    ASSERT_EQ(manager_->SaveObject(row("201905", item).get(), "SAVETYPE=DELETE", nullptr), 0);
    auto stored = sbcbRows();
    ASSERT_EQ(stored.size(), 1u) << "the delete took its own row only";
    EXPECT_EQ(stored[0]["SDXM"], "0101");
    ComPtr<IQWT_YKYJ_SBCBItems> list;
    // Taken literally, this is a month no row has, so the read succeeds with a null list; the
    // stored 201905 row must not turn up.
    ASSERT_EQ(manager_->GetSBCBItems(list, "201905' OR '1'='1"), 0);
    EXPECT_FALSE(list);
}

TEST_F(SBCBTest, AFailedQueryReportsAndHandsOutNone) {
    // With the table renamed, each statement on it fails, which stands in for a database error
    // without harming the schema.
    exec("ALTER TABLE QWT_YKYJ_SBCB RENAME TO QWT_YKYJ_SBCB_AWAY");
    ComPtr<IQWT_YKYJ_SBCBItem> item;
    EXPECT_EQ(manager_->GetSBCBItem(item, "201905", "0101"), -1);
    EXPECT_FALSE(item);
    EXPECT_EQ(error(), "数据查询出错。");
    // An INSERT first looks for an existing row, and that lookup is what fails here, hence the
    // query message. The UPDATE below goes straight to its write and so reports the save message.
    EXPECT_EQ(manager_->SaveObject(row("201905", "0101").get(), "SAVETYPE=INSERT", nullptr), -1);
    EXPECT_EQ(error(), "数据查询出错。");
    EXPECT_EQ(manager_->SaveObject(row("201905", "0101").get(), "SAVETYPE=UPDATE", nullptr), -1);
    EXPECT_EQ(error(), "数据保存出错。");
    // The name must be put back before TearDown, whose DELETE needs it. The checks above are
    // EXPECTs, which do not leave the test early, so this line is reached even when one of them
    // fails.
    exec("ALTER TABLE QWT_YKYJ_SBCB_AWAY RENAME TO QWT_YKYJ_SBCB");
}

TEST(SBCBItems, TheListFindsARowByItsKeyAndAssignKeepsTheDeductionAndExemptTotals) {
    QWT_REQUIRE_TESTENV();
    auto list = makeCom<TQWT_YKYJ_SBCBItems>();
    list->Add(row("201905", "0101", "1").get());
    list->Add(row("201905", "0103", "2").get());
    // Shares its key with the second item but differs in income and, after the next line, in SBRC,
    // so finding it at 1 shows that neither takes part in the match.
    auto probe = row("201905", "0103", "999");
    probe->SetSBRC(77);
    EXPECT_EQ(list->IndexOf(probe.get()), 1);
    // A different month, and on the next line a different agent, is enough to miss, although the
    // item code is in the list.
    EXPECT_EQ(list->IndexOf(row("201906", "0103").get()), -1);
    EXPECT_EQ(list->IndexOf(row("201905", "0103", "2", TestEnv::AgentId + 1).get()), -1);
    EXPECT_EQ(list->IndexOf(nullptr), -1);
    // Now both places hold the same key, and the search returns the first of them, 0 instead of 1.
    list->SetSBCBItemAt(0, probe.get());
    EXPECT_EQ(list->IndexOf(probe.get()), 0);

    // Key and amounts all differ from the probe's, so each check after Assign tells a copied field
    // from a kept one: SRE goes from 5 to 999, while KCJJCHJ stays 3 and not 30.
    auto target = row("201801", "0401", "5");
    target->SetKCJJCHJ(money("3"));
    target->SetMSSD(money("4"));
    probe->SetKCJJCHJ(money("30"));
    probe->SetMSSD(money("40"));
    probe->SetYBTSE(money("8"));
    target->Assign(probe.get());
    std::string text;
    target->GetSDXM(text);
    EXPECT_EQ(text, "0103");
    EXPECT_EQ(target->GetSBRC(), 77);
    EXPECT_EQ(target->GetSRE(), money("999"));
    EXPECT_EQ(target->GetYBTSE(), money("8"));
    EXPECT_EQ(target->GetKCJJCHJ(), money("3"));
    EXPECT_EQ(target->GetMSSD(), money("4"));
}

// Other libraries build against these tables: the operations keep the order they were given.
TEST(DeclareInterfaces, OperationsKeepTheirSlotOrder) {
    using R = IYKYJDeclareInfo;
    // Compiled callers reach a virtual method by its position in the table, not by its name. A
    // method moved or inserted between these would make them call the wrong one, so a failure here
    // calls for restoring the order, not for editing the list.
    const std::vector<std::ptrdiff_t> record = {slotOf(&R::GetSCSJ), slotOf(&R::GetZFSJ), slotOf(&R::GetExtValue),
                                                slotOf(&R::SetSCSJ), slotOf(&R::SetZFSJ), slotOf(&R::SetExtValue)};
    EXPECT_EQ(outOfStep(record, true), std::vector<std::size_t>{});

    using I = IQWT_YKYJ_SBCBItem;
    // The sequence is the table's own and not a tidy grouping: GetErrorInfo sits between GetMSSD
    // and GetGXBZ, and it has no setter among the later entries.
    const std::vector<std::ptrdiff_t> item = {
        slotOf(&I::GetKJYWRID), slotOf(&I::GetSDYF),   slotOf(&I::GetKJYF),     slotOf(&I::GetSDXM),
        slotOf(&I::GetSBRC),    slotOf(&I::GetSBRS),   slotOf(&I::GetSRE),      slotOf(&I::GetKCJJCHJ),
        slotOf(&I::GetYBTSE),   slotOf(&I::GetMSSD),   slotOf(&I::GetErrorInfo), slotOf(&I::GetGXBZ),
        slotOf(&I::SetKJYWRID), slotOf(&I::SetSDYF),   slotOf(&I::SetKJYF),     slotOf(&I::SetSDXM),
        slotOf(&I::SetSBRC),    slotOf(&I::SetSBRS),   slotOf(&I::SetSRE),      slotOf(&I::SetKCJJCHJ),
        slotOf(&I::SetYBTSE),   slotOf(&I::SetMSSD),   slotOf(&I::SetGXBZ),     slotOf(&I::Assign)};
    EXPECT_EQ(outOfStep(item, true), std::vector<std::size_t>{});

    using L = IQWT_YKYJ_SBCBItems;
    const std::vector<std::ptrdiff_t> list = {slotOf(&L::GetSBCBItemAt), slotOf(&L::SetSBCBItemAt),
                                              slotOf(&L::IndexOf)};
    EXPECT_EQ(outOfStep(list, true), std::vector<std::size_t>{});

    using M = IQWT_YKYJ_SBCBManager;
    const std::vector<std::ptrdiff_t> manager = {slotOf(&M::GetErrorInfo), slotOf(&M::NewSBCBItem),
                                                 slotOf(&M::NewSBCBItems), slotOf(&M::SaveObjects),
                                                 slotOf(&M::SaveObject),   slotOf(&M::GetSBCBItems),
                                                 slotOf(&M::GetSBCBItem)};
    EXPECT_EQ(outOfStep(manager, true), std::vector<std::size_t>{});
    for (const auto* slots : {&record, &item, &list, &manager}) EXPECT_GE(slots->front(), 0);
}

// The units' start and end procedures, collected from the adder.
std::vector<ServiceUnit>& collected() {
    // The adder takes a plain function, which cannot carry a list of its own, so the units are
    // gathered in this static. It outlives a test, so it has to be cleared before each use.
    static std::vector<ServiceUnit> units;
    return units;
}
void collect(const ServiceUnit& unit) { collected().push_back(unit); }

TEST(DeclareUnit, OnceStartedTheCategoryManagerHandsOutTheRealDeclarationManager) {
    QWT_REQUIRE_TESTENV();
    collected().clear();
    AddDeclareUnits(&collect);
    // Exactly one unit is expected, and this must be an ASSERT because the next line indexes the
    // list.
    ASSERT_EQ(collected().size(), 1u);
    collected()[0].init();
    ComPtr<IYKYJDeclareManager> declare;
    makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(declare);
    ASSERT_TRUE(declare);
    // The interface alone would not tell which implementation was handed out; the cast pins it to
    // the concrete class.
    EXPECT_TRUE(dynamic_cast<TYKYJDeclareManager*>(declare.get()));
    // Ending the unit and releasing the category managers undoes the start, so later tests do not
    // meet this registration. A new category manager then has nothing to hand out, and the
    // pointer, still holding the earlier manager when passed in, must come back null.
    collected()[0].final();
    ReleaseCategoryManagers();
    makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(declare);
    EXPECT_FALSE(declare);
}

TEST(DeclareUnit, TheLibraryHandsOutBothManagersThroughTheFactory) {
    QWT_REQUIRE_TESTENV();
    // The library is loaded before the getters are called, since they are expected to deliver the
    // managers it provides.
    ASSERT_TRUE(TestEnv::get().loadWagetaxCore());
    ComPtr<IInterface> instance;
    GetYKYJSBCBManager(instance);
    ComPtr<IQWT_YKYJ_SBCBManager> sbcb;
    As(instance, sbcb);
    ASSERT_TRUE(sbcb);
    ComPtr<IInterface> again;
    GetYKYJSBCBManager(again);
    // Two requests give the same object, so its state, such as the last error, is shared by
    // everyone who asks for it.
    EXPECT_EQ(again.get(), instance.get());
    ComPtr<IQWT_YKYJ_SBCBItem> item;
    // A real read through the fetched manager shows that it is working and not merely present;
    // GXBZ 1 is the default row's value.
    ASSERT_EQ(sbcb->GetSBCBItem(item, "201905", "0101"), 0);
    EXPECT_EQ(item->GetGXBZ(), 1);

    auto category = GetYKYJCategoryManager();
    ASSERT_TRUE(category);
    ComPtr<IYKYJDeclareManager> declare;
    category->GetDeclareManager(declare);
    ASSERT_TRUE(declare);
    std::string month;
    declare->GetSDYF(month);
    // The declaration manager reached through the category manager reports the environment's
    // month, so it is connected to the same running services.
    EXPECT_EQ(month, TestEnv::Month);
}

}  // namespace sbcb_cases
}  // namespace qwt::wagetax::test
