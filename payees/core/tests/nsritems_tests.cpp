// The payee list: hashed look-ups by id and by document, and how they follow the list's changes.
#include <gtest/gtest.h>

#include "payees/core/nsritem.h"
#include "payees/core/nsritems.h"

namespace qwt::payees {
namespace {

// The callers pass .get() of this temporary, whose own reference ends with the statement. The
// record lives on only because the list takes a reference of its own.
ComPtr<INsrItem> payee(const std::string& id, const std::string& zzlx, const std::string& zzhm) {
    auto p = makeCom<TNsrItem>();
    p->SetNSRID(id);
    p->SetZZLX(zzlx);
    p->SetZZHM(zzhm);
    return p;
}

class NsrItemsTest : public ::testing::Test {
protected:
    // Runs anew before each test, so the positions 0, 1 and 2 hold at the start of each one. Ids
    // and numbers mix upper and lower case on purpose: the first document number ends in a small x
    // and is asked for with a capital X.
    void SetUp() override {
        list = NewNsrItemList();
        list->AddNsr(payee("a1", "201", "11010119900307001x").get());
        list->AddNsr(payee("B2", "208", "E1234567").get());
        list->AddNsr(payee("c3", "201", "110101199003070029").get());
    }
    ComPtr<TNsrItems> list;
};

TEST_F(NsrItemsTest, LooksUpIdsAndDocumentsWithoutRegardToCase) {
    struct Case {
        std::string id;
        int expected;
    } ids[] = {{"a1", 0}, {"A1", 0}, {"b2", 1}, {"C3", 2}, {"d4", -1}, {"", -1}};
    for (const auto& c : ids) EXPECT_EQ(list->IndexOfNSRID(c.id), c.expected) << c.id;
    EXPECT_EQ(list->IndexOfDocument("201", "11010119900307001X"), 0);
    // Asks through the other method name for the same type and number key; the stored number is
    // "E1234567".
    EXPECT_EQ(list->IndexOfZZLXZZHM("208", "e1234567"), 1);
    EXPECT_EQ(list->IndexOfDocument("208", "11010119900307001X"), -1);  // the type is part of the key
    EXPECT_EQ(list->IndexOfDocument("201", "nobody"), -1);
}

TEST_F(NsrItemsTest, KeepCaseListComparesExactly) {
    // The records were added while the list still ignored case, so the switch has to affect
    // entries already present, and switching back has to undo it even after look-ups ran in
    // between.
    list->SetCaseSensitive(true);
    EXPECT_EQ(list->IndexOfNSRID("B2"), 1);
    EXPECT_EQ(list->IndexOfNSRID("b2"), -1);
    EXPECT_EQ(list->IndexOfDocument("201", "11010119900307001X"), -1);
    list->SetCaseSensitive(false);
    EXPECT_EQ(list->IndexOfNSRID("b2"), 1);
}

TEST_F(NsrItemsTest, ItemAtIndexIsNoneOutsideTheList) {
    ComPtr<INsrItem> item;
    list->GetItem(-1, item);
    EXPECT_FALSE(item);
    // With three records the last valid index is 2, so 3 is the first one past the end.
    list->GetNsrItem(3, item);
    EXPECT_FALSE(item);
    list->GetItem(1, item);
    ASSERT_TRUE(item);
    std::string id;
    item->GetNSRID(id);
    EXPECT_EQ(id, "B2");
    EXPECT_EQ(list->IndexOf(item.get()), 1);
    // IndexOf goes by the identity of the object, unlike the key look-ups, which would answer 1
    // for these values.
    EXPECT_EQ(list->IndexOf(payee("B2", "208", "E1234567").get()), -1);  // another record, same keys
}

TEST_F(NsrItemsTest, DeletingFromTheEndKeepsTheIndexesAndEarlierDuplicates) {
    // Lands at index 3. Its id and number differ from record 0 only in case, so both share one key
    // and look-ups must go on answering 0.
    list->AddNsr(payee("A1", "201", "11010119900307001X").get());  // same keys as the first record
    list->AddNsr(payee("e5", "208", "E5").get());
    ASSERT_EQ(list->IndexOfNSRID("e5"), 4);  // builds the indexes
    list->Delete(4);
    EXPECT_EQ(list->IndexOfNSRID("e5"), -1);
    EXPECT_EQ(list->IndexOfDocument("208", "E5"), -1);
    // Removing the entry by key alone would lose "a1" here, since record 0 owns the same key.
    list->Delete(3);  // the duplicate: the first record keeps its entries
    EXPECT_EQ(list->IndexOfNSRID("a1"), 0);
    EXPECT_EQ(list->IndexOfDocument("201", "11010119900307001X"), 0);
    list->Delete(2);
    EXPECT_EQ(list->IndexOfNSRID("c3"), -1);
    EXPECT_EQ(list->IndexOfNSRID("b2"), 1);
    // Only records 0 and 1 are left, so the id returns at index 2. A leftover entry of the deleted
    // c3 would show up in the check before this.
    list->AddNsr(payee("c3", "201", "x").get());
    EXPECT_EQ(list->IndexOfNSRID("c3"), 2);
}

TEST_F(NsrItemsTest, IndexesFollowDeletesSwapsAndKeyChanges) {
    // Deleting at the front moves the others down: B2 goes from 1 to 0 and c3 from 2 to 1. The
    // swap below then puts c3 at 0 and B2 at 1.
    list->Delete(0);
    EXPECT_EQ(list->IndexOfNSRID("a1"), -1);
    EXPECT_EQ(list->IndexOfNSRID("b2"), 0);
    EXPECT_EQ(list->IndexOfNSRID("c3"), 1);
    list->Exchange(0, 1);
    EXPECT_EQ(list->IndexOfNSRID("c3"), 0);

    ComPtr<INsrItem> item;
    list->GetItem(1, item);
    // The keys change on the record itself, with no call to the list, after the look-ups above
    // have run. The old id must stop matching and the new one must be found at the same index.
    item->SetNSRID("renamed");
    item->SetZZHM("E7654321");
    EXPECT_EQ(list->IndexOfNSRID("b2"), -1);
    EXPECT_EQ(list->IndexOfNSRID("RENAMED"), 1);
    EXPECT_EQ(list->IndexOfDocument("208", "E7654321"), 1);

    list->Add(payee("d4", "201", "x").get());
    EXPECT_EQ(list->IndexOfNSRID("d4"), 2);
    // The local pointer keeps the renamed record alive after the list lets go of it, which allows
    // the later SetNSRID on it.
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->IndexOfNSRID("c3"), -1);
    // A record that left the list no longer reaches it.
    item->SetNSRID("again");
    EXPECT_EQ(list->IndexOfNSRID("again"), -1);
}

// The document key is the type, a separator and the number, compared as one text in the case the
// list compares.
TEST_F(NsrItemsTest, DocumentKeysCompareTypeAndNumberAsOneText) {
    list->AddNsr(payee("d4", "2", "01X").get());
    EXPECT_EQ(list->IndexOfDocument("2", "01x"), 3);
    // Without a separator "2" + "01X" and "20" + "1X" would both read "201X" and this would
    // wrongly find record 3.
    EXPECT_EQ(list->IndexOfDocument("20", "1X"), -1);
    EXPECT_EQ(list->IndexOfDocument("2", "01"), -1);
    // The \x1F stands in a literal of its own because a hex escape takes every hex digit that
    // follows, so "\x1F01X" would swallow the 0 and the 1.
    EXPECT_EQ(list->IndexOfDocument("", std::string("2") + "\x1F" + "01X"), -1);
    list->SetCaseSensitive(true);
    EXPECT_EQ(list->IndexOfDocument("2", "01x"), -1);
    EXPECT_EQ(list->IndexOfDocument("2", "01X"), 3);
}

TEST_F(NsrItemsTest, ARecordInTwoListsKeepsBothIndexed) {
    auto other = NewNsrItemList();
    // AddItems shares the record objects instead of copying them: the rename made through one list
    // is found in both.
    other->AddItems(list.get());
    ASSERT_EQ(other->GetCount(), 3);
    ComPtr<INsrItem> item;
    other->GetItem(2, item);
    item->SetNSRID("z9");
    EXPECT_EQ(list->IndexOfNSRID("z9"), 2);
    EXPECT_EQ(other->IndexOfNSRID("z9"), 2);
    other = nullptr;  // the list goes first; the record must not call it any more
    item->SetNSRID("y8");
    EXPECT_EQ(list->IndexOfNSRID("y8"), 2);
}

TEST_F(NsrItemsTest, FindsByElectronicFileNumberAndFurtherNumbers) {
    ComPtr<INsrItem> item;
    list->GetItem(2, item);
    item->SetZRRDZDAH("DA001");
    // Several numbers stand in one text, parted by a comma and a blank; "DA101" is found only if
    // the blank is not counted as part of it.
    item->SetBDDAH("DA100, DA101");
    ComPtr<INsrItem> found;
    for (const char* key : {"DA001", "DA101"}) {
        list->GetNsrItemByDZDAH(key, found);
        EXPECT_EQ(found.get(), item.get()) << key;
    }
    // found still holds the record from the loop, so the check after this also proves that a miss
    // clears the output.
    list->GetNsrItemByDZDAH("DA999", found);
    EXPECT_FALSE(found);
    list->GetNsrItemByDZDAH("", found);
    EXPECT_FALSE(found);
}

// In these cases type 201 is never foreign, whatever the country; type 50 depends on it, 156
// giving false and 840 true; 208 and 227 are foreign, 208 even with country 156.
TEST(NsrItemTest, ForeignPersonTestAndEquality) {
    struct Case {
        const char* zzlx;
        const char* gj;
        bool jwry;
    } cases[] = {{"201", "156", false}, {"201", "840", false}, {"50", "156", false},
                 {"50", "840", true},   {"208", "156", true},  {"227", "344", true}};
    for (const auto& c : cases) {
        auto p = makeCom<TNsrItem>();
        p->SetZZLX(c.zzlx);
        p->SetGJ(c.gj);
        EXPECT_EQ(p->IsJWRY(), c.jwry) << c.zzlx << "/" << c.gj;
    }
    auto a = makeCom<TNsrItem>();
    a->SetXM("张三");
    a->SetLZRQ(encodeDate(2024, 1, 31));
    ComPtr<INsrItem> b;
    a->Clone(b);
    EXPECT_TRUE(a->IsEqual(b.get()));
    std::string py;
    b->GetXM_PY(py);
    EXPECT_EQ(py, "zs");
    // Changing one field of the clone is enough to break equality, and it leaves the original as
    // it was.
    b->SetSBZT(2);
    EXPECT_FALSE(a->IsEqual(b.get()));
    // An unset date reads as the platform's minimum, not above zero.
    EXPECT_LE(makeCom<TNsrItem>()->GetLZRQ().value, 0.0);
}

// Values go in as text and are converted to the field's type: "10" reads back as the number 10 and
// "2023-02-01" as a date. SFGY was never set here, yet gives the value stored under RZSGLX.
TEST(NsrItemTest, PropertiesByName) {
    auto p = makeCom<TNsrItem>();
    p->SetPropValueByName("NSRID", "n1");
    p->SetPropValueByName("RZSGLX", "10");
    p->SetPropValueByName("RZSGRQ", "2023-02-01");
    std::string v;
    p->GetNSRID(v);
    EXPECT_EQ(v, "n1");
    EXPECT_EQ(p->GetRZSGLX(), 10);
    p->GetPropValueByName("SFGY", v);
    EXPECT_EQ(v, "10");
    EXPECT_EQ(p->GetRZSGRQ(), encodeDate(2023, 2, 1));
    // Text that is no number must raise an error instead of being stored as some default state.
    EXPECT_THROW(p->SetPropValueByName("SBZT", "abc"), std::exception);
}

}  // namespace
}  // namespace qwt::payees
