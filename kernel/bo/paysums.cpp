/*
 * Adds up payment amounts line by line within a batch, then batch by batch for a list. The kind
 * code of a line decides which sum its amount enters, and each addition carries a label that says
 * which total is being built. Null batches, lists and lines add nothing, so such input gives a
 * zero sum.
 */
#include "kernel/bo/paysums.h"

#include <string>

#include "kernel/rtl/moneysum.h"

namespace qwt {

namespace {

// The tax-payment kinds of the dictionary: its first code (tax) and its second (late fee).
constexpr const char* kTaxKind = "10";
constexpr const char* kLateFeeKind = "20";

template <class F>
void forEachLine(ITaxPayK7PCItem* batch, F f) {
    if (!batch) return;
    ComPtr<ITaxPayK7ZSPMItems> lines;
    batch->GetZSPMItems(lines);
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<ITaxPayK7ZSPMItem> line;
        lines->GetItem(i, line);
        if (line) f(line.get());
    }
}

std::string kindOf(ITaxPayK7ZSPMItem* line) {
    std::string kind;
    line->GetSKZLDM(kind);
    return kind;
}

}  // namespace

Currency BatchArrears(ITaxPayK7PCItem* batch) {
    Currency sum;
    forEachLine(batch, [&](ITaxPayK7ZSPMItem* line) {
        if (kindOf(line) == kTaxKind) sum = SumAdd(sum, line->GetYBTSE(), "欠税金额");
    });
    return sum;
}

// A "10" line with YBTSE 100 and ZNJ 3 plus a "20" line with YBTSE 5 gives 3 + 5 = 8; the ZNJ of
// the "20" line is not read.
Currency BatchLateFee(ITaxPayK7PCItem* batch) {
    Currency sum;
    forEachLine(batch, [&](ITaxPayK7ZSPMItem* line) {
        sum = SumAdd(sum, kindOf(line) == kLateFeeKind ? line->GetYBTSE() : line->GetZNJ(), "滞纳金");
    });
    return sum;
}

BatchTotals TotalsOfBatches(ITaxPayK7PCItems* batches) {
    BatchTotals totals;
    for (int i = 0; batches && i < batches->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> batch;
        batches->GetItem(i, batch);
        if (!batch) continue;
        totals.arrears = SumAdd(totals.arrears, BatchArrears(batch.get()), "欠税金额");
        totals.lateFee = SumAdd(totals.lateFee, BatchLateFee(batch.get()), "滞纳金");
    }
    return totals;
}

Currency TickedArrears(const std::vector<ComPtr<ITaxPayK7PCItem>>& ticked) {
    Currency sum;
    for (const auto& batch : ticked)
        if (batch) sum = SumAdd(sum, batch->GetYBTSE(), "缴款金额");
    return sum;
}

Currency BatchTaxWithoutLateFee(ITaxPayK7PCItem* batch) {
    if (!batch) return Currency();
    const Currency lateFee = BatchLateFee(batch);
    // The subtraction is passed as a lambda so that it runs under SumRead with its own label;
    // lateFee is summed beforehand, so an overflow there is reported as 滞纳金.
    return SumRead([&] { return batch->GetYBTSE() - lateFee; }, "实缴金额");
}

Currency TotalOf(const std::vector<Currency>& amounts, std::string_view what) {
    Currency sum;
    for (const Currency& amount : amounts) sum = SumAdd(sum, amount, what);
    return sum;
}

}  // namespace qwt
