// What the labour, royalty, non-labour, bonus and pension records are besides their figures and
// checks: keys, labour or non-labour, start values, the rate lists they offer, what a
// calculation overwrites and what ClearData keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nonres/core/records/annualbonus.h"
#include "nonres/core/records/labour.h"
#include "nonres/core/records/nonlabour.h"
#include "nonres/core/records/pension.h"
#include "nonres/core/tests/support/incometypes.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace {

// Every test below runs this SetUp first, so the environment requirement is applied before any
// record is made.
class IncomeTypeRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_NRENV(); }
};

// GetUniqueKey writes into its argument; returning the text lets one expectation compare the keys
// of two records directly.
std::string typeKeyOf(IQWT_FJM_TaxItem* r) {
    std::string key;
    r->GetUniqueKey(key);
    return key;
}

std::string typeWyidOf(IQWT_FJM_TaxItem* r) {
    std::string id;
    r->GetWYID(id);
    return id;
}

// Both records get the same payee, item code and amount, so when their keys differ, the difference
// can only come from the records themselves. The payee K0001 reappears in the expected shared key.
template <class Record>
std::pair<ComPtr<Record>, ComPtr<Record>> typeTwoOfOnePayee(const char* sdxm) {
    auto payee = NewPayee("K0001", "键甲");
    auto a = makeCom<Record>();
    auto b = makeCom<Record>();
    fillRecord(*a, payee.get(), sdxm, money("100"));
    fillRecord(*b, payee.get(), sdxm, money("100"));
    return {a, b};
}

TEST_F(IncomeTypeRecordsTest, PaymentTypesAreKeyedByTheirRowIdAndWagesLikeByPayee) {
    struct Case {
        const char* what;
        // The factory hands back interface pointers, so that one loop can check records of
        // different classes.
        std::function<std::pair<ComPtr<IQWT_FJM_TaxItem>, ComPtr<IQWT_FJM_TaxItem>>()> make;
        // True where the unique key is the WYID itself; false where it is put together from the
        // payee and the item code.
        bool byRowId;
        bool labour;
    } cases[] = {
        {"0401", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemLWBC>("0401"); }, true, true},
        {"0499", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemLWBC>("0499"); }, true, true},
        {"0402", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemLWBC>("0402"); }, false, true},
        {"0500", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemGCSD>("0500"); }, true, true},
        {"0600", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemTXQSYFSD>("0600"); }, true, true},
        {"0701", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemLGH>("0701"); }, true, false},
        {"0801", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemCCZL>("0801"); }, true, false},
        {"0999", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemCCZRSD>("0999"); }, true, false},
        {"1099", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemORSD>("1099"); }, true, false},
        {"0103", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemQNJ>("0103"); }, false, true},
        {"0114", [] { return typeTwoOfOnePayee<TQWT_FJM_TaxItemSSDYXSYYLJ>("0114"); }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [a, b] = c.make();
        EXPECT_FALSE(typeWyidOf(a.get()).empty());
        // The row ids must differ for every type, also for 0402, 0103 and 0114, whose keys do not
        // use them.
        EXPECT_NE(typeWyidOf(a.get()), typeWyidOf(b.get()));
        if (c.byRowId) {
            EXPECT_EQ(typeKeyOf(a.get()), typeWyidOf(a.get()));
            EXPECT_NE(typeKeyOf(a.get()), typeKeyOf(b.get()));
        } else {
            // For 0402 the key is 12_K0001_201901_0402. No row id takes part, so two records of
            // one payee share it, as the next line requires.
            EXPECT_EQ(typeKeyOf(a.get()), std::string("12_K0001_201901_") + c.what);
            EXPECT_EQ(typeKeyOf(a.get()), typeKeyOf(b.get()));
        }
        EXPECT_EQ(a->IsLDSD(), c.labour);
        // The non-labour interface has to agree with IsLDSD: a labour record yields null here, and
        // a non-labour one a usable pointer.
        EXPECT_EQ(a.template as<IQWT_FJM_TaxItemFLDSD>() != nullptr, !c.labour);
    }
}

TEST_F(IncomeTypeRecordsTest, NonLabourRowIdIsOneIdByNameAndByInterface) {
    auto r = makeCom<TQWT_FJM_TaxItemCCZRSD>();
    ComPtr<IQWT_FJM_TaxItemFLDSD> fl = r.as<IQWT_FJM_TaxItemFLDSD>();
    ASSERT_TRUE(fl);
    // Writes through the interface and reads by name and through GetWYID, then writes by name and
    // reads the key. If the interface and the named property each held an id of their own, one of
    // these reads would show the older value.
    fl->SetWYID("ROW-1");
    std::string byName;
    r->GetPropValueByName("WYID", byName);
    EXPECT_EQ(byName, "ROW-1");
    EXPECT_EQ(typeWyidOf(r.get()), "ROW-1");
    r->SetPropValueByName("WYID", "ROW-2");
    EXPECT_EQ(typeKeyOf(r.get()), "ROW-2");
}

TEST_F(IncomeTypeRecordsTest, NewRecordsStartWithTheirRatesAndExpenses) {
    auto royalty = makeCom<TQWT_FJM_TaxItemTXQSYFSD>();
    EXPECT_EQ(royalty->GetSL(), money("20"));
    // The start value -1 is distinct from a rate of 0, which the interest treaty list offers as a
    // choice of its own.
    EXPECT_EQ(royalty->GetXDSL(), money("-1"));

    auto lgh = makeCom<TQWT_FJM_TaxItemLGH>();
    EXPECT_EQ(lgh->GetSL(), money("20"));
    EXPECT_EQ(lgh->GetXDSL(), money("-1"));
    EXPECT_EQ(lgh->GetJJBL(), money("0"));
    EXPECT_FALSE(lgh->GetNCXYS());

    auto lease = makeCom<TQWT_FJM_TaxItemCCZL>();
    EXPECT_EQ(lease->GetJCFY(), money("800"));
    EXPECT_EQ(lease->GetSL(), money("20"));
    // ClearData does not bring back the start value: 800 becomes 0, so a cleared lease record is
    // not equal to a new one.
    lease->ClearData();
    EXPECT_EQ(lease->GetJCFY(), money("0"));

    auto pension = makeCom<TQWT_FJM_TaxItemSSDYXSYYLJ>();
    EXPECT_EQ(pension->GetJCFY(), money("0"));
    pension->SetSRE(money("0.03"));
    EXPECT_EQ(pension->CalcMSSD(), money("0.01"));
    EXPECT_EQ(pension->GetMSSD(), money("0"));  // CalcMSSD changes nothing
}

TEST_F(IncomeTypeRecordsTest, DividendShareFollowsAChangeOfItemOnly) {
    auto r = makeCom<TQWT_FJM_TaxItemLGH>();
    r->SetSDXM("0701");
    EXPECT_EQ(r->GetJJBL(), money("100"));
    // A share typed by hand survives setting the same item code again. Only the move from 0701 to
    // 0702 puts it back from 50 to 100.
    r->SetJJBL(money("50"));
    r->SetSDXM("0701");
    EXPECT_EQ(r->GetJJBL(), money("50"));
    r->SetPropValueByName("SDXM", "0702");  // by name as the managers load it
    EXPECT_EQ(r->GetJJBL(), money("100"));

    std::string list;
    // Starts at -1 so that an index left unwritten would show. The result 2 counts from zero and
    // points at 100, the share the record holds at this moment.
    std::int32_t index = -1;
    EXPECT_EQ(r->GetJJBLList(list, index), 0);
    EXPECT_EQ(list, "0\r\n50\r\n100");
    EXPECT_EQ(index, 2);
}

TEST_F(IncomeTypeRecordsTest, RuralCooperativeGroupIsKnownByTheHeldPayeeOnly) {
    int loads = 0;
    // The loader captures nothing, so it cannot reach the local count; a static pointer can be
    // used without a capture. It is assigned in a separate statement because a static initialiser
    // would run only once, even if the test were repeated.
    static int* counter;
    counter = &loads;
    auto r = makeCom<TQWT_FJM_TaxItemLGH>();
    // The record now carries the group's id but holds no payee object, and the id alone must not
    // turn the flag on.
    r->SetNSRID("NCXYS");
    r->SetNsrLoader([](const std::string&, ComPtr<INsrItem>& out) {
        ++*counter;
        out = NewPayee("NCXYS", "农村信用社", "", "50", "NCXYS0000000000");
    });
    EXPECT_FALSE(r->GetNCXYS());  // the loader is not asked
    EXPECT_EQ(loads, 0);

    auto other = NewPayee("G1", "股东组", "", "50", "XX0001");
    r->SetNsr(other.get());
    EXPECT_FALSE(r->GetNCXYS());
    auto group = NewPayee("NCXYS", "农村信用社", "", "50", "NCXYS0000000000");
    r->SetNsr(group.get());
    EXPECT_TRUE(r->GetNCXYS());
    std::string byName;
    r->GetPropValueByName("NCXYS", byName);
    EXPECT_EQ(byName, "1");

    // The group is unlinked first, so that the flag read below can only come from the value
    // written by name.
    r->SetNsr(nullptr);
    r->SetPropValueByName("NCXYS", "tRuE");  // yes/no by name in any letter case
    EXPECT_TRUE(r->GetNCXYS());
    r->ClearData();  // the hand-set flag goes, JJBL and XDSL stay
    EXPECT_FALSE(r->GetNCXYS());
}

TEST_F(IncomeTypeRecordsTest, RateListsOfEachType) {
    struct Case {
        const char* what;
        std::function<ComPtr<IQWT_FJM_TaxItem>()> make;
        // GetSLList takes its string as request and result. The text xdsl, in either letter case,
        // asks for the treaty choices, which begin with 不享受; an empty string or x gives the
        // ordinary rates.
        const char* listIn;
        const char* listOut;
        // Position in the list, counted from zero. For the interest rates 7 is 20.00, while the
        // old pension under the same list has 5, which is 10.00. The treaty lists stand at 0, the
        // entry 不享受.
        std::int32_t index;
    } cases[] = {
        {"dwelling lease", [] { return calculated<TQWT_FJM_TaxItemCCZL>("0801", "100"); }, "", "10.00\r\n20.00", 1},
        {"other lease", [] { return calculated<TQWT_FJM_TaxItemCCZL>("0899", "100"); }, "x", "20.00", 0},
        {"auction", [] { return calculated<TQWT_FJM_TaxItemCCZRSD>("0904", "100"); }, "", "3.00\r\n2.00\r\n20.00", 0},
        {"equity", [] { return calculated<TQWT_FJM_TaxItemCCZRSD>("0905", "100"); }, "", "20.00", 0},
        {"incidental", [] { return calculated<TQWT_FJM_TaxItemORSD>("1001", "100"); }, "", "20.00", 0},
        {"pension", [] { return calculatedWithPayee<TQWT_FJM_TaxItemSSDYXSYYLJ>("0114", "100"); }, "", "10.00", 0},
        {"royalty treaty rates", [] { return calculated<TQWT_FJM_TaxItemTXQSYFSD>("0600", "100"); }, "xdsl",
         "不享受\r\n5.00\r\n6.00\r\n7.00\r\n7.50\r\n8.00\r\n9.00\r\n10.00\r\n12.50\r\n15.00\r\n25.00\r\n", 0},
        {"interest treaty choices", [] { return calculated<TQWT_FJM_TaxItemLGH>("0703", "100"); }, "XDSL",
         "不享受\r\n0.00\r\n5.00\r\n7.00\r\n7.50\r\n8.00\r\n10.00\r\n15.00\r\n20.00\r\n", 0},
        {"interest rates", [] { return calculated<TQWT_FJM_TaxItemLGH>("0703", "100"); }, "",
         "0.00\r\n5.00\r\n7.00\r\n7.50\r\n8.00\r\n10.00\r\n15.00\r\n20.00\r\n", 7},
        {"old pension under interest", [] { return calculated<TQWT_FJM_TaxItemLGH>("0708", "100"); }, "",
         "0.00\r\n5.00\r\n7.00\r\n7.50\r\n8.00\r\n10.00\r\n15.00\r\n20.00\r\n", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = c.make();
        std::string list = c.listIn;
        std::int32_t index = -1;
        EXPECT_EQ(r->GetSLList(list, index), 0);
        // The comparison is exact, line ends included: the treaty and interest lists close with a
        // line break, the short rate lists do not.
        EXPECT_EQ(list, c.listOut);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(IncomeTypeRecordsTest, LabourExpenseReadsAsAFifthOfTheIncomeWhateverWasWritten) {
    auto r = makeCom<TQWT_FJM_TaxItemLWBC>();
    // A fifth of 1000.03 is 200.006, which reads as 200.01, so the odd cents also pin the
    // rounding. Neither the 123 nor the 456 written below may show.
    r->SetSRE(money("1000.03"));
    r->SetFY(money("123"));
    EXPECT_EQ(r->GetFY(), money("200.01"));
    r->SetPropValueByName("FY", "456");
    EXPECT_EQ(amountOf(r.get(), "FY"), money("200.01"));
}

TEST_F(IncomeTypeRecordsTest, CalculationsOverwriteWhatTheyDeriveAndKeepTheInputs) {
    // Typed values of derived fields do not survive; the inputs do.
    auto lwbc = calculated<TQWT_FJM_TaxItemLWBC>("0402", "10000", [](auto& r) {
        // The typed 5000 and the cost of 1 are both replaced, by 0 and by 2000, a fifth of the
        // income of 10000. The deductions of 100 and 10 are inputs and stay.
        r.SetJCFY(money("5000"));
        r.SetZYCB(money("1"));
        r.SetYXKCSF(money("100"));
        r.SetXDJM(money("10"));
    });
    EXPECT_EQ(lwbc->GetJCFY(), money("0"));
    EXPECT_EQ(lwbc->GetZYCB(), money("2000"));
    EXPECT_EQ(lwbc->GetYXKCSF(), money("100"));
    EXPECT_EQ(lwbc->GetXDJM(), money("10"));
    // 2000 of cost plus 100 of YXKCSF; the 10 of XDJM is not part of this total.
    EXPECT_EQ(lwbc->GetSQKCXMHJ(), money("2100"));

    auto royalty = calculated<TQWT_FJM_TaxItemTXQSYFSD>("0600", "10000", [](auto& r) { r.SetXDJM(money("99")); });
    EXPECT_EQ(royalty->GetXDJM(), money("0"));  // always computed, never typed

    auto lgh = calculated<TQWT_FJM_TaxItemLGH>("0703", "1000", [](auto& r) { r.SetSL(money("15")); });
    EXPECT_EQ(lgh->GetSL(), money("20"));
    auto pension = calculatedWithPayee<TQWT_FJM_TaxItemSSDYXSYYLJ>("0114", "1000", [](auto& r) {
        // Both typed values give way to the calculation: the rate goes from 20 to 10 and SSKCS
        // from 5 to 0.
        r.SetSL(money("20"));
        r.SetSSKCS(money("5"));
    });
    EXPECT_EQ(pension->GetSL(), money("10"));
    EXPECT_EQ(pension->GetSSKCS(), money("0"));

    auto transfer = calculated<TQWT_FJM_TaxItemCCZRSD>("0999", "1000", [](auto& r) {
        r.SetTZDK(money("100"));
        // 7 differs from the 100 of TZDK, so a total summed for this item would show.
        r.SetQTHJ(money("7"));
    });
    EXPECT_EQ(transfer->GetQTHJ(), money("7"));  // summed for equity transfers only
    // Here ClearData leaves both amounts alone, unlike the lease record, whose JCFY it sets to 0.
    transfer->ClearData();
    EXPECT_EQ(transfer->GetTZDK(), money("100"));
    EXPECT_EQ(transfer->GetQTHJ(), money("7"));
}

TEST_F(IncomeTypeRecordsTest, PensionWithoutPayeeIsNotCalculated) {
    auto r = makeCom<TQWT_FJM_TaxItemSSDYXSYYLJ>();
    fillRecord(*r, nullptr, "0114", money("10000"));
    r->SetNSRID("NOBODY");
    // A marker: a calculation that gave up only after writing its results would replace the 1. The
    // failure has to leave it standing, with MSSD and SREHS still 0.
    r->SetYNSE(money("1"));
    EXPECT_EQ(r->CalcTax(""), -1);
    EXPECT_EQ(r->GetMSSD(), money("0"));
    EXPECT_EQ(r->GetYNSE(), money("1"));
    EXPECT_EQ(r->GetSREHS(), money("0"));
}

TEST_F(IncomeTypeRecordsTest, AnnualBonusAsksForThePayeesWagesThroughTheLinkedPayee) {
    // The test keeps its own pointer to the fake, to change the wage it answers with and to read
    // back what it was last asked for.
    auto wages = std::make_shared<FakeWageQuery>();
    SetWageQuery(wages);
    auto payee = NewPayee("LINKED", "奖金甲");
    auto r = makeCom<TQWT_FJM_TaxItemQNJ>();
    fillRecord(*r, payee.get(), "0103", money("1000"));
    // Set after fillRecord, so the stored id and the linked payee's id disagree. The wage request
    // must carry LINKED.
    r->SetNSRID("STORED");
    wages->setWage("3000,5000,0,500");
    ASSERT_EQ(r->CalcTax(""), 0);
    EXPECT_EQ(wages->lastNsrid, "LINKED");
    EXPECT_FALSE(wages->lastWithItemCode);
    EXPECT_EQ(r->GetJCFY(), money("2500"));

    // A first record that is no wage record changes nothing.
    wages->wage = makeCom<TQWT_FJM_TaxItemLGH>();
    // The 1 would be overwritten if the record were read as a wage. CalcJCFY still returns 0, so a
    // record of another type counts as nothing found and not as a failure.
    r->SetDYGZ(money("1"));
    EXPECT_EQ(r->CalcJCFY(), 0);
    EXPECT_EQ(r->GetDYGZ(), money("1"));

    // Without the wage manager the calculation fails.
    SetWageQuery(nullptr);
    // The existence check below must report -1 as well, so a missing wage manager is not mistaken
    // for a payee without wages.
    EXPECT_EQ(r->CalcTax(""), -1);
    std::string msg;
    EXPECT_EQ(r->CheckGzxjExist(msg), -1);
}

}  // namespace
}  // namespace qwt::nonres::test
