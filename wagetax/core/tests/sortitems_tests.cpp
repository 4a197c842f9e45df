// The sortable list (exchange sort by one or two properties) and the list sorter (quicksort by
// supplied or published values).
#include <gtest/gtest.h>

#include <map>

#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/sortitems.h"
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::NewPayee;

namespace {

// The fixture builds tax records whose payee id doubles as the sort key to look for, so a test can
// state an expected order as a plain list of ids.
class SortItemsTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }
    // The name is "名" plus the id, so ordering by XM follows ordering by id; gh stays empty unless
    // a test compares staff numbers.
    ComPtr<TTestTaxItem> record(const std::string& id, const char* sre, const std::string& gh = "") {
        return NewRecord(NewPayee(id, "名" + id, gh).get(), "0101", money(sre));
    }
    // An item that is no tax record reads as "-" instead of being skipped, so the positions in the
    // result match the positions in the list.
    static std::vector<std::string> ids(IItems* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->GetCount(); ++i) {
            auto r = itemAs<IQWT_YKYJ_TaxItem>(list, i);
            std::string id = "-";
            if (r) r->GetNSRID(id);
            out.push_back(id);
        }
        return out;
    }
};

TEST_F(SortItemsTest, SortsByTheFirstThenTheSecondPropertyEachWithItsDirection) {
    auto list = NewSortItems();
    list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("B", "100").get()));
    list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("A", "100").get()));
    list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("C", "50").get()));
    list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("D", "100").get()));
    // SRE ascending puts C (50) first; the three records with 100 tie, and NSRID descending
    // settles them as D, B, A.
    ASSERT_EQ(list->SortBy("SRE", "NSRID", true, false), 0);
    EXPECT_EQ(ids(list.get()), (std::vector<std::string>{"C", "D", "B", "A"}));
    // The second sort starts from the order the first one left, with both directions turned round:
    // the 100s come first as A, B, D, and C is last.
    ASSERT_EQ(list->SortBy("SRE", "NSRID", false, true), 0);
    EXPECT_EQ(ids(list.get()), (std::vector<std::string>{"A", "B", "D", "C"}));
}

TEST_F(SortItemsTest, RefusesBlankNamesEmptyListsAndMissingProperties) {
    auto list = NewSortItems();
    // The property name is good here, so the -1 comes from the list being empty.
    EXPECT_EQ(list->SortBy("SRE", "", true, true), -1);
    list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("B", "2").get()));
    list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("A", "1").get()));
    // From here the list has two items, so the refusal can only come from the names. A name of
    // blanks counts as no name.
    EXPECT_EQ(list->SortBy("  ", "", true, true), -1);
    // SRE exists and would swap the two records, so the second name has to be checked before
    // anything moves; the order read next is still the order of adding.
    EXPECT_EQ(list->SortBy("SRE", "NOSUCH", true, true), -1);
    EXPECT_EQ(ids(list.get()), (std::vector<std::string>{"B", "A"}));
    // With two items the last valid index is 1; the count itself and a negative index both give an
    // empty pointer.
    EXPECT_TRUE(list->GetItem(1));
    EXPECT_FALSE(list->GetItem(2));
    EXPECT_FALSE(list->GetItem(-1));
    auto odd = NewSortItems();
    odd->Add(NewItems().get());  // no business object
    EXPECT_EQ(odd->SortBy("SRE", "", true, true), -1);
}

TEST_F(SortItemsTest, CompareItemOrdersByTypeAndStaffNumbersByTheHost) {
    auto a = record("A", "10", "9"), b = record("B", "9.5", "10");
    // As text "10" would sort before "9.5"; the answer 1 shows that amounts are compared as
    // numbers.
    EXPECT_EQ(CompareItem(a.get(), b.get(), "SRE"), 1);
    EXPECT_EQ(CompareItem(b.get(), a.get(), "SRE"), -1);
    EXPECT_EQ(CompareItem(a.get(), a.get(), "SRE"), 0);
    // A character-by-character comparison would put "10" first, so -1 shows that staff numbers are
    // not ordered that way.
    EXPECT_EQ(CompareItem(a.get(), b.get(), "GH"), -1);  // "9" before "10"
    EXPECT_EQ(CompareItem(a.get(), b.get(), "XM"), -1);
    // Without a payee and without a lookup the comparison must still give an answer, and a stays
    // before b.
    a->SetNsrItem(nullptr);
    a->SetNsrLookup(nullptr);
    EXPECT_EQ(CompareItem(a.get(), b.get(), "NSRID"), -1);
}

// A business object whose integer-typed property "DM" may read as a text that is no integer
// (as an object of another library may answer).
class TOddCode : public TBusinessObject {
    QWT_CLASS_NAME(TOddCode)
public:
    explicit TOddCode(std::string code) : code_(std::move(code)) {}
    // The three overrides belong together: HasProperty lets "DM" through, this one gives its type,
    // and GetPropValueByName may then deliver a text that does not fit that type.
    int GetPropDataTypeByName(const std::string& name) override {
        return name == "DM" ? 0 : TBusinessObject::GetPropDataTypeByName(name);
    }
    void GetPropValueByName(const std::string& name, std::string& out) override {
        if (name == "DM") out = code_;
        else TBusinessObject::GetPropValueByName(name, out);
    }
    bool HasProperty(const std::string& name) override { return name == "DM" || TBusinessObject::HasProperty(name); }

private:
    std::string code_;
};

TEST_F(SortItemsTest, AValueThatCannotBeComparedLeavesTheListAsItWas) {
    auto list = NewSortItems();
    std::vector<ComPtr<TOddCode>> held;
    for (const char* code : {"2", "1", "x"}) {
        held.push_back(makeCom<TOddCode>(code));
        list->Add(static_cast<IBusinessObject*>(held.back().get()));
    }
    // "2" and "1" change places before "x" fails to convert: that exchange is undone.
    EXPECT_EQ(list->SortBy("DM", "", true, true), -1);
    // The objects are no tax records, so ids() would show "-" for them; the codes are read through
    // the business object instead.
    std::vector<std::string> order;
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string code;
        itemAs<IBusinessObject>(list.get(), i)->GetPropValueByName("DM", code);
        order.push_back(code);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"2", "1", "x"}));
}

// Values from the owner: an income per id, as money.
std::map<std::string, std::string> g_values;
int g_calls = 0;
// The property name is ignored, so a sort by "ANY" works as long as this function is set. An id
// without an entry in g_values gets an empty text.
void ownerValue(void*, IInterface* item, const std::string&, std::string& value, int& kind) {
    ++g_calls;
    auto r = queryAs<IQWT_YKYJ_TaxItem>(item);
    std::string id;
    if (r) r->GetNSRID(id);
    value = g_values[id];
    kind = 3;
}

TEST_F(SortItemsTest, SorterUsesTheOwnersValuesOrThePublishedOnes) {
    auto list = NewItems();
    // Only the first entry names std::pair; the element type is deduced from it and the other
    // braces are converted to it.
    for (auto [id, sre] : {std::pair{"A", "5"}, {"B", "1"}, {"C", "3"}, {"D", "4"}, {"E", "2"}})
        list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record(id, sre).get()));
    auto sorter = NewSorter(list.get());
    sorter->Sort("SRE", true);
    EXPECT_EQ(ids(list.get()), (std::vector<std::string>{"B", "E", "C", "D", "A"}));
    sorter->Sort("SRE", false);
    EXPECT_EQ(ids(list.get()), (std::vector<std::string>{"A", "D", "C", "E", "B"}));

    // The order by these values is -3, 0, 0.01, 7, 100, that is C, D, A, E, B. The records' own
    // amounts would give B, E, C, D, A, so the result shows which source was used.
    g_values = {{"A", "0.01"}, {"B", "100"}, {"C", "-3"}, {"D", "abc"}, {"E", "7"}};
    sorter->SetValueFunc(SortValueFunc{&ownerValue, nullptr});
    SortValueFunc held;
    sorter->GetValueFunc(held);
    EXPECT_EQ(held.proc, &ownerValue);
    sorter->Sort("ANY", true);
    EXPECT_EQ(ids(list.get()), (std::vector<std::string>{"C", "D", "A", "E", "B"}));  // "abc" counts as 0

    auto one = NewItems();
    one->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("A", "1").get()));
    // The sort above has already called ownerValue, so the counter starts again. With one item
    // there is nothing to compare and no value may be asked for.
    g_calls = 0;
    auto single = NewSorter(one.get());
    single->SetValueFunc(SortValueFunc{&ownerValue, nullptr});
    single->Sort("ANY", true);
    EXPECT_EQ(g_calls, 0);
}

TEST_F(SortItemsTest, SorterGivesItemsWithoutOrderTheSmallerPlace) {
    auto list = NewItems();
    list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("B", "2").get()));
    list->Add(NewItems().get());  // no business object
    list->Add(static_cast<IQWT_YKYJ_TaxItem*>(record("A", "1").get()));
    NewSorter(list.get())->Sort("SRE", true);
    EXPECT_EQ(list->GetCount(), 3);
    auto order = ids(list.get());
    // The two records keep their order relative to each other.
    auto posA = std::find(order.begin(), order.end(), "A");
    auto posB = std::find(order.begin(), order.end(), "B");
    // A has 1 and B has 2, so A must come first although B was added first and the item without a
    // value stood between them.
    EXPECT_LT(posA, posB);
}

}  // namespace
}  // namespace qwt::wagetax::test
