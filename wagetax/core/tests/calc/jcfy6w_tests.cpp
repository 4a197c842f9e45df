// The yearly basic-deduction list: the item and its payee, the list keyed by payee id through
// deletes, exchanges, replacements and sorting, and the manager's load of the stored list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace jcfy6w_cases {  // named: batched compilation puts other files beside this one

// Needs no register entry: the payee is looked up only when it is asked for, so tests of the bare
// list can use any id.
ComPtr<TQWT_YKTJ_Jcfy6wItem> Item(const std::string& nsrid, std::int32_t sfkc = 1) {
    auto item = makeCom<TQWT_YKTJ_Jcfy6wItem>();
    item->SetNSRID(nsrid);
    item->SetSFKC(sfkc);
    return item;
}

ComPtr<TQWT_YKYJ_Jcfy6wItems> List(const std::vector<std::string>& ids) {
    auto list = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    // The temporary pointer lets go at the end of the statement, so the list has to hold its own
    // reference to the item.
    for (const auto& id : ids) list->AddItem(Item(id).get());
    return list;
}

// Returns the id of the item found rather than yes or no, so a look-up that lands on the wrong
// position after a move shows as a different id.
std::string Found(IQWT_YKYJ_Jcfy6wItems* list, const std::string& nsrid) {
    ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
    list->FindByNsrid(nsrid, item);
    std::string id;
    if (item) item->GetNSRID(id);
    return item ? id : "<none>";
}

// Reads by position, while Found reads by id; the list tests use both to check that the two views
// agree.
std::vector<std::string> Ids(IQWT_YKYJ_Jcfy6wItems* list) {
    std::vector<std::string> ids;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
        list->GetJcfy6wItem(i, item);
        std::string id;
        item->GetNSRID(id);
        ids.push_back(id);
    }
    return ids;
}

TEST(Jcfy6wItemTest, PayeeIsLookedUpOnceAndDroppedWithANewId) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto first = AddPayee("J1", "张三");
    auto item = Item("J1");
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    EXPECT_EQ(payee.get(), first.get());

    // The record held is kept even when the register changes under it ...
    AddPayee("J1", "张三丰");
    // The item answers from the record it took at the first call and does not ask the register
    // again.
    item->GetNsrItem(payee);
    EXPECT_EQ(payee.get(), first.get());
    // ... and dropped when the id is set, also through the property.
    item->SetPropValueByName("NSRID", "J1");
    item->GetNsrItem(payee);
    ASSERT_TRUE(payee);
    // The id set was the same "J1", so setting it drops the held record even when the value does
    // not change.
    EXPECT_NE(payee.get(), first.get());
    item->SetNSRID("UNKNOWN");
    item->GetNsrItem(payee);
    // The pointer still held a record from the call before; an unknown id must empty it, not leave
    // the old payee in place.
    EXPECT_FALSE(payee);
}

TEST(Jcfy6wItemTest, CloneCopiesThePublishedValuesAndSameAsComparesThemWithoutCase) {
    auto item = Item("abc", 1);
    item->SetErrorCode("E1");
    ComPtr<IQWT_YKYJ_Jcfy6wItem> copy;
    item->Clone(copy);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), static_cast<IQWT_YKYJ_Jcfy6wItem*>(item.get()));
    std::string id;
    copy->GetNSRID(id);
    EXPECT_EQ(id, "abc");
    EXPECT_EQ(copy->GetSFKC(), 1);
    EXPECT_TRUE(item->SameAs(copy.get()));

    // The ids may differ in case, but SFKC must be equal as well. This is looser than FindByNsrid,
    // which tells "C" from "c".
    EXPECT_TRUE(item->SameAs(Item("ABC", 1).get()));
    EXPECT_FALSE(item->SameAs(Item("abc", 0).get()));
    EXPECT_FALSE(item->SameAs(Item("abd", 1).get()));
    EXPECT_FALSE(item->SameAs(nullptr));
}

TEST(Jcfy6wItemsTest, LookupsFollowDeletesExchangesAndReplacements) {
    auto list = List({"A", "B", "C", "D"});
    EXPECT_EQ(Found(list.get(), "C"), "C");
    EXPECT_EQ(Found(list.get(), "c"), "<none>");  // the look-up compares with case

    // C and D move down by one, so the look-ups below fail if positions noted earlier are not
    // renewed.
    list->Delete(1);
    EXPECT_EQ(Found(list.get(), "B"), "<none>");
    EXPECT_EQ(Found(list.get(), "C"), "C");
    EXPECT_EQ(Found(list.get(), "D"), "D");
    list->Delete(7);  // out of range: nothing happens
    EXPECT_EQ(list->GetCount(), 3);

    // Swaps the ends of A, C, D; the look-ups of A and D must follow their items to the new
    // places.
    list->Exchange(0, 2);
    EXPECT_EQ(Ids(list.get()), (std::vector<std::string>{"D", "C", "A"}));
    EXPECT_EQ(Found(list.get(), "A"), "A");
    EXPECT_EQ(Found(list.get(), "D"), "D");

    // Position 1 held C: its id must disappear from the look-up as E's enters.
    list->SetJcfy6wItem(1, Item("E").get());
    EXPECT_EQ(Found(list.get(), "C"), "<none>");
    EXPECT_EQ(Found(list.get(), "E"), "E");

    // An item added past AddItem is found too.
    list->Add(static_cast<IQWT_YKYJ_Jcfy6wItem*>(Item("F").get()));
    EXPECT_EQ(Found(list.get(), "F"), "F");
    EXPECT_EQ(list->AddItem(nullptr), -1);

    ComPtr<IQWT_YKYJ_Jcfy6wItem> none;
    // The list is now D, E, A, F, so 4 is the first index past the end and gives an empty pointer.
    list->GetJcfy6wItem(4, none);
    EXPECT_FALSE(none);
    list->Clear();
    EXPECT_EQ(Found(list.get(), "A"), "<none>");
    // Adding after Clear checks that the look-up starts afresh and does not keep the old
    // positions.
    list->AddItem(Item("G").get());
    EXPECT_EQ(Found(list.get(), "G"), "G");
}

TEST(Jcfy6wItemsTest, SortsByItemOrPayeePropertyAndKeepsTheLookups) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("S1", "张三");
    AddPayee("S2", "李四");
    AddPayee("S3", "王五");
    auto list = makeCom<TQWT_YKYJ_Jcfy6wItems>();
    // Added as S1, S3, S2, which matches none of the orders expected below, so a sort that does
    // nothing is noticed.
    list->AddItem(Item("S1", 0).get());
    list->AddItem(Item("S3", 1).get());
    list->AddItem(Item("S2", 0).get());

    struct Case {
        const char* prop;
        bool ascending;
        std::vector<std::string> order;
    };
    // Property names are matched without case, as "nsrid" shows, and a name may belong to the
    // payee instead of the item.
    const Case cases[] = {
        {"NSRID", true, {"S1", "S2", "S3"}},
        {"nsrid", false, {"S3", "S2", "S1"}},
        {"XM", true, {"S2", "S3", "S1"}},  // 李, 王, 张 by their reading
        {"XM", false, {"S1", "S3", "S2"}},
        {"ZZHM", true, {}},               // a payee property, all equal: any order
    };
    for (const auto& c : cases) {
        list->Sort(c.prop, c.ascending);
        // An empty order marks the case in which all values are equal; only the look-ups are
        // checked then.
        if (!c.order.empty()) {
            EXPECT_EQ(Ids(list.get()), c.order) << c.prop << " " << c.ascending;
        }
        for (const char* id : {"S1", "S2", "S3"}) EXPECT_EQ(Found(list.get(), id), id) << c.prop;
    }
    // S3 alone has SFKC 1, so descending order must put it first; the other two tie and their
    // order is left open.
    list->Sort("SFKC", false);
    ComPtr<IQWT_YKYJ_Jcfy6wItem> top;
    list->GetJcfy6wItem(0, top);
    EXPECT_EQ(top->GetSFKC(), 1);
}

TEST(Jcfy6wManagerTest, LoadDataReadsTheAgentsYearFromTwentyTwentyOne) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("K1");
    AddPayee("K2");
    auto manager = makeCom<TQWT_YKYJ_Jcfy6wManager>();
    auto row = [](std::int64_t agent, const char* year, const char* nsrid, std::int64_t sfkc) {
        InsertRow(kKc6w, {{"KJYWRID", agent}, {"KCND", std::string(year)}, {"NSRID", std::string(nsrid)},
                          {"SFKC", sfkc}});
    };
    row(TestEnv::AgentId, "2021", "K1", 1);
    row(TestEnv::AgentId, "2021", "K2", 0);
    row(TestEnv::AgentId, "2021", "NOBODY", 1);  // no payee record: left out
    row(TestEnv::AgentId, "2020", "K2", 1);
    // Same year and payee but another agent: if the agent were ignored, K1 would be listed twice.
    row(TestEnv::AgentId + 1, "2021", "K1", 1);

    ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
    manager->NewJcfy6wItems(items);
    // Put in so that the refusal can be seen to empty a list the caller passes in.
    items->AddItem(Item("OLD").get());
    env.setMonth("202012");
    // A month before 2021 is no failure for LoadData: it returns 0 with an empty list, and only
    // the error text tells the reason.
    EXPECT_EQ(manager->LoadData(items, nullptr), 0);
    EXPECT_EQ(items->GetCount(), 0);
    EXPECT_EQ(ErrorText(manager.get()), "当前属期不允许办理该业务。");

    env.setMonth("202101");
    // Starts as a null pointer, so LoadData has to create the list itself.
    ComPtr<IQWT_YKYJ_Jcfy6wItems> loaded;
    ASSERT_EQ(manager->LoadData(loaded, nullptr), 0) << ErrorText(manager.get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Ids(loaded.get()), (std::vector<std::string>{"K1", "K2"}));
    ComPtr<IQWT_YKYJ_Jcfy6wItem> k2;
    loaded->FindByNsrid("K2", k2);
    ASSERT_TRUE(k2);
    // K2 also has a 2020 row with 1; reading 0 shows that the row of the current year was taken.
    EXPECT_EQ(k2->GetSFKC(), 0);
}

}  // namespace jcfy6w_cases
}  // namespace qwt::wagetax::test
