// The sums the payment views show of the batches (the kernel's pay sums over the payment records):
// known answers, and each total on both sides of the range of money, refused with its name.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/bo/paysums.h"
#include "kernel/rtl/moneysum.h"
#include "pay/core/records/payrecords.h"

namespace qwt::pay::test {
namespace sums_cases {  // named: batched compilation puts other files beside this one

// The two ends of the raw 64-bit range, and a small step inside it. kTop - kCent plus kCent lands
// exactly on kTop, while kTop plus kCent must be refused, so one step separates the fitting call
// from the refused one.
const Currency kTop = Currency::fromRaw(INT64_MAX);
const Currency kBottom = Currency::fromRaw(INT64_MIN);
const Currency kCent = Currency::fromRaw(100);

struct Line {
    const char* kind;
    Currency ybtse, znj;
};

// Builds a batch whose own amount and whose lines are set independently: `own` is not the sum of
// the lines, so a test can tell which of the two a sum reads. The lines go into the list the batch
// hands out, and that list must hold its own reference, because `line` is released at the end of
// each pass.
ComPtr<TTaxPayK7PCItem> batchOf(const std::vector<Line>& lines, Currency own = Currency()) {
    auto batch = makeCom<TTaxPayK7PCItem>();
    batch->SetYBTSE(own);
    ComPtr<ITaxPayK7ZSPMItems> list;
    batch->GetZSPMItems(list);
    for (const Line& l : lines) {
        auto line = makeCom<TTaxPayK7ZSPMItem>();
        line->SetSKZLDM(l.kind);
        line->SetYBTSE(l.ybtse);
        line->SetZNJ(l.znj);
        list->AddItem(line.get());
    }
    return batch;
}

// The refusal a call gives, or "" when it gives a figure.
template <class F>
std::string refusalOf(F f) {
    // Only SumOverflow counts as a refusal; another exception escapes and fails the test. A call
    // that gives a figure returns "", which can never equal refusalText, so a missing refusal
    // fails as well.
    try {
        f();
        return "";
    } catch (const SumOverflow& e) {
        return e.what();
    }
}

std::string refusalText(const char* what) {
    return std::string("金额合计超出范围：") + what + "的合计超过了最大范围，请检查！";
}

TEST(PaySums, ArrearsAreTheTaxLinesAndTheLateFeeTheFeeLinesWithTheOthersLateFees) {
    // Arrears add the amounts of the "10" lines: 100 + 0.01. The "20" line gives its amount, 5, to
    // the late fee, and its own late fee of 900 must be left out; the "30" line gives only its
    // 2.5.
    auto batch = batchOf({{"10", Currency::fromInt(100), Currency::fromInt(7)},
                          {"10", *Currency::parse("0.01"), Currency()},
                          {"20", Currency::fromInt(5), Currency::fromInt(900)},
                          {"30", Currency::fromInt(800), *Currency::parse("2.5")}},
                         Currency::fromInt(1000));
    EXPECT_EQ(BatchArrears(batch.get()), *Currency::parse("100.01"));
    EXPECT_EQ(BatchLateFee(batch.get()), *Currency::parse("14.5"));  // 7 + 5 + 2.5
    // Taken from the batch's own amount, not from its lines: 1000 - 14.5 = 985.5.
    EXPECT_EQ(BatchTaxWithoutLateFee(batch.get()), *Currency::parse("985.5"));
    EXPECT_EQ(BatchArrears(nullptr), Currency());
}

TEST(PaySums, EachTotalKeepsTheLargestFigureAndRefusesOnePastItNamingTheTotal) {
    // The sums are held as functions so that they run inside the loop, under the row's trace and,
    // for `past`, inside refusalOf; plain values would throw while the table was being built.
    struct Case {
        const char* name;
        std::function<Currency()> sum;
        Currency fits;      // the largest figure, reached by the first call
        const char* total;  // the name the second call's refusal gives
        std::function<Currency()> past;
    };
    auto batches = [](std::vector<ComPtr<TTaxPayK7PCItem>> list) {
        auto out = makeCom<TTaxPayK7PCItems>();
        for (const auto& b : list) out->AddItem(b.get());
        return out;
    };
    // Each temporary batch lives until the end of its full expression, so the pointer from get()
    // stays valid during the sum. The voucher row tests the lower end: kBottom + kCent less one
    // kCent is exactly kBottom, and less two falls below it.
    const Case cases[] = {
        {"a batch's arrears", [&] { return BatchArrears(batchOf({{"10", kTop - kCent, {}}, {"10", kCent, {}}}).get()); },
         kTop, "欠税金额",
         [&] { return BatchArrears(batchOf({{"10", kTop, {}}, {"10", kCent, {}}}).get()); }},
        {"a batch's late fee", [&] { return BatchLateFee(batchOf({{"20", kTop - kCent, {}}, {"10", {}, kCent}}).get()); },
         kTop, "滞纳金",
         [&] { return BatchLateFee(batchOf({{"20", kTop, {}}, {"10", {}, kCent}}).get()); }},
        {"the list's arrears",
         [&] {
             // Each batch is within range by itself, so only adding the batches together can reach
             // the limit.
             return TotalsOfBatches(batches({batchOf({{"10", kTop - kCent, {}}}), batchOf({{"10", kCent, {}}})}).get())
                 .arrears;
         },
         kTop, "欠税金额",
         [&] { return TotalsOfBatches(batches({batchOf({{"10", kTop, {}}}), batchOf({{"10", kCent, {}}})}).get()).arrears; }},
        {"the list's late fees",
         [&] {
             return TotalsOfBatches(batches({batchOf({{"20", kTop - kCent, {}}}), batchOf({{"20", kCent, {}}})}).get())
                 .lateFee;
         },
         kTop, "滞纳金",
         [&] { return TotalsOfBatches(batches({batchOf({{"20", kTop, {}}}), batchOf({{"20", kCent, {}}})}).get()).lateFee; }},
        {"the ticked batches",
         [&] { return TickedArrears({batchOf({}, kTop - kCent), batchOf({}, kCent)}); }, kTop, "缴款金额",
         [&] { return TickedArrears({batchOf({}, kTop), batchOf({}, kCent)}); }},
        {"a voucher's tax without its late fee",
         [&] { return BatchTaxWithoutLateFee(batchOf({{"20", kCent, {}}}, kBottom + kCent).get()); }, kBottom, "实缴金额",
         [&] { return BatchTaxWithoutLateFee(batchOf({{"20", kCent + kCent, {}}}, kBottom + kCent).get()); }},
        {"a list of amounts", [&] { return TotalOf({kTop - kCent, kCent}, "实缴退金额"); }, kTop, "实缴退金额",
         [&] { return TotalOf({kTop, kCent}, "实缴退金额"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sum(), c.fits);
        EXPECT_EQ(refusalOf(c.past), refusalText(c.total));
    }
}

}  // namespace sums_cases
}  // namespace qwt::pay::test
