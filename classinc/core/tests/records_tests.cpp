// The four classified-income records: their tax to the cent, the donation deduction, the proof
// rule and the rate and month lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classinc/core/records/items.h"
#include "classinc/core/tests/support/cienv.h"
#include "kernel/intf/gvconfig.h"

namespace qwt::classinc::test {
namespace {

// Checks the tax records by feeding them literal incomes and comparing the resulting properties as
// text, so a difference of one cent shows. Most tests follow one path: newRecord builds a record
// from an item code and an income, setters add what the case needs, one calculating method runs,
// and textOf reads properties back by name. Two pieces of state lie outside the records and change
// the results: whether the agent is listed, held by a ListedAgent object, and the global setting
// for rural cooperatives. Both must be in place before CalcTax runs.
class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_CIENV(); }
};

// One expected property after the calculation. The value is text with its decimals, "800.00" and
// not 800, so the comparison also covers how the amount is rounded and formatted.
struct Figure {
    const char* prop;
    const char* text;
};

// One row of the table. The record is kept as a function and not as an object, so it is built
// inside the loop, after the agent's listing for that row is set. The figures name just the
// properties the row is about; others go unchecked.
struct KnownAnswer {
    const char* name;
    std::function<ComPtr<TQWT_FLSD_TaxItem>()> make;
    bool listedAgent;
    std::vector<Figure> figures;
};

// Wraps the building of a record of one class into a function without arguments, so that records
// of different classes fit in one table. The optional step runs on the concrete class, because its
// setters are needed, before the record is handed over as the common base.
template <class Record>
std::function<ComPtr<TQWT_FLSD_TaxItem>()> made(const char* sdxm, const char* sre,
                                                std::function<void(Record&)> more = {}) {
    // The captures are copies, but for the two texts that means copies of the pointers. The
    // arguments must therefore outlive the table, as string literals do.
    return [=]() -> ComPtr<TQWT_FLSD_TaxItem> {
        auto r = newRecord<Record>(sdxm, sre);
        // An empty std::function tests false and would throw if called, so rows without extra
        // settings pass through here untouched.
        if (more) more(*r);
        return ComPtr<TQWT_FLSD_TaxItem>(r.get());
    };
}

TEST_F(RecordsTest, KnownAnswersToTheCent) {
    using Lease = TQWT_FLSD_TaxItemCCZL;
    using Transfer = TQWT_FLSD_TaxItemCCZRSD;
    using Dividend = TQWT_FLSD_TaxItemLGH;
    // Makes the setter step for a dividend taxed at a 50 % share and held for a given number of
    // months. The month count is captured by value because the returned function runs long after
    // this call has ended.
    auto jjbl50cgyfs = [](int months) {
        return [months](Dividend& r) {
            r.SetJJBL(money("50"));
            r.SetCGYFS(months);
        };
    };
    // The dividend rows multiply two shares. With 10,000 and JJBL 50 the start is 5,000; 6 months
    // halve it to 2,500, 13 (over 12 months) leaves a quarter, 1,250, and 1 month leaves it whole.
    // 14 lies outside the month list and also leaves 5,000. An agent not listed gets no holding
    // relief and CGYFS goes back to 0. In the equity row 100 and 50 make QTHJ 150, with the 2,000
    // SQKCXMHJ is 2,150, and 20 % of 7,850 is 1,570.
    const std::vector<KnownAnswer> cases = {
        {"lease 3,000", made<Lease>("0899", "3000"), false,
         {{"JCFY", "800.00"}, {"MSXMHJ", "800.00"}, {"YNSSDE", "2200.00"}, {"YNSE", "440.00"},
          {"YINGKJSE", "440.00"}, {"KCJJCXMHJ", "800.00"}, {"YBTSE", "440.00"}, {"SREHS", "3000.00"}}},
        // 800 up to a base of 4,000 inclusive, 20 % above.
        {"lease 3,999.99", made<Lease>("0899", "3999.99"), false, {{"JCFY", "800.00"}, {"YNSSDE", "3199.99"}}},
        {"lease 4,000", made<Lease>("0899", "4000"), false, {{"JCFY", "800.00"}, {"YNSSDE", "3200.00"}}},
        {"lease 4,000.01", made<Lease>("0899", "4000.01"), false, {{"JCFY", "800.00"}, {"YNSSDE", "3200.01"}}},
        {"lease 4,000.03", made<Lease>("0899", "4000.03"), false, {{"JCFY", "800.01"}, {"YNSSDE", "3200.02"}}},
        // The fifth on each side of half a cent.
        {"lease 4,000.025", made<Lease>("0899", "4000.025"), false, {{"JCFY", "800.01"}}},
        {"lease 4,000.0249", made<Lease>("0899", "4000.0249"), false, {{"JCFY", "800.00"}}},
        {"lease 5,000", made<Lease>("0899", "5000"), false,
         {{"JCFY", "1000.00"}, {"YNSSDE", "4000.00"}, {"YNSE", "800.00"}}},
        {"lease 500", made<Lease>("0899", "500"), false, {{"JCFY", "800.00"}, {"YNSSDE", "0.00"}, {"YNSE", "0.00"}}},
        // Below the edge the flat 800 even where 20 % would be a cent less.
        {"lease 3,999.97", made<Lease>("0899", "3999.97"), false, {{"JCFY", "800.00"}, {"YNSSDE", "3199.97"}}},
        // The edge is on the income less taxes, fees and exempt income, not on the income.
        {"lease 4,000.03 less fees of 0.03", made<Lease>("0899", "4000.03", [](Lease& r) {
             // 4,000.03 less 0.03 is exactly 4,000, which still belongs to the flat 800. Judged on
             // the income alone it would give 800.01.
             r.SetYXKCSF(money("0.03"));
         }),
         false, {{"JCFY", "800.00"}, {"YNSSDE", "3200.00"}}},
        {"lease 4,499.97 less 400 and 100", made<Lease>("0899", "4499.97", [](Lease& r) {
             // 4,499.97 less 500 is 3,999.97, where a fifth would be 799.99. The next two rows
             // step the same base to 4,000 and then to 4,000.03, where the fifth, 800.006, rounds
             // to 800.01.
             r.SetYXKCSF(money("400"));
             r.SetMSSD(money("100"));
         }),
         false, {{"JCFY", "800.00"}, {"YNSSDE", "3199.97"}}},
        {"lease 4,500 less 400 and 100", made<Lease>("0899", "4500", [](Lease& r) {
             r.SetYXKCSF(money("400"));
             r.SetMSSD(money("100"));
         }),
         false, {{"JCFY", "800.00"}, {"YNSSDE", "3200.00"}}},
        {"lease 4,500.03 less 400 and 100", made<Lease>("0899", "4500.03", [](Lease& r) {
             r.SetYXKCSF(money("400"));
             r.SetMSSD(money("100"));
         }),
         false, {{"JCFY", "800.01"}, {"YNSSDE", "3200.02"}}},
        // Fees and exempt income come off the base of the 20 %.
        {"lease with fees", made<Lease>("0801", "6000", [](Lease& r) {
             // 6,000 less 500 and 500 leaves a base of 5,000, so JCFY is 1,000 and not 1,200. The
             // remaining 4,000 at the rate of 10 set here gives 400, which shows that CalcTax
             // keeps a rate chosen beforehand for item 0801.
             r.SetYXKCSF(money("500"));
             r.SetMSSD(money("500"));
             r.SetSL(money("10"));
         }),
         false, {{"JCFY", "1000.00"}, {"SQKCXMHJ", "500.00"}, {"YNSSDE", "4000.00"}, {"YNSE", "400.00"}}},
        {"dividend share 50 %, 6 months", made<Dividend>("0701", "10000", jjbl50cgyfs(6)), true,
         {{"YNSSDE", "2500.00"}, {"YNSE", "500.00"}, {"SL", "20.00"}}},
        {"dividend share 50 %, over 12 months", made<Dividend>("0701", "10000", jjbl50cgyfs(13)), true,
         {{"YNSSDE", "1250.00"}, {"YNSE", "250.00"}}},
        {"dividend share 50 %, 1 month", made<Dividend>("0701", "10000", jjbl50cgyfs(1)), true,
         {{"YNSSDE", "5000.00"}}},
        {"dividend share 50 %, 14 months", made<Dividend>("0701", "10000", jjbl50cgyfs(14)), true,
         {{"YNSSDE", "5000.00"}}},
        {"dividend of an agent not listed", made<Dividend>("0701", "10000", jjbl50cgyfs(6)), false,
         {{"YNSSDE", "5000.00"}, {"CGYFS", "0"}}},
        {"other interest is taxed whole", made<Dividend>("0799", "10000", jjbl50cgyfs(0)), true,
         {{"JJBL", "100.00"}, {"YNSSDE", "10000.00"}, {"YNSE", "2000.00"}}},
        {"pension: a quarter exempt, 10 %", made<Dividend>("0708", "1000"), false,
         {{"MSSD", "250.00"}, {"YNSSDE", "750.00"}, {"SL", "10.00"}, {"YNSE", "75.00"}}},
        {"pension: a larger exempt amount stays", made<Dividend>("0708", "1000", [](Dividend& r) {
             // A quarter of 1,000 is 250, less than the 400 entered, so the 400 is kept: 600 at 10
             // % is 60. Overwriting it would give 75 as in the row before.
             r.SetMSSD(money("400"));
         }),
         false, {{"MSSD", "400.00"}, {"YNSE", "60.00"}}},
        {"auction without proof at 3 %", made<Transfer>("0904", "10000", [](Transfer& r) { r.SetSL(money("3")); }),
         false, {{"YNSSDE", "10000.00"}, {"YNSE", "300.00"}, {"QTHJ", "0.00"}}},
        {"equity transfer: the investment offset is a deduction", made<Transfer>("0905", "10000", [](Transfer& r) {
             // The proof flag goes with the deductions: the auction row, which leaves it unset, is
             // taxed on its whole income.
             r.SetSFTGCCYZPZ(1);
             r.SetCCYZ(money("2000"));
             r.SetTZDK(money("100"));
             r.SetQT(money("50"));
         }),
         false, {{"QTHJ", "150.00"}, {"SQKCXMHJ", "2150.00"}, {"YNSSDE", "7850.00"}, {"YNSE", "1570.00"}}},
        {"other transfer: no investment offset", made<Transfer>("0999", "10000", [](Transfer& r) {
             r.SetSFTGCCYZPZ(1);
             r.SetTZDK(money("100"));
         }),
         false, {{"QTHJ", "0.00"}, {"SQKCXMHJ", "0.00"}, {"YNSSDE", "10000.00"}}},
        {"incidental income at the formula of 1001", made<TQWT_FLSD_TaxItemORSD>("1001", "1000"), false,
         {{"YNSSDE", "1000.00"}, {"SL", "20.00"}, {"YNSE", "200.00"}, {"YBTSE", "200.00"}}},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each row runs under its own listing. It has to
        // precede make() and CalcTax, which may depend on it.
        ListedAgent listed(c.listedAgent);
        auto r = c.make();
        // The figures mean nothing after a failed calculation, so this stops the test, while a
        // wrong figure below is reported and the loop goes on. The row's name in the message tells
        // which case it was.
        ASSERT_EQ(r->CalcTax(""), 0) << c.name;
        for (const auto& f : c.figures) EXPECT_EQ(textOf(r.get(), f.prop), f.text) << c.name << ": " << f.prop;
    }
}

TEST_F(RecordsTest, RuralCooperativeIsHalvedOnlyWithTheSetting) {
    auto config = GetGlobalSysConfig();
    ASSERT_TRUE(config);
    ListedAgent listed(true);
    // Both rows hold a share of 50 % for over 12 months. With the setting on, 5,000 is halved to
    // 2,500 whatever the holding period would give; with it off, the cooperative flag has no
    // effect and the quarter applies, 1,250.
    struct Case {
        bool setting;
        const char* ynssde;
    } cases[] = {{true, "2500.00"}, {false, "1250.00"}};
    for (const auto& c : cases) {
        config->SetNCXYSJB(c.setting);
        auto r = newRecord<TQWT_FLSD_TaxItemLGH>("0701", "10000");
        r->SetJJBL(money("50"));
        r->SetCGYFS(13);
        r->SetNCXYS(true);
        ASSERT_EQ(r->CalcTax(""), 0);
        EXPECT_EQ(textOf(r.get(), "YNSSDE"), c.ynssde) << c.setting;
    }
    // The configuration object is shared by the whole process, so the setting is switched off
    // again for the tests that follow.
    config->SetNCXYSJB(false);
}

TEST_F(RecordsTest, DonationDeduction) {
    const std::int32_t limited = limitedDonationCode();
    const std::int32_t full = fullDonationCode();
    // The table below uses -1 for a mixed method. A limited code that came back negative could not
    // be told from it, so the test stops here.
    ASSERT_GE(limited, 0);
    struct Case {
        const char* name;
        std::int32_t jzlx;
        const char* sjjze;
        const char* typed;     // ZYKCJZE before, "" for none
        bool userTyped;
        const char* zykcjze;
        // The ceiling is the smaller of the cap and the donation itself: a donation of 1,000 under
        // a cap of 3,000 gives 1,000, not 3,000. In the mixed row no share applies and the ceiling
        // is the whole donation, 5,000.
        const char* ceiling;
    } cases[] = {
        {"30 % of 10,000 caps 5,000", limited, "5000", "", false, "3000.00", "3000.00"},
        {"below the cap", limited, "1000", "", false, "1000.00", "1000.00"},
        {"no donation", limited, "0", "", false, "0.00", "0.00"},
        {"full deduction up to the base", full, "12000", "", false, "10000.00", "10000.00"},
        {"the agent's own amount stays", limited, "5000", "123", true, "123.00", "3000.00"},
        {"a mixed method keeps the amount", -1, "5000", "77", false, "77.00", "5000.00"},
    };
    for (const auto& c : cases) {
        auto r = newRecord<TQWT_FLSD_TaxItemORSD>("1001", "10000");
        r->SetJZLX(c.jzlx);
        r->SetSJJZE(money(c.sjjze));
        // An empty text means the property is not touched at all, which is different from setting
        // it to zero.
        if (*c.typed) r->SetZYKCJZE(money(c.typed));
        // The tag is a comma-separated list of the properties a user has changed. ZYKCJZE in it is
        // what makes CalcZYKCJZE leave 123 alone; it still works out the ceiling of 3,000.
        if (c.userTyped) r->SetTagValue("COL_USERCHANGE", "SRE,ZYKCJZE");
        r->CalcZYKCJZE();
        EXPECT_EQ(textOf(r.get(), "ZYKCJZE"), c.zykcjze) << c.name;
        EXPECT_EQ(textOf(r.get(), "ZYKCJZE_SX"), c.ceiling) << c.name;
    }
    // The record base: a full donation is the actual one, a limited one 30 % after the other
    // deductions, a mixed one is left alone.
    auto base = newRecord<TQWT_FLSD_TaxItem>("1001", "10000");
    // 10,000 less the exempt 1,000 is 9,000, and 30 % of that is 2,700.
    base->SetSJJZE(money("5000"));
    base->SetMSSD(money("1000"));
    base->SetJZLX(limited);
    // Naming the class in the call selects exactly this implementation, with no virtual dispatch
    // to a derived one.
    base->TQWT_FLSD_TaxItem::CalcZYKCJZE();
    EXPECT_EQ(textOf(base.get(), "ZYKCJZE"), "2700.00");
    // The same record is calculated again. Its earlier 2,700 was not marked as entered by a user,
    // so it is replaced, here by the whole 5,000.
    base->SetJZLX(full);
    base->TQWT_FLSD_TaxItem::CalcZYKCJZE();
    EXPECT_EQ(textOf(base.get(), "ZYKCJZE"), "5000.00");
    // The lease's 30 % is taken after its deduction of expenses; the dividend's on its taxed share.
    auto lease = newRecord<TQWT_FLSD_TaxItemCCZL>("0899", "3000");
    // Runs before the donation is worked out. The 800 deducted from 3,000 leaves 2,200, and 30 %
    // of that is 660; without the deduction it would be 900.
    ASSERT_EQ(lease->CalcTax(""), 0);
    lease->SetJZLX(limited);
    lease->SetSJJZE(money("5000"));
    lease->CalcZYKCJZE();
    EXPECT_EQ(textOf(lease.get(), "ZYKCJZE"), "660.00");
    auto dividend = newRecord<TQWT_FLSD_TaxItemLGH>("0701", "10000");
    dividend->SetJJBL(money("50"));
    dividend->SetJZLX(limited);
    dividend->SetSJJZE(money("5000"));
    // No CalcTax is needed here: 10,000 at a share of 50 % is 5,000, and 30 % of that is 1,500.
    dividend->CalcZYKCJZE();
    EXPECT_EQ(textOf(dividend.get(), "ZYKCJZE"), "1500.00");
}

TEST_F(RecordsTest, ProofRuleOfATransfer) {
    struct Case {
        std::int32_t proof;
        const char* sl;
        // Without proof (0) a rate of 20 falls to 3, but 2 is a valid rate for that case and
        // stays. With proof (1) a rate of 3 goes back to 20. The value 2 leaves the rate as it is.
        const char* after;
    } cases[] = {{0, "20", "3.00"}, {0, "2", "2.00"}, {1, "3", "20.00"}, {2, "3", "3.00"}};
    for (const auto& c : cases) {
        auto r = newRecord<TQWT_FLSD_TaxItemCCZRSD>("0904", "10000");
        r->SetSFTGCCYZPZ(c.proof);
        r->SetSL(money(c.sl));
        r->SetCCYZ(money("100"));
        r->SetYXKCSF(money("10"));
        r->SetQT(money("5"));
        EXPECT_EQ(r->ApplyProofRule(), 0);
        EXPECT_EQ(textOf(r.get(), "SL"), c.after) << c.proof << " " << c.sl;
        // Without proof the deductions are cleared, not just ignored, so amounts entered earlier
        // cannot return when the flag changes later. With 1 or 2 they stay.
        EXPECT_EQ(textOf(r.get(), "CCYZ"), c.proof == 0 ? "0.00" : "100.00") << c.proof;
        EXPECT_EQ(textOf(r.get(), "QT"), c.proof == 0 ? "0.00" : "5.00") << c.proof;
    }
}

TEST_F(RecordsTest, RateAndMonthLists) {
    struct Case {
        ComPtr<TQWT_FLSD_TaxItem> record;
        const char* list;
        // Zero-based position of the preselected rate in the list: 1 in "10.00\r\n20.00" is 20.00,
        // while an auction starts at 0, its 3.00.
        std::int32_t index;
    };
    const Case cases[] = {
        {newRecord<TQWT_FLSD_TaxItemCCZL>("0801", "1"), "10.00\r\n20.00", 1},
        {newRecord<TQWT_FLSD_TaxItemCCZL>("0899", "1"), "20.00", 0},
        {newRecord<TQWT_FLSD_TaxItemCCZRSD>("0904", "1"), "3.00\r\n2.00\r\n20.00", 0},
        {newRecord<TQWT_FLSD_TaxItemCCZRSD>("0902", "1"), "20.00", 0},
        {newRecord<TQWT_FLSD_TaxItemLGH>("0708", "1"), "10.00", 0},
        {newRecord<TQWT_FLSD_TaxItemLGH>("0701", "1"), "20.00", 0},
        {newRecord<TQWT_FLSD_TaxItemORSD>("1008", "1"), "20.00", 0},
    };
    for (const auto& c : cases) {
        std::string list;
        // -5 is no valid position, so a method that leaves the output untouched fails the
        // comparison.
        std::int32_t index = -5;
        EXPECT_EQ(c.record->GetSLList(list, index), 0);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(index, c.index) << c.list;
    }
    // Built without an item or an income, since neither list depends on them here. The JJBL checks
    // at the end also need a record whose item has not been set yet.
    auto r = makeCom<TQWT_FLSD_TaxItemLGH>();
    std::string list;
    std::int32_t index = -1;
    ASSERT_EQ(r->GetCGYFSList(list, index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.substr(0, list.find("\r\n")), "－请选择－");
    // The search text joins both entries, so it also proves that "over 12 months" follows directly
    // after 12 months.
    EXPECT_NE(list.find("\r\n12个月\r\n12个月以上"), std::string::npos);
    ASSERT_EQ(r->GetJJBLList(list, index), 0);
    EXPECT_EQ(list, "0\r\n50\r\n100");
    EXPECT_EQ(index, 2);
    // 13 is the stored value for "over 12 months", and larger counts such as 20 fall back to it. A
    // text without a number gives 0, the value for nothing chosen.
    EXPECT_EQ(r->CGYFSFromText("12个月以上"), 13);
    EXPECT_EQ(r->CGYFSFromText("3个月"), 3);
    EXPECT_EQ(r->CGYFSFromText("20个月"), 13);
    EXPECT_EQ(r->CGYFSFromText("个月"), 0);
    // Starts non-empty, so the empty result shows that 0 months clears the text and does not
    // merely leave it alone.
    std::string text = "x";
    r->CGYFSToText(0, text);
    EXPECT_EQ(text, "");
    // JJBL becomes 100 when the item changes, and keeps a value set after that.
    EXPECT_EQ(textOf(r.get(), "JJBL"), "0.00");
    r->SetSDXM("0701");
    EXPECT_EQ(textOf(r.get(), "JJBL"), "100.00");
    r->SetJJBL(money("50"));
    // The same code as before is not a change of item, so the 50 set in between must survive.
    r->SetSDXM("0701");
    EXPECT_EQ(textOf(r.get(), "JJBL"), "50.00");
}

TEST_F(RecordsTest, ResetAmountsKeepsIdentityAndItemState) {
    auto r = newRecord<TQWT_FLSD_TaxItemLGH>("0701", "10000");
    r->SetNSRID("P1");
    r->SetCGYFS(6);
    r->SetJJBL(money("50"));
    r->SetBZ("note");
    r->SetQT(money("5"));
    // Fills YNSE and SL first. Without it both would be zero from the start and the checks after
    // the reset would prove nothing.
    ASSERT_EQ(r->CalcTax(""), 0);
    // Clears the item code, the income, the results and the holding period, yet keeps JJBL, QT,
    // the note and the payee. QT is an amount too, so its survival is easily lost when a property
    // is added to the reset.
    r->ResetAmounts();
    EXPECT_EQ(textOf(r.get(), "SDXM"), "");
    EXPECT_EQ(textOf(r.get(), "SRE"), "0.00");
    EXPECT_EQ(textOf(r.get(), "YNSE"), "0.00");
    EXPECT_EQ(textOf(r.get(), "SL"), "0.00");
    EXPECT_EQ(textOf(r.get(), "CGYFS"), "0");
    EXPECT_EQ(textOf(r.get(), "JJBL"), "50.00");
    EXPECT_EQ(textOf(r.get(), "QT"), "5.00");
    EXPECT_EQ(textOf(r.get(), "BZ"), "note");
    EXPECT_EQ(textOf(r.get(), "NSRID"), "P1");
}

}  // namespace
}  // namespace qwt::classinc::test
