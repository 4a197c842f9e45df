// The run's payee finder answers what the register list's own look-up answers: in any order of
// asking, with letters compared as the list compares them, the first record of a repeated id,
// and after the list changed under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bo/declare/taxmldicts.h"
#include "testing/support/env.h"
#include "wagetax/core/calc/payeefinder.h"

namespace qwt::wagetax::test {

using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace {

ComPtr<INsrItems> ListOf(const std::vector<std::string>& ids) {
    ComPtr<INsrItems> list;
    TestEnv::get().payees()->NewNsrItems(list);
    for (std::size_t i = 0; i < ids.size(); ++i) list->AddNsr(NewPayee(ids[i], "人员" + std::to_string(i)).get());
    return list;
}

// Which record of the list a look-up gave: its position, -1 for none.
int PositionOf(INsrItems* list, const ComPtr<INsrItem>& payee) { return payee ? list->IndexOf(payee.get()) : -1; }

TEST(PayeeFinderTest, AnswersAsTheListsOwnLookUpInAnyOrderOfAsking) {
    QWT_REQUIRE_TESTENV();
    // Out of order in the list, one id twice (the first record wins), letters of both cases.
    const auto list = ListOf({"P30", "P10", "pa", "P20", "P10", "Pb", "P05"});
    const std::vector<std::vector<std::string>> askings = {
        {"P05", "P10", "P10", "P20", "P30", "PA", "PB"},        // in order, one asked twice
        {"PB", "pa", "P30", "P20", "P10", "P05"},               // backwards
        {"P20", "P99", "P05", "pb", "", "P30", "P1", "P10x"},  // ids the list does not hold between
    };
    for (const auto& asking : askings) {
        PayeeFinder finder(list.get());
        for (const std::string& id : asking) {
            SCOPED_TRACE(id);
            EXPECT_EQ(PositionOf(list.get(), finder.find(id)), PositionOf(list.get(), PayeeIn(list.get(), id)));
        }
    }
    // A list in the ids' order already (letters folded; one id on two records next to each other,
    // taken without a sort), and one out of order by its last record only, whose id stands first
    // too: were it taken as ordered, the search would land on the later record.
    struct Ordering {
        std::vector<std::string> ids;
        const char* asked;
        int first;
    };
    for (const Ordering& o : {Ordering{{"P01", "p02", "P02", "P03"}, "P02", 1}, Ordering{{"B1", "A1", "B1"}, "B1", 0}}) {
        const auto held = ListOf(o.ids);
        SCOPED_TRACE(o.ids.front() + "," + o.ids[1]);
        PayeeFinder found(held.get());
        EXPECT_EQ(PositionOf(held.get(), found.find(o.asked)), o.first);
        for (const std::string& id : o.ids) EXPECT_EQ(PositionOf(held.get(), found.find(id)), PositionOf(held.get(), PayeeIn(held.get(), id)));
    }
    PayeeFinder finder(list.get());
    EXPECT_EQ(PositionOf(list.get(), finder.find("P10")), 1);
    EXPECT_EQ(PositionOf(list.get(), finder.find("PA")), 2);
    EXPECT_EQ(PositionOf(list.get(), finder.find("P99")), -1);
}

TEST(PayeeFinderTest, AListThatKeepsCaseIsAskedWithItsCase) {
    QWT_REQUIRE_TESTENV();
    const auto list = ListOf({"Ab", "aB"});
    list->SetCaseSensitive(true);
    PayeeFinder finder(list.get());
    EXPECT_EQ(PositionOf(list.get(), finder.find("aB")), 1);
    EXPECT_EQ(PositionOf(list.get(), finder.find("Ab")), 0);
    EXPECT_EQ(PositionOf(list.get(), finder.find("AB")), -1);
    // Told to fold letters afterwards, it answers as the list now does.
    list->SetCaseSensitive(false);
    EXPECT_EQ(PositionOf(list.get(), finder.find("ab")), PositionOf(list.get(), PayeeIn(list.get(), "ab")));
    EXPECT_EQ(PositionOf(list.get(), finder.find("ab")), 0);
}

TEST(PayeeFinderTest, AListChangedAfterTheFirstLookUpIsAnsweredAsItStandsNow) {
    QWT_REQUIRE_TESTENV();
    struct Case {
        const char* change;
        void (*apply)(INsrItems*);
    };
    const Case cases[] = {
        {"a record removed", [](INsrItems* l) { l->Delete(0); }},
        {"a record's id changed", [](INsrItems* l) {
             ComPtr<INsrItem> p;
             l->GetItem(1, p);
             p->SetNSRID("B9");
         }},
        {"a record put in another's place", [](INsrItems* l) { l->SetItem(1, NewPayee("B9", "新人").get()); }},
        {"two records swapped", [](INsrItems* l) { l->Exchange(0, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const auto list = ListOf({"B1", "B2", "B3"});
        PayeeFinder finder(list.get());
        ASSERT_EQ(PositionOf(list.get(), finder.find("B1")), 0);
        c.apply(list.get());
        for (const char* id : {"B1", "B2", "B3", "B9"}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(PositionOf(list.get(), finder.find(id)), PositionOf(list.get(), PayeeIn(list.get(), id)));
        }
    }
}

}  // namespace
}  // namespace qwt::wagetax::test
