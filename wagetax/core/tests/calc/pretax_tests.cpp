// The previous-period amounts: the keyed list, the record comparison, storing and loading the
// month's rows, the totals per income item, the per-agent source setting and the download guards.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "kernel/intf/gvconfig.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/jcfy6w.h"
#include "wagetax/core/calc/pretax.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace pretax_cases {  // named: batched compilation puts other files beside this one

// A text that does not parse is reported as a failure with that text, and the zero Currency is
// returned so the test goes on instead of reading an empty result. Column texts read back from the
// table pass through here too, so that they compare as amounts and trailing zeros do not matter.
Currency money(const std::string& text) {
    auto value = Currency::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : Currency();
}

// Builds a record for the test month with only its two key parts and its income given; the
// remaining properties stay as a new record has them. A test that needs another month or further
// amounts sets them afterwards.
ComPtr<TYKYJPreviousTaxItem> Record(const std::string& nsrid, const std::string& sdxm, Currency sre = Currency()) {
    auto r = makeCom<TYKYJPreviousTaxItem>();
    r->SetSDYF(TestEnv::Month);
    r->SetNSRID(nsrid);
    r->SetSDXM(sdxm);
    r->SetSRE(sre);
    return r;
}

// No error information counts as code 0, so a test that expects a certain code fails plainly
// instead of calling through an empty pointer.
std::int32_t errorCode(IYKYJPreviousTaxManager* manager) {
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    return error ? error->GetErrorCode() : 0;
}

// Puts a row straight into the table without going through the manager, so a test can set up rows
// of other months, of other agents or of payees it never added. The defaults give a row of the
// test agent and the test month.
void InsertPrevious(const std::string& nsrid, const std::string& sdxm, const char* sre, const char* mssr = "0",
                    const std::string& sdyf = TestEnv::Month, std::int64_t agent = TestEnv::AgentId) {
    // The qualifier is needed: inside this namespace the plain name finds this function first and
    // hides the general helper of the same name, which takes the columns as a list.
    test::InsertPrevious(nsrid, sdxm, {{"KJYWRID", agent}, {"SDYF", sdyf}, {"SRE", money(sre)}, {"MSSR", money(mssr)}});
}

// Lookups in the list's own order are answered from the record after the last one found; any
// other order, a key held twice and a change of the list give the index's answer.
TEST(PreviousTaxItemsTest, LookupsInTheListsOrderGiveTheIndexsAnswer) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    AddPayee("P2");
    AddPayee("P3");
    // The lookups of one case run one after the other on the same list, so each starts from
    // whatever position the one before it left. Their order is part of the case; position -1 means
    // that no record has the key.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> list;
        std::vector<std::tuple<const char*, const char*, int>> lookups;  // nsrid, sdxm, position
    };
    // In the second case P1/0101 is found at 0, so the record after it is P1/0400 at 1. The next
    // question is for P2/0101, which must give 2: the neighbour counts only when both key parts
    // match. Later p2/0101 is asked while P2/0101 stands right after the last hit, and the
    // difference of case alone must give -1.
    const Case cases[] = {
        {"in order, then back, then on", {{"P1", "0101"}, {"P2", "0101"}, {"P3", "0101"}},
         {{"P1", "0101", 0}, {"P2", "0101", 1}, {"P3", "0101", 2}, {"P1", "0101", 0}, {"P2", "0101", 1}}},
        {"the next record of another key or case", {{"P1", "0101"}, {"P1", "0400"}, {"P2", "0101"}},
         {{"P1", "0101", 0}, {"P2", "0101", 2}, {"P1", "0400", 1}, {"p2", "0101", -1}, {"P2", "0400", -1}}},
        {"past the end",
         {{"P1", "0101"}, {"P2", "0101"}},
         {{"P2", "0101", 1}, {"P1", "0101", 0}, {"P2", "0101", 1}, {"P3", "0101", -1}}},
        {"a key held twice gives its first record", {{"P1", "0101"}, {"P2", "0101"}, {"P1", "0101"}},
         {{"P1", "0101", 0}, {"P2", "0101", 1}, {"P1", "0101", 0}}},
        {"each asked twice, as a payee's calculation and then its save do", {{"P1", "0101"}, {"P2", "0101"}},
         {{"P1", "0101", 0}, {"P1", "0101", 0}, {"P2", "0101", 1}, {"P2", "0101", 1}, {"P1", "0400", -1},
          {"P2", "0101", 1}}},
        {"out of the ids' order", {{"P2", "0101"}, {"P1", "0101"}, {"P3", "0101"}},
         {{"P1", "0101", 1}, {"P3", "0101", 2}, {"P2", "0101", 0}, {"P1", "0101", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto items = makeCom<TYKYJPreviousTaxItems>();
        std::vector<ComPtr<TYKYJPreviousTaxItem>> records;
        for (const auto& [nsrid, sdxm] : c.list) {
            records.push_back(Record(nsrid, sdxm));
            items->Add(static_cast<IYKYJPreviousTaxItem*>(records.back().get()));
        }
        for (const auto& [nsrid, sdxm, position] : c.lookups)
            EXPECT_EQ(items->IndexOfItem(nsrid, sdxm), position) << nsrid << sdxm;
    }
    // The record after the last one found replaced: the new one is found there, the old no more.
    auto items = makeCom<TYKYJPreviousTaxItems>();
    auto a = Record("P1", "0101"), b = Record("P2", "0101"), d = Record("P3", "0101");
    items->Add(static_cast<IYKYJPreviousTaxItem*>(a.get()));
    items->Add(static_cast<IYKYJPreviousTaxItem*>(b.get()));
    // This lookup makes position 0 the last one found, so the replacement below changes exactly
    // the record that the next lookup would try first.
    EXPECT_EQ(items->IndexOfItem("P1", "0101"), 0);
    items->SetPreTaxItem(1, d.get());
    EXPECT_EQ(items->IndexOfItem("P2", "0101"), -1);
    // Asked again to bring the last found position back to 0, so that P3 is then looked for from
    // the record just before it.
    EXPECT_EQ(items->IndexOfItem("P1", "0101"), 0);
    EXPECT_EQ(items->IndexOfItem("P3", "0101"), 1);
    // The record found last replaced, or moved: asked again, it is found where it now stands.
    items->SetPreTaxItem(1, b.get());
    EXPECT_EQ(items->IndexOfItem("P2", "0101"), 1);
    // P2 was last found at 1. The exchange puts it at 0 and P1 at 1, so an answer taken from the
    // remembered position would be wrong. Replacing position 0 afterwards leaves P3 and P1, and P2
    // must then give -1.
    items->Exchange(0, 1);
    EXPECT_EQ(items->IndexOfItem("P2", "0101"), 0);
    items->SetPreTaxItem(0, d.get());
    EXPECT_EQ(items->IndexOfItem("P2", "0101"), -1);
}

TEST(PreviousTaxItemsTest, KeyedLookupsFollowEveryChangeOfTheList) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    AddPayee("P2");
    auto items = makeCom<TYKYJPreviousTaxItems>();
    // Two records share the payee and two share the income item, so neither half of the key is
    // enough to tell the three apart.
    auto a = Record("P1", "0101"), b = Record("P1", "0400"), c = Record("P2", "0101");
    items->Add(static_cast<IYKYJPreviousTaxItem*>(a.get()));
    items->Add(static_cast<IYKYJPreviousTaxItem*>(b.get()));
    items->Add(static_cast<IYKYJPreviousTaxItem*>(c.get()));
    EXPECT_EQ(items->IndexOfItem("P1", "0101"), 0);
    EXPECT_EQ(items->IndexOfItem("P1", "0400"), 1);
    EXPECT_EQ(items->IndexOfItem("P2", "0101"), 2);
    EXPECT_EQ(items->IndexOfItem("p1", "0101"), -1);  // the key compares with case
    EXPECT_EQ(items->IndexOfItem("P3", "0101"), -1);

    // The replaced record is found at its position, the one it replaced no longer.
    auto d = Record("P2", "0103");
    items->SetPreTaxItem(1, d.get());
    EXPECT_EQ(items->IndexOfItem("P2", "0103"), 1);
    EXPECT_EQ(items->IndexOfItem("P1", "0400"), -1);

    // The list now holds P1/0101, P2/0103, P2/0101. The exchange makes it P2/0101, P2/0103,
    // P1/0101, and deleting position 0 moves the rest down, which leaves P1/0101 at 1. An index
    // that kept its old positions would still say 2.
    items->Exchange(0, 2);
    EXPECT_EQ(items->IndexOfItem("P2", "0101"), 0);
    EXPECT_EQ(items->IndexOfItem("P1", "0101"), 2);
    items->Delete(0);
    EXPECT_EQ(items->IndexOfItem("P1", "0101"), 1);
    ComPtr<IYKYJPreviousTaxItem> found;
    items->FindItem("P1", "0101", found);
    // The pointers themselves are compared: the list hands out the very record that was added, not
    // a copy of it.
    EXPECT_EQ(found.get(), static_cast<IYKYJPreviousTaxItem*>(a.get()));
    // A record added to a clean index is entered at once.
    EXPECT_EQ(items->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P2", "0400").get())), 2);
    EXPECT_EQ(items->IndexOfItem("P2", "0400"), 2);

    // Out of range and foreign items give none; a foreign item has no key.
    items->Add(static_cast<IQWT_YKYJ_Jcfy6wItem*>(makeCom<TQWT_YKTJ_Jcfy6wItem>().get()));
    // The list has four entries by now, so 3 is the foreign item and 4 is just past the end. Index
    // -1 comes first, while found still holds the record from above, which shows that the result
    // is emptied and not left as it was.
    for (int index : {-1, 3, 4}) {
        items->GetPreTaxItem(index, found);
        EXPECT_FALSE(found) << index;
    }
    items->FindItem("P9", "0101", found);
    EXPECT_FALSE(found);
    // P2/0103 stood at position 0 until here, so the lookup below shows that the keys go together
    // with the records.
    items->Clear();
    EXPECT_EQ(items->IndexOfItem("P2", "0103"), -1);
}

TEST(PreviousTaxItemsTest, ItemsOfOnePayeeIgnoreCaseAndComprehensiveOnesLeaveTheOtherItemsOut) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("PA");
    AddPayee("PB");
    auto items = makeCom<TYKYJPreviousTaxItems>();
    // The first pair is spelled out because it gives the braced list its element type. PA stands
    // at 0, 2 and 3 with PB in between, so a selection that merely took a run of neighbours would
    // miss records.
    for (auto [id, code] : {std::pair{"PA", "0101"}, {"PB", "0101"}, {"PA", "0400"}, {"PA", "0103"}})
        items->Add(static_cast<IYKYJPreviousTaxItem*>(Record(id, code).get()));

    ComPtr<IYKYJPreviousTaxItems> mine;
    // The payee is asked for in small letters and is still found, unlike in IndexOfItem, where the
    // key compares with case.
    items->GetItemsOfNsr("pa", mine);
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->GetCount(), 3);
    std::string sdxm;
    ComPtr<IYKYJPreviousTaxItem> record;
    const char* expected[] = {"0101", "0400", "0103"};
    for (int i = 0; i < 3; ++i) {
        mine->GetPreTaxItem(i, record);
        record->GetSDXM(sdxm);
        EXPECT_EQ(sdxm, expected[i]);
    }
    EXPECT_EQ(mine->IndexOfItem("PA", "0103"), 2);  // the new list has its own index

    // The list variable still holds the three records from above. A count of 2 shows that the
    // result takes their place and is not added to them; with 0400 left out, 0103 moves from
    // position 2 to 1.
    items->GetComprehensiveItemsOfNsr("PA", mine);
    ASSERT_EQ(mine->GetCount(), 2);
    EXPECT_EQ(mine->IndexOfItem("PA", "0101"), 0);
    EXPECT_EQ(mine->IndexOfItem("PA", "0103"), 1);
    EXPECT_EQ(mine->IndexOfItem("PA", "0400"), -1);
}

TEST(PreviousTaxItemTest, EqualsComparesEveryPropertyAsTextWithoutCase) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    auto base = Record("P1", "ab01", money("100.5"));
    base->SetJCFY(Currency::fromInt(5000));
    base->SetGXBZ(1);
    EXPECT_FALSE(base->Equals(nullptr));
    EXPECT_TRUE(base->Equals(base.get()));

    // Each case starts from a record equal to the base and changes one property, so an unequal
    // result can come from that property alone. The lambdas capture nothing, which is what lets
    // them be held as plain function pointers.
    struct Case {
        const char* what;
        void (*change)(TYKYJPreviousTaxItem&);
        bool equal;
    };
    const Case cases[] = {
        {"same values", [](TYKYJPreviousTaxItem&) {}, true},
        {"code in capitals", [](TYKYJPreviousTaxItem& r) { r.SetSDXM("AB01"); }, true},
        {"income", [](TYKYJPreviousTaxItem& r) { r.SetSRE(money("100.51")); }, false},
        {"flag", [](TYKYJPreviousTaxItem& r) { r.SetGXBZ(0); }, false},
        {"last property", [](TYKYJPreviousTaxItem& r) { r.SetJCFY(Currency()); }, false},
        {"month", [](TYKYJPreviousTaxItem& r) { r.SetSDYF("201902"); }, false},
    };
    for (const auto& c : cases) {
        auto other = Record("P1", "ab01", money("100.5"));
        other->SetJCFY(Currency::fromInt(5000));
        other->SetGXBZ(1);
        c.change(*other);
        EXPECT_EQ(base->Equals(other.get()), c.equal) << c.what;
    }
}

TEST(PreviousTaxManagerTest, SavedRowsLoadBackWithAmountsOfTwoDecimals) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    auto manager = makeCom<TYKYJPreviousTaxManager>();
    // The amounts are chosen for the rounding to two decimals: 1234.5678 becomes 1234.57, 10.004
    // drops to 10, and the tie 99.995 goes up to 100.
    auto record = Record("P1", "0101", money("1234.5678"));
    record->SetMSSR(money("10.004"));
    record->SetYKJSE(money("99.995"));
    record->SetGXBZ(1);
    record->SetZYKCDJZE(money("7"));
    record->SetFY(money("8"));
    record->SetJCFY(money("5000"));
    ASSERT_EQ(manager->SaveObject(record.get()), 0) << ErrorText(manager.get());
    auto rows = QueryRows(std::string("SELECT * FROM ") + kWyljb);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["SRE"], "1234.57");
    EXPECT_EQ(money(rows[0]["MSSR"]), money("10"));
    EXPECT_EQ(money(rows[0]["YKJSE"]), money("100"));
    // This column was never given a value by the test and has to be stored as zero.
    EXPECT_EQ(money(rows[0]["ZNJYZC"]), Currency());
    EXPECT_EQ(rows[0]["GXBZ"], "1");
    EXPECT_EQ(rows[0]["KJYWRID"], std::to_string(TestEnv::AgentId));
    EXPECT_EQ(manager->SaveObject(nullptr), -1);

    // Loading fills every property by its column; the payee is looked up again.
    ComPtr<IYKYJPreviousTaxItems> loaded;
    ASSERT_EQ(manager->LoadData(loaded, nullptr), 0) << ErrorText(manager.get());
    ASSERT_EQ(loaded->GetCount(), 1);
    ComPtr<IYKYJPreviousTaxItem> back;
    loaded->GetPreTaxItem(0, back);
    // The record is first set to the amounts as they were stored, because Equals also tells small
    // differences apart. What is left to differ is then a column that was loaded into the wrong
    // property or not at all.
    record->SetSRE(money("1234.57"));
    record->SetMSSR(money("10"));
    record->SetYKJSE(money("100"));
    EXPECT_TRUE(record->Equals(back.get()));
    ComPtr<INsrItem> payee;
    back->GetNsrItem(payee);
    EXPECT_TRUE(payee);
    EXPECT_EQ(loaded->IndexOfItem("P1", "0101"), 0);

    // Another month's rows stay out; a given list is emptied first.
    InsertPrevious("P1", "0103", "1", "0", "201812");
    // The table now has two rows and the list passed in already holds one record. Keeping the old
    // record or reading the other month would each give 2, and both together 3.
    ASSERT_EQ(manager->LoadData(loaded, nullptr), 0);
    EXPECT_EQ(loaded->GetCount(), 1);
}

TEST(PreviousTaxManagerTest, SaveObjectsReplacesTheMonthInOneTransaction) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    AddPayee("P1");
    AddPayee("P2");
    InsertPrevious("P9", "0101", "1");
    InsertPrevious("P9", "0101", "1", "0", "201812");
    auto manager = makeCom<TYKYJPreviousTaxManager>();
    auto items = makeCom<TYKYJPreviousTaxItems>();
    items->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P1", "0101", money("1")).get()));
    items->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P2", "0101", money("2")).get()));
    const std::string count = std::string("SELECT COUNT(*) FROM ") + kWyljb + " WHERE SDYF = ?";

    // Without the deletion the two records join the P9 row of the month, which makes 3. With it,
    // those three rows go first and the two are written again, which makes 2.
    ASSERT_EQ(manager->SaveObjects(items.get(), false, nullptr), 0);
    EXPECT_EQ(QueryText(count, {std::string("201901")}), "3");
    ASSERT_EQ(manager->SaveObjects(items.get(), true, nullptr), 0);
    EXPECT_EQ(QueryText(count, {std::string("201901")}), "2");
    EXPECT_EQ(QueryText(count, {std::string("201812")}), "1");  // another month stays

    // A row that cannot be stored takes the whole run back, the deletion included.
    auto broken = makeCom<TYKYJPreviousTaxItems>();
    broken->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P1", "0400", money("3")).get()));
    broken->Add(static_cast<IQWT_YKYJ_Jcfy6wItem*>(makeCom<TQWT_YKTJ_Jcfy6wItem>().get()));
    // The first record can be stored and only the second cannot. So the missing 0400 row shows
    // that an insert already made was undone, and the count of 2 shows the same for the deletion
    // before it.
    EXPECT_EQ(manager->SaveObjects(broken.get(), true, nullptr), -1);
    EXPECT_EQ(QueryText(count, {std::string("201901")}), "2");
    EXPECT_EQ(QueryText(std::string("SELECT COUNT(*) FROM ") + kWyljb + " WHERE SDXM = ?", {std::string("0400")}), "0");
}

// A list saved through the one prepared statement stores every column as the record holds it
// (amounts at two decimals, the five expense columns the servers no longer send as 0) and loads
// back equal; a row the database refuses in the middle of the list takes the whole list back.
TEST(PreviousTaxManagerTest, AListIsStoredColumnForColumnAndARefusedRowTakesTheListBack) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    for (const char* id : {"P1", "P2", "P3"}) AddPayee(id);
    struct Case {
        const char* nsrid;
        const char* sdxm;
        int base;  // each amount column gets base + its place, in cents, so that no two agree
        std::uint32_t gxbz;
    };
    // The cases stand in order of payee and income item, which is also the order of the query
    // below, so row i belongs to case i. A new case must keep that order. The bases lie far enough
    // apart that the ten amounts of one record do not meet those of another.
    const Case cases[] = {{"P1", "0101", 100000, 1}, {"P1", "0400", 2000, 0}, {"P2", "0101", 555501, 1},
                          {"P3", "0103", 7, 0}};
    // The order here must follow the setters below: the column at place k is expected to hold base
    // + k. For P1/0101 that is SRE 1000.00, MSSR 1000.01 and so on up to JCFY 1000.09, so two
    // swapped columns are noticed.
    const char* const amountColumns[] = {"SRE", "MSSR", "ZXKC", "ZXFJKC", "QTKC", "JMSE", "YKJSE", "ZYKCDJZE", "FY", "JCFY"};
    // A raw Currency unit is a hundredth of a cent, hence the factor: 7 cents is raw 700, or 0.07.
    auto cents = [](int raw) { return Currency::fromRaw(std::int64_t{raw} * 100); };
    auto items = makeCom<TYKYJPreviousTaxItems>();
    for (const Case& c : cases) {
        auto r = Record(c.nsrid, c.sdxm);
        r->SetSRE(cents(c.base + 0));
        r->SetMSSR(cents(c.base + 1));
        r->SetZXKC(cents(c.base + 2));
        r->SetZXFJKC(cents(c.base + 3));
        r->SetQTKC(cents(c.base + 4));
        r->SetJMSE(cents(c.base + 5));
        r->SetYKJSE(cents(c.base + 6));
        r->SetZYKCDJZE(cents(c.base + 7));
        r->SetFY(cents(c.base + 8));
        r->SetJCFY(cents(c.base + 9));
        r->SetGXBZ(c.gxbz);
        items->Add(static_cast<IYKYJPreviousTaxItem*>(r.get()));
    }
    InsertPrevious("P9", "0101", "1");  // the month's earlier row, replaced
    auto manager = makeCom<TYKYJPreviousTaxManager>();
    ASSERT_EQ(manager->SaveObjects(items.get(), true, nullptr), 0) << ErrorText(manager.get());

    const auto rows = QueryRows(std::string("SELECT * FROM ") + kWyljb + " ORDER BY NSRID, SDXM");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        const auto& row = rows[i];
        SCOPED_TRACE(std::string(c.nsrid) + "/" + c.sdxm);
        EXPECT_EQ(row.at("KJYWRID"), std::to_string(TestEnv::AgentId));
        EXPECT_EQ(row.at("SDYF"), TestEnv::Month);
        EXPECT_EQ(row.at("NSRID"), c.nsrid);
        EXPECT_EQ(row.at("SDXM"), c.sdxm);
        EXPECT_EQ(row.at("GXBZ"), std::to_string(c.gxbz));
        for (int k = 0; k < 10; ++k) EXPECT_EQ(amountOf(row, amountColumns[k]), cents(c.base + k)) << amountColumns[k];
        for (const char* none : {"ZNJYZC", "SYLRZC", "ZFDKLXZC", "ZFZJZC", "JXJYZC"})
            EXPECT_EQ(amountOf(row, none), Currency()) << none;
    }
    ComPtr<IYKYJPreviousTaxItems> loaded;
    ASSERT_EQ(manager->LoadData(loaded, nullptr), 0) << ErrorText(manager.get());
    ASSERT_EQ(loaded->GetCount(), items->GetCount());
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IYKYJPreviousTaxItem> saved, back;
        items->GetPreTaxItem(i, saved);
        std::string nsrid, sdxm;
        saved->GetNSRID(nsrid);
        saved->GetSDXM(sdxm);
        // The loaded record is found by its key and not by its position, so the test does not
        // depend on the order in which the rows are read.
        loaded->FindItem(nsrid, sdxm, back);
        ASSERT_TRUE(back) << nsrid << "/" << sdxm;
        EXPECT_TRUE(saved->Equals(back.get())) << nsrid << "/" << sdxm;
    }

    // A record whose key is stored already replaces the stored row, and of two records of one key
    // in a list the later stands.
    const std::string count = std::string("SELECT COUNT(*) FROM ") + kWyljb;
    const std::string sreOf = std::string("SELECT SRE FROM ") + kWyljb + " WHERE NSRID = ? AND SDXM = ?";
    auto twice = makeCom<TYKYJPreviousTaxItems>();
    twice->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P2", "0101", money("1.11")).get()));
    twice->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P2", "0101", money("2.22")).get()));
    ASSERT_EQ(manager->SaveObjects(twice.get(), false, nullptr), 0) << ErrorText(manager.get());
    // Both records have the key of a row stored above, so the table still has its four rows, and
    // the amount is that of the second record.
    EXPECT_EQ(QueryText(count), std::to_string(std::size(cases)));
    EXPECT_EQ(QueryText(sreOf, {std::string("P2"), std::string("0101")}), "2.22");
    // Saving a single record replaces a stored row of the same key just as saving a list does.
    ASSERT_EQ(manager->SaveObject(Record("P3", "0103", money("3.33")).get()), 0) << ErrorText(manager.get());
    EXPECT_EQ(QueryText(count), std::to_string(std::size(cases)));
    EXPECT_EQ(QueryText(sreOf, {std::string("P3"), std::string("0103")}), "3.33");

    // The third record's insert is refused: nothing of the run stays, the deletion included.
    const std::string before = QueryText(std::string("SELECT GROUP_CONCAT(NSRID || SDXM || SRE) FROM (SELECT * FROM ") +
                                         kWyljb + " ORDER BY NSRID, SDXM)");
    auto again = makeCom<TYKYJPreviousTaxItems>();
    again->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P1", "0101", money("9")).get()));
    again->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P1", "0402", money("9")).get()));
    again->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P2", "0101", money("9")).get()));
    again->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P3", "0101", money("9")).get()));
    {
        // The braces limit the refusal to this one save. P1/0101 and P1/0402 come before the
        // refused P2 row, so there are inserts to take back as well as the deletion.
        qwt::testsupport::RefusedWrites refuse(kWyljb, "P2");
        EXPECT_EQ(manager->SaveObjects(again.get(), true, nullptr), -1);
    }
    EXPECT_EQ(ErrorText(manager.get()), DbRefused());
    EXPECT_EQ(QueryText(std::string("SELECT GROUP_CONCAT(NSRID || SDXM || SRE) FROM (SELECT * FROM ") + kWyljb +
                        " ORDER BY NSRID, SDXM)"),
              before);
}

// A calculation that follows a list's save reads the list instead of the table only where the
// list is the month's rows as stored: saved whole over the month, a row of its own per record,
// every amount as stored; each record then knows its row by rowid. Anything else reads the table.
TEST(PreviousTaxManagerTest, AListStandsForTheTableOnlyWhenItIsTheMonthAsStored) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    for (const char* id : {"P1", "P2"}) AddPayee(id);
    struct Case {
        const char* what;
        bool deleteFirst;
        const char* secondId;
        const char* secondSre;
        const char* secondMonth;
        bool stands;
    };
    // In the second case the P9 row stays beside the two saved ones. In the third, two records end
    // in one row. In the fourth the record holds 2.505, which two decimals cannot. In the last,
    // one record goes to a month the list is not asked about. Each save succeeds; only the
    // question whether the list equals the table is answered differently.
    const Case cases[] = {
        {"the month saved whole", true, "P2", "2.50", TestEnv::Month, true},
        {"added to the stored month", false, "P2", "2.50", TestEnv::Month, false},
        {"one key twice: the table keeps the later", true, "P1", "2.50", TestEnv::Month, false},
        {"an amount stored rounded", true, "P2", "2.505", TestEnv::Month, false},
        {"a record of another month", true, "P2", "2.50", "201812", false},
    };
    auto manager = makeCom<TYKYJPreviousTaxManager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows of all months are removed, so that each case starts from the single P9 row and
        // nothing an earlier case stored can count.
        Execute(std::string("DELETE FROM ") + kWyljb);
        InsertPrevious("P9", "0101", "1");
        auto items = makeCom<TYKYJPreviousTaxItems>();
        items->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P1", "0101", money("1")).get()));
        auto second = Record(c.secondId, "0101", money(c.secondSre));
        second->SetSDYF(c.secondMonth);
        items->Add(static_cast<IYKYJPreviousTaxItem*>(second.get()));
        ASSERT_EQ(manager->SaveObjects(items.get(), c.deleteFirst, nullptr), 0) << ErrorText(manager.get());
        EXPECT_EQ(items->storedAs(TestEnv::AgentId, TestEnv::Month), c.stands);
        if (!c.stands) continue;
        // The list stands only for the month it was saved as, even though nothing in it has
        // changed.
        EXPECT_FALSE(items->storedAs(TestEnv::AgentId, "201812"));
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IYKYJPreviousTaxItem> saved;
            items->GetPreTaxItem(i, saved);
            std::string nsrid;
            saved->GetNSRID(nsrid);
            // The payee alone names the row here: a list that stands has one record for P1 and one
            // for P2, and the P9 row was deleted by the save.
            EXPECT_EQ(std::to_string(dynamic_cast<TYKYJPreviousTaxItem*>(saved.get())->storedRowid()),
                      QueryText(std::string("SELECT rowid FROM ") + kWyljb + " WHERE NSRID = ?", {nsrid}))
                << nsrid;
        }
        // A change of the list after the save: the table is read again.
        items->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P2", "0400", money("3")).get()));
        EXPECT_FALSE(items->storedAs(TestEnv::AgentId, TestEnv::Month));
    }
}

TEST(PreviousTaxManagerTest, SummaryTotalsTheWageGroupOverComprehensiveItems) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    InsertPrevious("P1", "0101", "1000.50", "100");
    InsertPrevious("P2", "0101", "2000", "0");
    InsertPrevious("P1", "0103", "300", "20.25");
    InsertPrevious("P1", "0400", "5000", "0");             // outside the wage group
    InsertPrevious("P1", "0101", "70000", "0", "201812");  // another month
    InsertPrevious("P1", "0101", "80000", "0", TestEnv::Month, TestEnv::AgentId + 1);  // another agent
    auto manager = makeCom<TYKYJPreviousTaxManager>();

    struct Case {
        const char* sdxm;
        const char* field;
        bool ok;
        const char* value;
    };
    // The group code 0100 adds 1000.50, 2000 and 300 to 3300.50 and leaves the 5000 of 0400 out,
    // while 0101 alone gives 3000.50. An item without rows succeeds with 0; a field that cannot be
    // totalled fails, also with 0.
    const Case cases[] = {
        {"0100", "SRE", true, "3300.5"},  {"0100", "MSSR", true, "120.25"}, {"0101", "SRE", true, "3000.5"},
        {"0400", "SRE", true, "5000"},    {"0108", "SRE", true, "0"},       {"0101", "ZXKC", false, "0"},
    };
    for (const auto& c : cases) {
        // Starting from 1 shows that an expected zero was really written by the call, on failure
        // too.
        Currency value = Currency::fromInt(1);
        EXPECT_EQ(manager->Summary(c.sdxm, c.field, value), c.ok) << c.sdxm << "." << c.field;
        EXPECT_EQ(value, money(c.value)) << c.sdxm << "." << c.field;
        if (!c.ok) {
            EXPECT_EQ(errorCode(manager.get()), 1000001);
            EXPECT_NE(ErrorText(manager.get()).find("[TYKYJPreviousTaxManager.Summary]"), std::string::npos);
        }
    }

    // Storing rows makes the totals read anew.
    AddPayee("P3");
    auto items = makeCom<TYKYJPreviousTaxItems>();
    items->Add(static_cast<IYKYJPreviousTaxItem*>(Record("P3", "0101", money("0.5")).get()));
    // The same manager has already answered for 0100, so totals kept from before would still give
    // 3300.50 instead of 3300.50 + 0.50 = 3301.
    ASSERT_EQ(manager->SaveObjects(items.get(), false, nullptr), 0);
    Currency value;
    ASSERT_TRUE(manager->Summary("0100", "SRE", value));
    EXPECT_EQ(value, money("3301"));
}

// The agent's stored source setting, taken away for the test and put back at the end.
class SourceSetting {
public:
    // The stored text must be read before the section is erased. Without a user configuration
    // nothing is done, and the test has to check config_ before it calls stored or store, which
    // use it unchecked.
    SourceSetting() {
        config_ = GetGlobalUserConfig();
        if (!config_) return;
        config_->ReadString("TaxBaseSource", TestEnv::AgentCode, "", saved_);
        config_->EraseSection("TaxBaseSource");
    }
    // Runs also when a failed ASSERT leaves the test early. What the test wrote is erased first;
    // an empty saved text means there was nothing to restore, so no entry is written for it.
    ~SourceSetting() {
        if (!config_) return;
        config_->EraseSection("TaxBaseSource");
        if (!saved_.empty()) config_->WriteString("TaxBaseSource", TestEnv::AgentCode, saved_);
    }
    std::string stored() const {
        std::string text;
        // The default text tells a missing entry apart from one that was stored.
        config_->ReadString("TaxBaseSource", TestEnv::AgentCode, "<none>", text);
        return text;
    }
    void store(const std::string& text) const { config_->WriteString("TaxBaseSource", TestEnv::AgentCode, text); }
    ComPtr<IUserConfig> config_;

private:
    std::string saved_;
};

TEST(PreviousTaxManagerTest, TheSourceIsKeptPerAgentAndOnlineByDefault) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    SourceSetting setting;
    ASSERT_TRUE(setting.config_);

    // A fresh manager holds the local source: choosing it first writes nothing.
    auto fresh = makeCom<TYKYJPreviousTaxManager>();
    fresh->SetTaxBaseSource(TTaxBaseSource::tbsLocal);
    EXPECT_EQ(setting.stored(), "<none>");
    EXPECT_EQ(fresh->GetTaxBaseSource(), TTaxBaseSource::tbsOnline);

    // The same call as above now writes. Reading the source found no entry and left the manager at
    // online, so local is a change this time.
    fresh->SetTaxBaseSource(TTaxBaseSource::tbsLocal);
    EXPECT_EQ(setting.stored(), "tbsLocal");
    EXPECT_EQ(makeCom<TYKYJPreviousTaxManager>()->GetTaxBaseSource(), TTaxBaseSource::tbsLocal);
    setting.store("TBSONLINE");
    EXPECT_EQ(fresh->GetTaxBaseSource(), TTaxBaseSource::tbsOnline);  // read anew, without case
    // An unknown text counts as local, whereas a missing entry counts as online.
    setting.store("anything");
    EXPECT_EQ(fresh->GetTaxBaseSource(), TTaxBaseSource::tbsLocal);

    // Another agent keeps its own setting.
    TestEnv::get().useAgent(TestEnv::AgentId + 1, "KJ0013");
    // The section was emptied at the start and only the first agent's entry was written since, so
    // this agent gets the default from the same manager.
    EXPECT_EQ(fresh->GetTaxBaseSource(), TTaxBaseSource::tbsOnline);
    TestEnv::get().resetDefaults();
}

TEST(PreviousTaxManagerTest, DownloadIsRefusedEarlyAndJanuaryNeedsNoComparison) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto manager = makeCom<TYKYJPreviousTaxManager>();
    ComPtr<IYKYJPreviousTaxItems> items;
    // August 2019 is the last month refused and September, below, the first one let through, so
    // the two calls stand on either side of the limit.
    env.setMonth("201908");
    EXPECT_EQ(manager->Download("tbsOnline", items, nullptr), -1);
    EXPECT_EQ(ErrorText(manager.get()), "当前系统已不支持下载2019年8月及之前属期的累计数据。");
    // A later month is no longer refused: it fails with the network's reason or, where a server
    // answers without rows, warns.
    env.setMonth("201909");
    EXPECT_NE(manager->Download("", items, nullptr), 0);
    EXPECT_FALSE(ErrorText(manager.get()).empty());
    EXPECT_NE(ErrorText(manager.get()), "当前系统已不支持下载2019年8月及之前属期的累计数据。");
    // The caller gets a list even when the download brings nothing, and it is empty.
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetCount(), 0);

    // The flag starts as true so that the calls must clear it themselves. For January this comes
    // with success; for May the comparison fails with -1, and the flag is still false, so callers
    // must look at the result before they trust it.
    bool changed = true;
    env.setMonth("202001");
    EXPECT_EQ(manager->HasTaxBaseChanged("tbsOnline", changed, nullptr), 0);
    EXPECT_FALSE(changed);
    changed = true;
    env.setMonth("202005");
    EXPECT_EQ(manager->HasTaxBaseChanged("tbsOnline", changed, nullptr), -1);
    EXPECT_FALSE(changed);
}

TEST(PreviousTaxManagerTest, CurrentDataCountsOnlyTheAgentsMonth) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto manager = makeCom<TYKYJPreviousTaxManager>();
    // Each of these two rows differs from the one that counts in a single respect, the month or
    // the agent, so a check that left out either condition would already find data here.
    InsertPrevious("P1", "0101", "1", "0", "201812");
    InsertPrevious("P1", "0101", "1", "0", TestEnv::Month, TestEnv::AgentId + 1);
    EXPECT_FALSE(manager->HasCurrentDataDownloaded());
    InsertPrevious("P1", "0101", "1");
    EXPECT_TRUE(manager->HasCurrentDataDownloaded());
}

}  // namespace pretax_cases
}  // namespace qwt::wagetax::test
