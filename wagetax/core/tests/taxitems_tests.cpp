// The record list: look-ups by key and payee after additions, removals and rebuilds, and sorting
// by each property type.
#include <gtest/gtest.h>

#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::NewPayee;

namespace {

// Checks that the record list answers look-ups by key and by payee with the right positions while
// entries are added, inserted, swapped, replaced, removed and sorted. SetUp gives each test a
// fresh list, so positions count from 0; record() builds the entries and column() reads the
// resulting order back as text. The look-ups are state of their own beside the records: replacing
// a record leaves them as they were until the next change rebuilds them. A rebuild takes the payee
// from the record now in place, but keeps the key the entry was made with.
class TaxItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        list_ = NewTaxItems();
    }
    // A record of payee id (name xm, staff number gh) for item sdxm with income sre.
    ComPtr<TTestTaxItem> record(const std::string& id, const std::string& sdxm = "0101", const char* sre = "1",
                                const std::string& gh = "") {
        // The name is derived from the id, so records of different payees also differ in XM.
        auto r = NewRecord(NewPayee(id, "名" + id, gh).get(), sdxm, money(sre));
        return r;
    }
    std::vector<std::string> column(const std::string& prop) {
        std::vector<std::string> out;
        for (int i = 0; i < list_->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> r;
            list_->GetTaxItem(i, r);
            std::string v;
            r->GetPropValueByName(prop, v);
            out.push_back(v);
        }
        return out;
    }
    ComPtr<IQWT_YKYJ_TaxItems> list_;
};

TEST_F(TaxItemsTest, LooksUpByKeyAndPayeeWithoutCaseAndLaterEntriesShadow) {
    auto a = record("p1"), b = record("P2"), c = record("p3", "0103");
    EXPECT_EQ(list_->AddTaxItem(a.get()), 0);
    // Add takes objects of other kinds too and returns -1 for those; for a record it gives the new
    // position, as AddTaxItem does.
    EXPECT_EQ(list_->Add(static_cast<IQWT_YKYJ_TaxItem*>(b.get())), 1);
    EXPECT_EQ(list_->AddTaxItem(c.get()), 2);
    // Case is folded in both directions: a lower-case query finds the stored "P2", and the next
    // line's upper-case query finds the stored "p3".
    EXPECT_EQ(list_->IndexOfKey("12_p2_201901_0101"), 1);
    EXPECT_EQ(list_->IndexOfKey("12_P3_201901_0103"), 2);
    EXPECT_EQ(list_->IndexOfKey("12_P9_201901_0101"), -1);
    EXPECT_EQ(list_->IndexOfNSRID("p2"), 1);
    EXPECT_EQ(list_->IndexOfNSRID("nobody"), -1);

    // A second record with a's key is accepted and answers the key from now on.
    auto again = record("P1");
    EXPECT_EQ(list_->AddTaxItem(again.get()), 3);
    EXPECT_EQ(list_->IndexOfKey("12_P1_201901_0101"), 3);
    EXPECT_EQ(list_->IndexOfNSRID("P1"), 3);
    list_->Delete(3);  // the rebuild finds the first one again
    EXPECT_EQ(list_->IndexOfKey("12_P1_201901_0101"), 0);
    EXPECT_EQ(list_->IndexOfNSRID("p1"), 0);

    // The order is now c, b, a, so P1 answers 2 and P3 answers 0.
    list_->Exchange(0, 2);
    EXPECT_EQ(list_->IndexOfKey("12_P1_201901_0101"), 2);
    EXPECT_EQ(list_->IndexOfNSRID("P3"), 0);
    // Remove returns the position the record held, or -1 once it is gone. What is left is c, a,
    // which moves P1 from 2 to 1.
    EXPECT_EQ(list_->Remove(b.get()), 1);
    EXPECT_EQ(list_->Remove(b.get()), -1);
    EXPECT_EQ(list_->IndexOfNSRID("P2"), -1);
    EXPECT_EQ(list_->IndexOfNSRID("P1"), 1);
    list_->Clear();
    EXPECT_EQ(list_->GetCount(), 0);
    EXPECT_EQ(list_->IndexOfKey("12_P1_201901_0101"), -1);
}

TEST_F(TaxItemsTest, KeysAreThoseOfTheMomentTheEntryWasMade) {
    auto a = record("P1");
    list_->AddTaxItem(a.get());
    a->SetSDXM("0103");  // the entry keeps its key, even after a rebuild
    // Swapping an entry with itself leaves the order alone, so 0 is still the position to expect.
    list_->Exchange(0, 0);
    EXPECT_EQ(list_->IndexOfKey("12_P1_201901_0101"), 0);
    EXPECT_EQ(list_->IndexOfKey("12_P1_201901_0103"), -1);
}

TEST_F(TaxItemsTest, InsertRefusesAKeyAlreadyPresent) {
    auto a = record("P1"), b = record("P2"), dup = record("p1");
    list_->AddTaxItem(a.get());
    list_->AddTaxItem(b.get());
    // Unlike AddTaxItem, an insert turns down a duplicate key. "p1" differs from "P1" only in
    // case, so the comparison must ignore case; the unchanged count shows the refusal.
    list_->InsertTaxItem(0, dup.get());
    EXPECT_EQ(list_->GetCount(), 2);
    auto c = record("P3");
    // Inserting at 1 pushes P2 from 1 to 2, and both look-ups have to follow.
    list_->InsertTaxItem(1, c.get());
    ASSERT_EQ(list_->GetCount(), 3);
    EXPECT_EQ(list_->IndexOf(c.get()), 1);
    EXPECT_EQ(list_->IndexOfNSRID("P2"), 2);
    EXPECT_EQ(list_->IndexOfKey("12_P3_201901_0101"), 1);
    list_->InsertTaxItem(9, record("P9").get());  // outside the list: nothing
    EXPECT_EQ(list_->GetCount(), 3);
}

TEST_F(TaxItemsTest, SetTaxItemKeepsTheLookupsUntilAnotherChange) {
    // Each id's digit equals its position. The temporary record is released at the end of the
    // statement, so the list must hold its own reference.
    for (const char* id : {"P0", "P1", "P2", "P3", "P4"}) list_->AddTaxItem(record(id).get());
    auto other = record("Q9");
    list_->SetTaxItem(3, other.get());
    EXPECT_EQ(list_->IndexOfNSRID("Q9"), -1);
    EXPECT_EQ(list_->IndexOfNSRID("P3"), 3);
    // IndexOf sees the new object at once, while the payee look-up still answers for the one it
    // replaced.
    EXPECT_EQ(list_->IndexOf(other.get()), 3);
    // Position 3 takes no part in this swap, so the changed answers for it come from the rebuild
    // alone.
    list_->Exchange(0, 1);  // any change makes the rebuild read the records
    EXPECT_EQ(list_->IndexOfNSRID("Q9"), 3);
    EXPECT_EQ(list_->IndexOfNSRID("P3"), -1);
    EXPECT_EQ(list_->IndexOfKey("12_P3_201901_0101"), 3);  // the entry's key stays
}

TEST_F(TaxItemsTest, OnlyIncomeItemRecordsEnterAndOutOfRangeChangesNothing) {
    list_->AddTaxItem(record("P1").get());
    auto stranger = NewPayee("X1", "外人");
    EXPECT_EQ(list_->Add(stranger.get()), -1);
    EXPECT_EQ(list_->Add(nullptr), -1);
    EXPECT_EQ(list_->AddTaxItem(nullptr), -1);
    list_->SetItem(0, stranger.get());
    EXPECT_EQ(list_->IndexOfNSRID("P1"), 0);
    ComPtr<IInterface> none;
    list_->GetItem(5, none);
    EXPECT_FALSE(none);
    list_->Delete(5);
    list_->Delete(-1);
    EXPECT_EQ(list_->GetCount(), 1);
    EXPECT_EQ(list_->IndexOf(nullptr), -1);
    EXPECT_TRUE(list_.as<IItems>());
    EXPECT_EQ(list_->GetListObject(), list_->GetObject());
}

TEST_F(TaxItemsTest, FindsTheNthEntryOfAnItemAndPayee) {
    list_->AddTaxItem(record("P1", "0401").get());
    list_->AddTaxItem(record("P2", "0402").get());
    list_->AddTaxItem(record("P1", "0402").get());
    list_->AddTaxItem(record("P1", "0402").get());
    EXPECT_EQ(list_->IndexOfSDXM("0402", 0), 1);
    // The count starts at 0: item 0402 stands at positions 1, 2 and 3, so number 2 is position 3
    // and number 3 does not exist.
    EXPECT_EQ(list_->IndexOfSDXM("0402", 2), 3);
    EXPECT_EQ(list_->IndexOfSDXM("0402", 3), -1);
    // Restricted to P1 the matches are positions 2 and 3; P2's entry at 1 is not counted.
    EXPECT_EQ(list_->IndexOfNsrSDXM("p1", "0402", 0), 2);
    EXPECT_EQ(list_->IndexOfNsrSDXM("P1", "0402", 1), 3);
    // Payee and item both occur in the list, but never in the same record.
    EXPECT_EQ(list_->IndexOfNsrSDXM("P2", "0401", 0), -1);
}

TEST_F(TaxItemsTest, SortsByEachPropertyType) {
    struct Row {
        const char* id;
        const char* sre;
        int sjly;
        const char* gh;
        double qsrq;
    } rows[] = {{"P1", "300.5", 3, "10", 43470}, {"P2", "2000", 1, "9", 43466},
                {"P3", "-1", 2, "A2", 43480}, {"P4", "99.99", 5, "a10", 43467}};
    for (const auto& row : rows) {
        auto r = record(row.id, "0101", row.sre, row.gh);
        r->SetSJLY(row.sjly);
        r->SetQSRQ(TDateTime(row.qsrq));
        list_->AddTaxItem(r.get());
    }
    // The amounts tell numeric from text order: by value -1, 99.99, 300.5, 2000, whereas as text
    // "2000" would come before "300.5" and "99.99".
    ASSERT_EQ(list_->SortBy("SRE", "", true, 1), 0);  // money
    EXPECT_EQ(column("NSRID"), (std::vector<std::string>{"P3", "P4", "P1", "P2"}));
    // Blanks around the property name are ignored. No two amounts are equal, so the second
    // property has no tie to settle here.
    ASSERT_EQ(list_->SortBy(" SRE ", "XM", false, 1), 0);
    EXPECT_EQ(column("NSRID"), (std::vector<std::string>{"P2", "P1", "P4", "P3"}));
    EXPECT_EQ(list_->IndexOfNSRID("P2"), 0);  // the look-ups follow the new order

    ASSERT_EQ(list_->SortBy("SJLY", "", true, 1), 0);  // integer
    EXPECT_EQ(column("SJLY"), (std::vector<std::string>{"1", "2", "3", "5"}));
    ASSERT_EQ(list_->SortBy("QSRQ", "", true, 1), 0);  // date
    EXPECT_EQ(column("NSRID"), (std::vector<std::string>{"P2", "P4", "P1", "P3"}));
    ASSERT_EQ(list_->SortBy("NSRID", "", false, 1), 0);  // text
    EXPECT_EQ(column("NSRID"), (std::vector<std::string>{"P4", "P3", "P2", "P1"}));
    // Staff numbers in the host's order: digit runs by value.
    ASSERT_EQ(list_->SortBy("GH", "", true, 1), 0);
    // Plain text order would put "10" before "9"; by value 9 precedes 10, and with case ignored A2
    // precedes a10 because 2 is less than 10.
    EXPECT_EQ(column("GH"), (std::vector<std::string>{"9", "10", "A2", "a10"}));
}

TEST_F(TaxItemsTest, SortRefusesWhatItCannotOrderAndMovesNothing) {
    EXPECT_EQ(list_->SortBy("SRE", "", true, 1), -1);  // empty list
    // The records go in with descending amounts, so an ascending sort that did run would swap them
    // and show in the final check.
    list_->AddTaxItem(record("P2", "0101", "2").get());
    list_->AddTaxItem(record("P1", "0101", "1").get());
    EXPECT_EQ(list_->SortBy("", "", true, 1), -1);
    EXPECT_EQ(list_->SortBy("NOSUCH", "", true, 1), -1);
    // An unknown second property is refused as well, even though SRE alone could order these two
    // records.
    EXPECT_EQ(list_->SortBy("SRE", "NOSUCH", true, 1), -1);
    EXPECT_EQ(column("NSRID"), (std::vector<std::string>{"P2", "P1"}));
}

TEST_F(TaxItemsTest, TableNameIsKept) {
    list_->SetTableName("QWT_YKYJ_GZXJB");
    std::string name;
    list_->GetTableName(name);
    EXPECT_EQ(name, "QWT_YKYJ_GZXJB");
}

}  // namespace
}  // namespace qwt::wagetax::test
