#pragma once
// The sums the payment views show: a deduction batch's arrears and late fee, the totals of a list
// of batches and of the rows a clerk ticks. Every one goes through the kernel's checked list sum,
// so that a total past the range of money refuses with SumOverflow naming it and no wrapped figure
// reaches the screen.
#include <string_view>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/pay.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// The arrears of a batch: its lines of the tax kind "10" ("欠税金额"); the late fee: the lines of
// kind "20" with their amount, every other line with its late fee ("滞纳金").
Currency BatchArrears(ITaxPayK7PCItem* batch);
Currency BatchLateFee(ITaxPayK7PCItem* batch);

// The footers of a list of batches: the arrears and the late fees of every batch.
struct BatchTotals {
    Currency arrears;
    Currency lateFee;
};
BatchTotals TotalsOfBatches(ITaxPayK7PCItems* batches);
// What the ticked batches owe: their own YBTSE added up ("缴款金额").
Currency TickedArrears(const std::vector<ComPtr<ITaxPayK7PCItem>>& ticked);
// A voucher's tax without its late fee: the batch's YBTSE less BatchLateFee ("实缴金额").
Currency BatchTaxWithoutLateFee(ITaxPayK7PCItem* batch);
// A list of amounts added up under the name what.
Currency TotalOf(const std::vector<Currency>& amounts, std::string_view what);

}  // namespace qwt
