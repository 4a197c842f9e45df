// The base item manager: new records, initialisation and reset, the sub-table getters, the load
// statement and loading, and the in-memory query.
#include <gtest/gtest.h>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "testing/support/progress.h"
#include "wagetax/core/records/taxquery.h"
#include "wagetax/core/tests/managers/mgrfixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::entryLines;
using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::RecordingProgressView;
using qwt::testsupport::TestEnv;

namespace itembase_cases {  // named: batched compilation puts other files beside this one

using BaseManagerTest = ItemManagerTest;

// ---- new records ---------------------------------------------------------------------------------

TEST_F(BaseManagerTest, NewTaxItemRefusesAnotherItemsCodeAndNamesIt) {
    // The fixture's manager creates records of item 0101, so another item's code must fail before
    // anything is created. The caller gets -1, a pointer that is still null, and an error text
    // quoting the code it passed.
    ComPtr<IQWT_YKYJ_TaxItem> r;
    EXPECT_EQ(manager_->NewTaxItem(r, "0402"), -1);
    EXPECT_FALSE(r);
    EXPECT_EQ(error(), std::make_pair(1, std::string("不支持的所得项目类型[0402]！")));
}

// Two records come from one manager so that the second can be compared with the first: creating
// one must not shift the period given to the next.
TEST_F(BaseManagerTest, NewTaxItemFillsTheMonthAgentAndNewState) {
    ComPtr<IQWT_YKYJ_TaxItem> a, b;
    ASSERT_EQ(manager_->NewTaxItem(a, "0101"), 0);
    ASSERT_EQ(manager_->NewTaxItem(b, "0101"), 0);
    std::string text;
    EXPECT_EQ(a->GetKJYWRID(), TestEnv::AgentId);
    a->GetSDXM(text);
    EXPECT_EQ(text, "0101");
    a->GetSDYF(text);
    EXPECT_EQ(text, "201901");
    a->GetKJYF(text);
    // The two months differ on purpose. SDYF is 201901 and KJYF is 201902, so a mix-up of the two
    // fields would show.
    EXPECT_EQ(text, "201902");
    EXPECT_EQ(dateToStr(a->GetQSRQ()), "2019-01-01");
    EXPECT_EQ(dateToStr(a->GetZZRQ()), "2019-01-31");
    EXPECT_EQ(tag(a.get(), "STATE"), "1");
    EXPECT_EQ(tag(a.get(), "EDITSTATE"), "0");
    EXPECT_EQ(a->GetGXBZ(), 1);
    EXPECT_EQ(b->GetQSRQ(), a->GetQSRQ());
    a->GetWYID(text);
    EXPECT_EQ(text, "");  // wages carry no record id

    // The manager has already created records for 201901, so this change also proves that the
    // month is read at every creation and not kept from the first. The end date must then follow
    // the calendar: the 29th here, against the 31st above.
    doubles_->declare->sdyf = "201602";  // a leap February
    ComPtr<IQWT_YKYJ_TaxItem> c;
    ASSERT_EQ(manager_->NewTaxItem(c, "0101"), 0);
    EXPECT_EQ(dateToStr(c->GetQSRQ()), "2016-02-01");
    EXPECT_EQ(dateToStr(c->GetZZRQ()), "2016-02-29");
}

// ---- state -----------------------------------------------------------------------------------------

TEST_F(BaseManagerTest, ResetOfAManagerNeverInitialisedChangesNothingAndClearEmptiesFromAnyState) {
    // Resetting must not count as initialising, hence the check of the flag before Init is called.
    manager_->ResetObjects();
    EXPECT_FALSE(manager_->IsInitialized());
    ASSERT_EQ(manager_->Init(), 0);
    ComPtr<IQWT_YKYJ_TaxItems> all;
    // This is the manager's own list and not a copy. A record added through it belongs to the
    // manager, and the emptying done by ResetObjects and ClearMemItems is visible through the same
    // pointer.
    manager_->GetAllTaxItems(all);
    ASSERT_TRUE(all);
    all->AddTaxItem(record("P1", "10").get());
    ComPtr<IQWT_YKYJ_TaxQueryCondition> standing;
    // The standing condition is also shared with the manager. Both an item code and a payee id are
    // set, because a reset treats them differently: the first stays and the second goes.
    manager_->GetQueryCondition(standing);
    standing->SetSDXM("0101");
    standing->SetNSRID("P1");
    manager_->ResetObjects();
    EXPECT_TRUE(manager_->IsInitialized());
    EXPECT_EQ(all->GetCount(), 0);
    std::string text;
    standing->GetSDXM(text);
    EXPECT_EQ(text, "0101");  // kept by the reset
    standing->GetNSRID(text);
    EXPECT_EQ(text, "");

    // The reset left the list empty, so it is filled again; otherwise the count after
    // ClearMemItems would be zero whatever that call did.
    all->AddTaxItem(record("P2", "10").get());
    EXPECT_EQ(manager_->ClearMemItems(), 0);
    EXPECT_EQ(all->GetCount(), 0);
}

// ---- the sub-table getters -----------------------------------------------------------------------

TEST_F(BaseManagerTest, SubTableGettersFetchOnceAndAgainOnlyAfterInitASaveOrAClear) {
    auto row = makeCom<FakeSBCBItem>();
    row->sdyf = "201901";
    row->sdxm = "0101";
    row->sbrs = 3;
    row->sbrc = 4;
    row->sre = money("12.3456");
    row->mssd = money("1");
    row->kcjjchj = money("2");
    // The fake table finds its rows by month and item code joined with a bar, so the key must
    // agree with the row's own sdyf and sdxm.
    sbcb_->rows["201901|0101"] = row;
    EXPECT_EQ(manager_->GetSBCBSBRS(), 3);
    EXPECT_EQ(manager_->GetSBCBSBRC(), 4);
    EXPECT_EQ(manager_->GetSBCBSRE(), money("12.3456"));
    EXPECT_EQ(manager_->GetSBCBMSSD(), money("1"));
    EXPECT_EQ(manager_->GetSBCBKCJJCHJ(), money("2"));
    // Five getters have run and the count is 1: the first fetched the row and the others read the
    // one kept in memory.
    EXPECT_EQ(sbcb_->fetches, 1);
    // Init drops the kept row. The two getters after it share one new fetch, which takes the count
    // from 1 to 2.
    ASSERT_EQ(manager_->Init(), 0);
    manager_->GetSBCBSBRS();
    manager_->GetSBCBSRE();
    EXPECT_EQ(sbcb_->fetches, 2);
    // Saving one record rewrites the totals, so the kept row is out of date afterwards. The getter
    // must return 1, the new count, and not the 4 set above.
    ASSERT_EQ(manager_->SaveObjects(list({record("P1", "5").get()}).get(), "SAVETYPE=INSERT;", nullptr), 0);
    EXPECT_EQ(manager_->GetSBCBSBRC(), 1);
    EXPECT_EQ(sbcb_->fetches, 4);  // one by the save's totals, one by the getter after it
    // Clearing the memory (as a month switch does) forgets the row too.
    EXPECT_EQ(manager_->ClearMemItems(), 0);
    manager_->GetSBCBSBRS();
    EXPECT_EQ(sbcb_->fetches, 5);
}

// ---- the load statement ----------------------------------------------------------------------------

struct FilterCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*set)(IQWT_YKYJ_TaxQueryCondition*);
    const char* where;     // the fragment after the agent's condition
    // The order must be that of the question marks in the fragment, since values are bound by
    // position.
    BoundValues values;    // after the agent's id
    // True when the condition tests a column of n, the staff register. Without such a test the
    // statement leaves the join out.
    bool join;
};

TEST_F(BaseManagerTest, FilterStatementsBindEveryValueOfTheCondition) {
    // A new condition already spans 201901 to 201901, which is why the case that sets nothing
    // still binds two months. In the name case the user's own wildcards are escaped before the
    // outer ones are added: 50%_x becomes %50\%\_x%, so it matches only names containing that
    // literal text.
    const std::vector<FilterCase> cases = {
        {"months only", [](IQWT_YKYJ_TaxQueryCondition*) {}, " AND t.SDYF>=?  AND t.SDYF<=?  ",
         {std::string("201901"), std::string("201901")}, false},
        {"name, not precise",
         [](IQWT_YKYJ_TaxQueryCondition* c) { c->SetXM("50%_x"); },
         " AND n.XM LIKE ? ESCAPE '\\' AND t.SDYF>=?  AND t.SDYF<=?  ",
         {std::string("%50\\%\\_x%"), std::string("201901"), std::string("201901")}, true},
        {"staff number, precise, with a quote",
         [](IQWT_YKYJ_TaxQueryCondition* c) {
             // A precise query compares with = instead of LIKE, so the text is bound exactly as
             // typed, with no wildcards or escapes. The quotes stay inside the value and never
             // reach the statement.
             c->SetPreciseQuery(true);
             c->SetGH("7' OR '1'='1");
         },
         " AND n.GH=? AND t.SDYF>=?  AND t.SDYF<=?  ",
         {std::string("7' OR '1'='1"), std::string("201901"), std::string("201901")}, true},
        {"document type and payee id",
         [](IQWT_YKYJ_TaxQueryCondition* c) {
             // Pasted into the statement, this text could close a bracket and add a condition. The
             // expected fragment has only a question mark, with the whole text as one value.
             c->SetZZLX("201) OR (1=1");
             c->SetNSRID("P'1");
             // An empty month removes its test and its value, leaving just the two payee filters.
             c->SetSDYF_Q("");
             c->SetSDYF_Z("");
         },
         " AND n.ZZLX=? AND t.NSRID=? ", {std::string("201) OR (1=1"), std::string("P'1")}, true},
        {"item code and dates",
         [](IQWT_YKYJ_TaxQueryCondition* c) {
             // The item code is set before the date but comes out after it: the order of tests and
             // values is fixed by the statement builder, not by the order of the setters. The date
             // is bound as text, 2019-01-01.
             c->SetSDXM("0101");
             c->SetQSRQ(encodeDate(2019, 1, 1));
             c->SetSDYF_Q("");
             c->SetSDYF_Z("");
         },
         " AND t.QSRQ>=?  AND SDXM = ?", {std::string("2019-01-01"), std::string("0101")}, false},
    };
    // The staff register's table, which the payee filters join, exists once the register loaded.
    ASSERT_TRUE(TestEnv::get().payees());
    TestEnv::get().payees()->Init("", 0);
    for (const auto& c : cases) {
        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        manager_->NewQueryCondition(condition);
        c.set(condition.get());
        std::string sql;
        BoundValues values;
        ASSERT_EQ(manager_->DoGetLoadSQL(sql, values, "", condition.get()), 0) << c.name;
        // The statement is compared character by character, so the double space before WHERE in
        // the form without a join is part of the expected text.
        const std::string from = c.join ? "SELECT t.* FROM QWT_YKYJ_GZXJB t LEFT JOIN QWT_NSRJCXXZB n ON "
                                          "t.KJYWRID=n.KJYWRID and t.NSRID=n.NSRID WHERE t.KJYWRID=? "
                                        : "SELECT t.* FROM QWT_YKYJ_GZXJB t  WHERE t.KJYWRID=? ";
        EXPECT_EQ(sql, from + c.where + " order by t.rowid asc") << c.name;
        // The agent's id is always the first value and is an integer, while the months and codes
        // after it are text.
        BoundValues expected{std::int64_t{TestEnv::AgentId}};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(values, expected) << c.name;
        // Every statement runs as built; texts that look like SQL find nothing.
        ComPtr<IQWT_YKYJ_TaxItems> items;
        EXPECT_EQ(manager_->LoadObjects(items, true, nullptr, nullptr, condition.get(), false), 0)
            << c.name << error().second;
    }
}

// This document type widens the filter to three alternatives. The two payee ids are tested on t,
// the record's own table, so a record can match even if the left join finds no register row for
// it.
TEST_F(BaseManagerTest, TheSpecialDocumentTypeAlsoFindsThePseudoPayeesRecords) {
    ComPtr<IZZLXCodeDict> dict;
    GetCodeDictService()->GetZZLXCodeDict(dict);
    ASSERT_TRUE(dict);
    std::string special, noDocument, agent;
    dict->GetTSZJDM(special);
    dict->GetNCXYSKey(noDocument);
    dict->GetSSGSGDZKey(agent);
    ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
    manager_->NewQueryCondition(condition);
    condition->SetZZLX(special);
    // With both months blank, the values are just the agent's id and the three of this filter, so
    // the whole list can be compared.
    condition->SetSDYF_Q("");
    condition->SetSDYF_Z("");
    std::string sql;
    BoundValues values;
    ASSERT_EQ(manager_->DoGetLoadSQL(sql, values, "", condition.get()), 0);
    EXPECT_NE(sql.find(" AND ((n.ZZLX=?) OR (t.NSRID=?) OR (t.NSRID=?))"), std::string::npos) << sql;
    // The local agent is a payee key from the dictionary, not the withholding agent's id at the
    // front of the list. The three texts must follow the order of the alternatives.
    EXPECT_EQ(values, (BoundValues{std::int64_t{TestEnv::AgentId}, special, noDocument, agent}));
}

TEST_F(BaseManagerTest, ASharedTableAddsTheItemsOwnConditionBound) {
    // When several items share a table, the agent and month tests alone would also return other
    // items' records. The manager adds its own code even though the condition names no item.
    manager_->sharedTable = true;
    ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
    manager_->NewQueryCondition(condition);
    std::string sql;
    BoundValues values;
    ASSERT_EQ(manager_->DoGetLoadSQL(sql, values, "", condition.get()), 0);
    EXPECT_EQ(sql, "SELECT t.* FROM QWT_YKYJ_GZXJB t  WHERE t.KJYWRID=?  AND t.SDYF>=?  AND t.SDYF<=?   AND "
                   "SDXM=? order by t.rowid asc");
    EXPECT_EQ(values.back(), BoundValue(std::string("0101")));
}

// ---- loading ---------------------------------------------------------------------------------------

TEST_F(BaseManagerTest, LoadReadsTheMonthInRowOrderAndReportsProgress) {
    // P2 is stored before P1, so finding P2 first shows that rows come in stored order and not
    // sorted by payee.
    seed("P2", "200.5");
    seed("P1", "100");
    seed("P3", "300", 0, "201902");  // another month
    auto progress = makeCom<RecordingProgressView>();
    ComPtr<IQWT_YKYJ_TaxItems> items;
    // No condition is passed, yet P3 is left out: the load falls back to the current month,
    // 201901.
    ASSERT_EQ(manager_->LoadObjects(items, true, nullptr, progress.get(), nullptr, false), 0) << error().second;
    ASSERT_EQ(items->GetCount(), 2);
    ComPtr<IQWT_YKYJ_TaxItem> first;
    items->GetTaxItem(0, first);
    std::string nsrid;
    first->GetNSRID(nsrid);
    EXPECT_EQ(nsrid, "P2");
    EXPECT_EQ(first->GetSRE(), money("200.5"));
    ASSERT_FALSE(progress->starts.empty());
    EXPECT_EQ(progress->starts[0].text, "正在查询[正常工资薪金]数据，请稍等");
    EXPECT_EQ(progress->maxima, std::vector<std::int32_t>{1});
    EXPECT_EQ(progress->texts.back(), "正在加载[正常工资薪金]信息[2/2]，请稍等");
    EXPECT_TRUE(progress->balanced());

    // An empty month loads nothing and closes the view.
    exec("DELETE FROM QWT_YKYJ_GZXJB");
    // The recorder is emptied first, so the balance checked below is that of the second load
    // alone.
    progress->clear();
    // The list still holds the two records of the first load. A count of zero shows that loading
    // replaces what the caller's list held, unlike QueryObjects, which appends.
    ASSERT_EQ(manager_->LoadObjects(items, true, nullptr, progress.get(), nullptr, false), 0);
    EXPECT_EQ(items->GetCount(), 0);
    EXPECT_TRUE(progress->balanced());
}

TEST_F(BaseManagerTest, CheckingPayeesPutsARecordWithoutOneAmongTheRejected) {
    seed("NOBODY", "10");
    ComPtr<IQWT_YKYJ_TaxItems> items;
    auto rejected = list({});
    // The last argument turns the payee check on. A record that fails it goes to the rejected list
    // with at least one entry explaining it, and the load as a whole still returns 0.
    ASSERT_EQ(manager_->LoadObjects(items, true, rejected.get(), nullptr, nullptr, true), 0);
    EXPECT_EQ(items->GetCount(), 0);
    ASSERT_EQ(rejected->GetCount(), 1);
    ComPtr<IQWT_YKYJ_TaxItem> r;
    rejected->GetTaxItem(0, r);
    EXPECT_NE(entryLines(r.get()).size(), 0u);
}

TEST_F(BaseManagerTest, LoadExistDataCopiesTheStoredRecordOrLeavesTheGivenOne) {
    seed("P1", "88");
    auto r = record("P1", "1");
    bool found = false;
    // The record passed in serves as both key and result: its income of 1 is overwritten in place
    // with the stored 88.
    ASSERT_EQ(manager_->LoadExistData(r.get(), found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(r->GetSRE(), money("88"));
    auto other = record("P9", "1");
    // A missing record is not an error, so the call returns 0 and only the flag tells. The flag is
    // still true from the first call, which proves that it is set to false here.
    ASSERT_EQ(manager_->LoadExistData(other.get(), found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(other->GetSRE(), money("1"));
}

// ---- the in-memory query ---------------------------------------------------------------------------

TEST_F(BaseManagerTest, QueryAppendsMatchesAndLeavesOutRecordsWithoutAPayeeForPayeeTests) {
    auto a = record("P1", "100", "张三");
    auto b = record("P2", "300", "李四");
    auto c = record("P3", "500", "张五");
    auto source = list({a.get(), b.get(), c.get()});
    ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
    manager_->NewQueryCondition(condition);
    // Both tests must hold. The first record has the surname but only 100, the second has 300 but
    // another surname, and the third passes with 500.
    condition->SetXM("张");
    condition->SetSRE_Q(money("200"));
    auto result = list({b.get()});
    // Both pointers refer to one list, which already holds the second record. That record fails
    // the name test, so its presence in the result comes from the list passed in.
    ComPtr<IQWT_YKYJ_TaxItems> out = result;
    ASSERT_EQ(manager_->QueryObjects(out, source.get(), nullptr, condition.get(), false, false), 0);
    ASSERT_EQ(out->GetCount(), 2);  // the record it held and the one match
    ComPtr<IQWT_YKYJ_TaxItem> second;
    out->GetTaxItem(1, second);
    // The match is the source's own object and not a copy, so a change made through the result
    // also changes the source.
    EXPECT_EQ(second.get(), c.get());

    // None of these records has a payee: a payee test leaves them out instead of failing.
    ComPtr<IQWT_YKYJ_TaxQueryCondition> byState;
    manager_->NewQueryCondition(byState);
    // Zero counts as a state to test for and not as no filter; otherwise all three records would
    // come back.
    byState->SetNSRZT(0);
    ComPtr<IQWT_YKYJ_TaxItems> none;
    // The result pointer starts null, and the query must create a list even when nothing matches,
    // as the next line uses it.
    EXPECT_EQ(manager_->QueryObjects(none, source.get(), nullptr, byState.get(), false, false), 0);
    EXPECT_EQ(none->GetCount(), 0);
}

}  // namespace itembase_cases
}  // namespace qwt::wagetax::test
