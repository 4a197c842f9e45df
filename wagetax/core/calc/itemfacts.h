#pragma once
// What the calculation knows of each income item, in one table: its result table, its detail
// table (when its manager cannot tell), its dictionary code, its manager and, for the items
// accumulated row by row, the columns read from the detail rows and how they fill a record.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/intf/codedict.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcitems.h"
#include "wagetax/core/calc/detailrows.h"

namespace qwt::wagetax {

class TQWT_YKYJ_CategoryManager;

// The dictionary codes a fill needs besides the row (the annuity's receipt modes and reasons).
struct RowFillCodes {
    std::string monthly, quarterly, yearly, emigrationOrDeath;
};

// Fills the record from the row; false with the row's message when the row cannot be calculated.
using RowFill = bool (*)(const RowFillCodes& codes, IYKYJCalcItem* record, const DetailRow& row,
                         std::string& message);

struct ItemFacts {
    const char* resultTable;
    const char* detailTable;  // when the item's manager cannot tell
    void (ISDXMCodeDict::*code)(std::string&);
    ComPtr<IQWT_YKYJ_TaxItemManager> (*manager)(TQWT_YKYJ_CategoryManager& category);
    // ---- the items accumulated row by row (none for wages, labour and the annual bonus) ----
    const char* accumulateTag;  // the accumulation's log tag
    const char* missingText;    // after the tag when the manager is missing; none: the tag alone
    bool allFailedIsError;      // -1 (not 1) when every row failed
    bool readsTexts;
    // The columns read from the detail table besides NSRID. Internal-retirement compensation
    // reads its rows joined with the month's normal wage (DYGZ), see calcmgr_accum.cpp.
    const char* columns;
    RowFill fill;
};

const ItemFacts& FactsOf(CalcItemKind kind);

// Round2(whole × part / total), exact; 0 when the total is 0.
Currency ShareOf(Currency whole, Currency part, Currency total);
// Round2(max(0, SRE × (1 − YWSJFE / QBJFE) − deductions)) of a periodic annuity, QBJFE > 0.
Currency PeriodicAnnuityIncome(Currency sre, Currency ywsjfe, Currency qbjfe, Currency deductions);

// The column names of a comma-separated column list, trimmed.
std::vector<std::string> ColumnNames(const char* columns);

// The kind whose code (by `codeOf(kind)`) equals `sdxm`, letters compared without case; labour
// also for any code starting with the labour code's first two characters. False for another code.
template <class CodeOf>
bool KindOfCodeWith(const std::string& sdxm, CalcItemKind& kind, CodeOf&& codeOf) {
    if (sdxm.empty()) return false;
    if (sameText(sdxm, codeOf(CalcItemKind::Wage))) {
        kind = CalcItemKind::Wage;
        return true;
    }
    const std::string labour = codeOf(CalcItemKind::Labor);
    if (labour.size() >= 2 && sdxm.size() >= 2 && sameText(sdxm.substr(0, 2), labour.substr(0, 2))) {
        kind = CalcItemKind::Labor;
        return true;
    }
    for (int i = static_cast<int>(CalcItemKind::Royalty); i < kCalcItemKindCount; ++i) {
        if (sameText(sdxm, codeOf(static_cast<CalcItemKind>(i)))) {
            kind = static_cast<CalcItemKind>(i);
            return true;
        }
    }
    return false;
}

}  // namespace qwt::wagetax
