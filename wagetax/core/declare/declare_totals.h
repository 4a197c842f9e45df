#pragma once
// The return's per-item totals: for each income item of the return, in its fixed order, the
// item's figures from the declaration sub-table and its results, with the item's summary
// declarations added.
#include <array>
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

inline constexpr std::size_t kReturnItemCount = 14;

struct ReturnItemTotal {
    std::string sdxm;
    std::int32_t persons = 0;
    Currency currentIncome, accumulatedIncome, taxPayable, taxPaid, taxDue;
};

// Throws when the category manager cannot be had; an item without its manager gives zeros.
std::array<ReturnItemTotal, kReturnItemCount> ReturnItemTotals(IQWT_YKYJ_CategoryManager* category);

ComPtr<IQWT_DeclareItemTotals> NewDeclareItemTotals(const std::array<ReturnItemTotal, kReturnItemCount>& totals);

}  // namespace qwt::wagetax
